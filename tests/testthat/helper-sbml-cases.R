# Runs the time-course cases of the shared SBML cases through convertReactions and
# deSolve, and judges them under the suite's rule:
#   |simulated - expected| <= absolute + relative * |expected|

# The shared SBML cases: the folder that VELKOR_SBML_CASES names, or else ../shared/sbml-cases
# beside the source tree (VELKOR_SOURCE); "" when it is not there.
sbml_cases_dir <- function() {
  dir <- Sys.getenv("VELKOR_SBML_CASES")
  source_dir <- Sys.getenv("VELKOR_SOURCE")
  if (!nzchar(dir) && nzchar(source_dir)) dir <- file.path(source_dir, "..", "shared", "sbml-cases")
  if (nzchar(dir) && dir.exists(dir)) normalizePath(dir) else ""
}

# A test of the shared cases skips without them, or fails under CI.
skip_unless_sbml_cases <- function(dir) {
  skip_unless_available(nzchar(dir), paste("the shared SBML cases are not at hand: set VELKOR_SBML_CASES to",
                                           "their folder, or VELKOR_SOURCE to a source tree with ../shared/sbml-cases"))
}

sbml_case_numbers <- function(dir) {
  sort(grep("^[0-9]{5}$", list.files(dir), value = TRUE))
}

# The case's settings: one "name: value" a line; lists are comma-separated.
read_case_settings <- function(dir, case) {
  lines <- sub("\r$", "", readLines(file.path(dir, case, paste0(case, "-settings.txt")), warn = FALSE))
  lines <- lines[grepl(":", lines, fixed = TRUE)]
  values <- trimws(sub("^[^:]*:", "", lines))
  names(values) <- trimws(sub(":.*$", "", lines))
  as_list <- function(value) {
    items <- trimws(strsplit(if (is.na(value)) "" else value, ",", fixed = TRUE)[[1]])
    items[nzchar(items)]
  }
  list(start = as.numeric(values[["start"]]), duration = as.numeric(values[["duration"]]),
       steps = as.numeric(values[["steps"]]), variables = as_list(values["variables"]),
       absolute = as.numeric(values[["absolute"]]), relative = as.numeric(values[["relative"]]),
       amount = as_list(values["amount"]), concentration = as_list(values["concentration"]))
}

# The expected results as a numeric matrix whose column names are the identifiers exactly
# as the header spells them (trimmed, never mangled); the first column is the time.
read_case_results <- function(dir, case) {
  lines <- sub("\r$", "", readLines(file.path(dir, case, paste0(case, "-results.csv")), warn = FALSE))
  lines <- lines[nzchar(trimws(lines))]
  cells <- lapply(strsplit(lines, ",", fixed = TRUE), trimws)
  number <- function(text) {
    upper <- toupper(text)
    ifelse(upper %in% c("INF", "+INF", "INFINITY"), Inf,
           ifelse(upper %in% c("-INF", "-INFINITY"), -Inf,
                  ifelse(upper == "NAN", NaN, suppressWarnings(as.numeric(text)))))
  }
  values <- do.call(rbind, lapply(cells[-1], number))
  colnames(values) <- cells[[1]]
  values
}

# The SBML files of the case, from the highest level and version down.
case_files <- function(dir, case) {
  files <- list.files(file.path(dir, case), pattern = "-sbml-l[0-9]+v[0-9]+\\.xml$", full.names = TRUE)
  level <- as.numeric(sub(".*-sbml-l([0-9]+)v([0-9]+)\\.xml$", "\\1", files))
  version <- as.numeric(sub(".*-sbml-l([0-9]+)v([0-9]+)\\.xml$", "\\2", files))
  files[order(level, version, decreasing = TRUE)]
}

# The file of the highest SBML level and version that the case has.
highest_level_file <- function(dir, case) case_files(dir, case)[1]

# Compartment and hasOnlySubstanceUnits of every species of the file. Level 1 names its
# species (<specie> in Version 1) by their name attribute.
species_units <- function(file) {
  text <- paste(readLines(file, warn = FALSE), collapse = " ")
  tags <- regmatches(text, gregexpr("<species?\\s[^>]*>", text))[[1]]
  attribute <- function(tag, name) {
    found <- regmatches(tag, regexec(paste0("\\s", name, "\\s*=\\s*[\"']([^\"']*)[\"']"), tag))[[1]]
    if (length(found) == 2) found[2] else NA_character_
  }
  ids <- vapply(tags, attribute, "", name = "id", USE.NAMES = FALSE)
  names <- vapply(tags, attribute, "", name = "name", USE.NAMES = FALSE)
  data.frame(id = ifelse(is.na(ids), names, ids),
             compartment = vapply(tags, attribute, "", name = "compartment", USE.NAMES = FALSE),
             only_substance = vapply(tags, attribute, "", name = "hasOnlySubstanceUnits",
                                     USE.NAMES = FALSE) %in% "true",
             stringsAsFactors = FALSE)
}

# The output times of a case: steps + 1 times, evenly spaced from start to start + duration.
case_output_times <- function(settings) {
  settings$start + seq(0, settings$steps) * settings$duration / settings$steps
}

# A failed run of a case, with what went wrong first.
case_failure <- function(...) list(passed = FALSE, reason = paste0(...))

# The identifiers that a conversion renamed, from its console lines ("Renamed a to a_: ..."):
# the new names, named by the old.
renamed_identifiers <- function(console) {
  lines <- grep("^Renamed \\S+ to \\S+:", console, value = TRUE)
  stats::setNames(sub("^Renamed \\S+ to (\\S+):.*$", "\\1", lines), sub("^Renamed (\\S+) to .*$", "\\1", lines))
}

# Compares a simulation of one case with the published results under the suite's rule.
# values_of(name) gives a variable's simulated values at the output times (NULL when the
# generated model does not report it), by its name in the generated file; renamed maps SBML
# identifiers to those names (a file may also report a renamed identifier by its own name).
# A species is converted to the amount or concentration that the settings ask for with the
# size of its compartment. rows, when given, are the output times (by index) that the
# simulation reports, for a tool that leaves some out. Returns list(passed, reason).
judge_case_values <- function(dir, case, input, values_of, renamed = character(), rows = NULL) {
  settings <- read_case_settings(dir, case)
  expected <- read_case_results(dir, case)
  if (!is.null(rows)) expected <- expected[rows, , drop = FALSE]
  times <- case_output_times(settings)
  if (!is.null(rows)) times <- times[rows]
  simulated_values <- function(id) {
    values <- if (id %in% names(renamed)) values_of(renamed[[id]])
    if (is.null(values)) values_of(id) else values
  }
  species <- species_units(input)
  for (id in settings$variables) {
    simulated <- simulated_values(id)
    if (is.null(simulated)) return(case_failure(id, " is not in the generated model's output"))
    row <- match(id, species$id)
    wanted <- if (id %in% settings$amount) "amount" else if (id %in% settings$concentration) "concentration"
    if (!is.na(row) && !is.null(wanted)) {
      held <- if (species$only_substance[row]) "amount" else "concentration"
      if (wanted != held) {
        size <- simulated_values(species$compartment[row])
        if (is.null(size)) return(case_failure("the size of ", species$compartment[row], " is not in the output"))
        simulated <- if (wanted == "amount") simulated * size else simulated / size
      }
    }
    if (!id %in% colnames(expected)) return(case_failure(id, " has no column in the results"))
    target <- unname(expected[, id])
    if (length(simulated) != length(target)) {
      return(case_failure(id, " has ", length(simulated), " values for ", length(target), " output times"))
    }
    ok <- ifelse(is.nan(target), is.nan(simulated),
                 ifelse(is.infinite(target), !is.na(simulated) & simulated == target,
                        !is.na(simulated) & is.finite(simulated) &
                          abs(simulated - target) <= settings$absolute + settings$relative * abs(target)))
    if (!all(ok)) {
      first <- which(!ok)[1]
      return(case_failure(id, " differs at time ", times[first], ": simulated ", format(simulated[first], digits = 10),
                          ", expected ", format(target[first], digits = 10)))
    }
  }
  list(passed = TRUE, reason = "")
}

# Converts, solves and compares one case. Returns list(passed, reason), where reason
# says what went wrong first.
run_sbml_case <- function(dir, case, input = highest_level_file(dir, case)) {
  settings <- read_case_settings(dir, case)
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script), add = TRUE)

  conversion <- run_conversion(input, script)
  if (!is.na(conversion$error)) {
    return(case_failure("conversion error: ", paste(c(conversion$error, tail(conversion$stderr, 1)), collapse = " ")))
  }
  model <- tryCatch(source_model(script), error = function(e) conditionMessage(e))
  if (!is.environment(model)) return(case_failure("the generated script does not run: ", model))

  times <- case_output_times(settings)
  solve_times <- unique(c(0, times))
  dae <- "derivs" %in% names(formals(model$massBalances))
  solve <- function() {
    if (dae) {
      deSolve::daspk(y = model$InitialAmounts, dy = model$InitialDerivatives, times = solve_times,
                     res = model$massBalances, parms = model$parameters, rtol = 1e-10, atol = 1e-12)
    } else {
      deSolve::ode(y = model$InitialAmounts, times = solve_times, func = model$massBalances,
                   parms = model$parameters, rtol = 1e-10, atol = 1e-14)
    }
  }
  # the solvers' own diagnostics are not needed: an early stop shows in the result
  capture.output(solution <- tryCatch(suppressWarnings(solve()), error = function(e) conditionMessage(e)))
  if (is.character(solution)) return(case_failure("solver error: ", solution))
  if (nrow(solution) != length(solve_times)) {
    return(case_failure("the solver stopped at time ", solution[nrow(solution), "time"]))
  }
  solution <- solution[match(times, solution[, "time"]), , drop = FALSE]

  # A variable's values over time: an output column, a parameter or a top-level value.
  values_of <- function(id) {
    if (id %in% colnames(solution)) return(unname(solution[, id]))
    if (id %in% names(model$parameters)) return(rep(unname(model$parameters[[id]]), length(times)))
    if (exists(id, envir = model, inherits = FALSE) && is.numeric(get(id, envir = model))) {
      return(rep(get(id, envir = model), length(times)))
    }
    NULL
  }
  judge_case_values(dir, case, input, values_of, renamed_identifiers(conversion$console))
}

# The cases known to fail, with the reason, from a list in tests/testthat (by default the
# deSolve list, sbml-cases-expected-failures.tsv): a case number, or one file of a case.
read_expected_failures <- function(file = "sbml-cases-expected-failures.tsv") {
  table <- utils::read.delim(test_path(file), colClasses = "character", comment.char = "#")
  stats::setNames(table$reason, table$case)
}

# The list names only cases (or files of cases) that are there, each once; a test that
# runs only some cases by number gives them as `keys`, and the list names only those, so
# that none of its entries goes unchecked.
expect_failure_list_names_cases <- function(expected_failures, dir, keys = NULL) {
  cases <- sbml_case_numbers(dir)
  expect_gt(length(cases), 0)
  files <- sub("\\.xml$", "", basename(unlist(lapply(cases, case_files, dir = dir))))
  expect_identical(setdiff(names(expected_failures), if (is.null(keys)) c(cases, files) else keys), character())
  expect_false(any(duplicated(names(expected_failures))))
}

# A case (or file) on the list must fail, one that is not must pass.
expect_case_result <- function(key, result, expected_failures, list_file, what = paste("case", key)) {
  if (key %in% names(expected_failures)) {
    expect(!result$passed, sprintf("%s passes but is listed as failing (%s): remove it from %s",
                                   key, expected_failures[[key]], list_file))
  } else {
    expect(result$passed, sprintf("%s fails: %s", what, result$reason))
  }
}
