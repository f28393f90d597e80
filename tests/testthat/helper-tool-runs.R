# Runs the generated files of the shared SBML cases in the targets' own tools (Octave,
# mrgsolve, ubiquity, the tree-sitter Julia grammar) and judges the simulations with the
# deSolve test's judge_case_values().

# Converts the highest-level file of a case to the format at output. Returns list(error,
# renamed): error is NULL or what went wrong, renamed maps SBML identifiers to the names of
# the file.
convert_case_to <- function(dir, case, format, output) {
  conversion <- run_conversion(highest_level_file(dir, case), output, format)
  error <- if (!is.na(conversion$error)) {
    paste("conversion error:", paste(c(conversion$error, tail(conversion$stderr, 1)), collapse = " "))
  } else if (!file.exists(output)) {
    "the conversion wrote no file"
  }
  list(error = error, renamed = renamed_identifiers(conversion$console))
}

# The value of a constant that the file writes as "name = number" (after the given prefix,
# a regular expression without capturing groups), or NULL.
constant_written <- function(lines, name, prefix = "") {
  pattern <- paste0("^\\s*", prefix, name, "\\s*=\\s*([-+0-9.eEInfNa]+)\\s*;?\\s*(%.*|//.*)?$")
  found <- grep(pattern, lines, value = TRUE, perl = TRUE)
  if (length(found) == 0) return(NULL)
  value <- sub(pattern, "\\1", found[1], perl = TRUE)
  number <- switch(tolower(value), inf = Inf, "-inf" = -Inf, nan = NaN, suppressWarnings(as.numeric(value)))
  if (is.na(number) && !is.nan(number)) NULL else number
}

# values_of() for judge_case_values over a table of simulated values (one row per output
# time, named columns), falling back on constants written in the file's lines.
table_values <- function(table, lines, prefix = "") {
  function(name) {
    if (name %in% colnames(table)) return(unname(table[, name]))
    value <- constant_written(lines, name, prefix)
    if (!is.null(value)) rep(value, nrow(table))
  }
}

# The names listed on the header line that starts with the given text, comma-separated.
header_names <- function(lines, start) {
  line <- lines[startsWith(lines, start)]
  if (length(line) == 0) return(character())
  trimws(strsplit(substring(line[1], nchar(start) + 1), ",", fixed = TRUE)[[1]])
}

# Numbers written with 17 significant digits, as a tool's source text reads them.
exact_numbers <- function(values) sprintf("%.17g", values)

# MATLAB: every case's file solved by ode15s in one Octave process. The generated function
# solves with ode15s' default tolerances, looser than the published results need, so the
# test adds tighter ones to the file's solver options, with a small first step: Octave's
# ode15s starts from a zero slope, and with tight tolerances its first error test fails
# on a model whose slope at the start is not zero (MATLAB computes a consistent slope).
# Returns a list of list(passed, reason), named by case.
run_matlab_cases <- function(dir, cases, octave = Sys.which("octave-cli"), time_limit = 300) {
  work <- tempfile("matlab-cases")
  dir.create(work)
  on.exit(unlink(work, recursive = TRUE), add = TRUE)
  tolerances <- "'RelTol', 1e-8, 'AbsTol', 1e-12, 'InitialStep', 1e-10"
  prepared <- lapply(stats::setNames(cases, cases), function(case) {
    file <- file.path(work, paste0("case_", case, ".m"))
    conversion <- convert_case_to(dir, case, "MATLAB", file)
    if (!is.null(conversion$error)) return(conversion)
    text <- readLines(file)
    solve <- grep("= ode15s(@massBalances, tspan, y0", text, fixed = TRUE)
    options <- grep("opts = odeset(", text, fixed = TRUE)
    if (length(solve) != 1) return(list(error = "the file has no single ode15s call to give the tolerances to"))
    text[options] <- sub(");", paste0(", ", tolerances, ");"), text[options], fixed = TRUE)
    if (length(options) == 0) text[solve] <- sub("y0)", paste0("y0, odeset(", tolerances, "))"), text[solve], fixed = TRUE)
    writeLines(text, file)
    conversion$lines <- text
    conversion
  })
  runnable <- cases[vapply(prepared, function(p) is.null(p$error), TRUE)]
  # a script file that defines a function before its first command starts with a command
  driver <- c("1;",
              "function velkor_run_case(name, times)",
              "  try",
              "    if nargout(name) >= 3",
              "      [t, y, obs] = feval(name, times);",
              "    else",
              "      [t, y] = feval(name, times);",
              "      obs = zeros(numel(t), 0);",
              "    end",
              "    dlmwrite([name '.csv'], [t(:), y, obs], 'precision', '%.17g');",
              "  catch err",
              "    f = fopen([name '.err'], 'w'); fprintf(f, '%s', err.message); fclose(f);",
              "  end",
              "end",
              "warning('off', 'all');",
              unlist(lapply(runnable, function(case) {
                times <- case_output_times(read_case_settings(dir, case))
                sprintf("velkor_run_case('case_%s', [%s]);", case, paste(exact_numbers(times), collapse = " "))
              })))
  writeLines(driver, file.path(work, "run_cases.m"))
  log <- suppressWarnings(system2("timeout", c(time_limit, octave, "--norc", "--quiet", "--no-history", "--no-window-system",
                                               "--eval", shQuote(sprintf("cd('%s'); run_cases", work))),
                                  stdout = TRUE, stderr = TRUE))
  lapply(stats::setNames(cases, cases), function(case) {
    p <- prepared[[case]]
    if (!is.null(p$error)) return(case_failure(p$error))
    name <- file.path(work, paste0("case_", case))
    if (file.exists(paste0(name, ".err"))) {
      return(case_failure("Octave: ", paste(readLines(paste0(name, ".err"), warn = FALSE), collapse = " ")))
    }
    if (!file.exists(paste0(name, ".csv"))) {
      return(case_failure("Octave stopped before the case ran: ", paste(tail(log, 3), collapse = " ")))
    }
    table <- as.matrix(utils::read.csv(paste0(name, ".csv"), header = FALSE))
    columns <- c("time", header_names(p$lines, "% Columns of y are, in order: "),
                 header_names(p$lines, "% Columns of obs, the assignment-rule variables, are: "))
    if (ncol(table) != length(columns)) {
      return(case_failure("Octave returned ", ncol(table), " columns where the header names ", length(columns)))
    }
    colnames(table) <- columns
    times <- case_output_times(read_case_settings(dir, case))
    if (nrow(table) != length(times)) return(case_failure("ode15s stopped at time ", table[nrow(table), "time"]))
    judge_case_values(dir, case, highest_level_file(dir, case), table_values(table, p$lines), p$renamed)
  })
}

# The script that parses Julia files with the tree-sitter grammar, from the source tree, or
# "" when it or the grammar is not there.
julia_parser_script <- function() {
  grammar <- file.path(Sys.getenv("VELKOR_SOURCE", "."), "tools", "julia-grammar")
  script <- file.path(grammar, "parse-julia.js")
  installed <- file.exists(file.path(grammar, "node_modules", c("tree-sitter", "tree-sitter-julia"), "package.json"))
  if (file.exists(script) && all(installed)) normalizePath(script) else ""
}

# Julia: every case's file parsed in one run of the parser. Returns a list of
# list(passed, reason), named by case.
parse_julia_cases <- function(dir, cases, parser = julia_parser_script()) {
  work <- tempfile("julia-cases")
  dir.create(work)
  on.exit(unlink(work, recursive = TRUE), add = TRUE)
  files <- file.path(work, paste0("case_", cases, ".jl"))
  errors <- mapply(function(case, file) convert_case_to(dir, case, "Julia", file)$error, cases, files,
                   SIMPLIFY = FALSE)
  listing <- file.path(work, "files.txt")
  writeLines(files[vapply(errors, is.null, TRUE)], listing)
  output <- suppressWarnings(system2("node", c(shQuote(parser), shQuote(listing)), stdout = TRUE, stderr = TRUE))
  parsed <- strsplit(grep("\t", output, value = TRUE, fixed = TRUE), "\t", fixed = TRUE)
  verdicts <- stats::setNames(vapply(parsed, `[`, "", 2), vapply(parsed, `[`, "", 1))
  stats::setNames(lapply(seq_along(cases), function(i) {
    if (!is.null(errors[[i]])) return(case_failure(errors[[i]]))
    verdict <- verdicts[files[i]]
    if (is.na(verdict)) return(case_failure("the parser gave no verdict: ", paste(tail(output, 3), collapse = " ")))
    if (verdict == "ok") list(passed = TRUE, reason = "") else case_failure("tree-sitter: ", verdict)
  }), cases)
}

# mrgsolve: each case's file compiled by mread and simulated by mrgsim at the case's output
# times with the deSolve test's tolerances, on the given number of parallel workers (each
# model compiles for seconds). Returns a list of list(passed, reason), named by case.
run_mrgsolve_cases <- function(dir, cases, cores = min(2L, parallel::detectCores())) {
  work <- tempfile("mrgsolve-cases")
  dir.create(work)
  on.exit(unlink(work, recursive = TRUE), add = TRUE)
  run_case <- function(case) {
    name <- paste0("case_", case)
    build <- file.path(work, name)
    dir.create(build)
    file <- file.path(build, paste0(name, ".cpp"))
    conversion <- convert_case_to(dir, case, "mrgsolve", file)
    if (!is.null(conversion$error)) return(case_failure(conversion$error))
    lines <- readLines(file)
    times <- case_output_times(read_case_settings(dir, case))
    compiler <- character()
    utils::capture.output(compiled <- tryCatch(withCallingHandlers(
      mrgsolve::mread(name, project = build, soloc = build, quiet = TRUE),
      message = function(m) {
        compiler <<- c(compiler, strsplit(conditionMessage(m), "\n", fixed = TRUE)[[1]])
        invokeRestart("muffleMessage")
      }), error = function(e) e))
    if (inherits(compiled, "error")) {
      first <- grep("error:", compiler, value = TRUE, fixed = TRUE)[1]
      return(case_failure("mread: ", gsub("\\s+", " ", conditionMessage(compiled)),
                          if (!is.na(first)) paste0(" ", trimws(first))))
    }
    simulated <- tryCatch(suppressMessages(mrgsolve::mrgsim_df(
      compiled, end = -1, add = times, rtol = 1e-10, atol = 1e-12, maxsteps = 1e6)), error = function(e) e)
    if (inherits(simulated, "error")) return(case_failure("mrgsim: ", conditionMessage(simulated)))
    table <- as.matrix(simulated[, setdiff(names(simulated), "ID"), drop = FALSE])
    if (nrow(table) != length(times) || any(abs(table[, "time"] - times) > 1e-12 * pmax(1, abs(times)))) {
      return(case_failure("mrgsim returned ", nrow(table), " rows for ", length(times), " output times"))
    }
    judge_case_values(dir, case, highest_level_file(dir, case), table_values(table, lines, "(?:double )?"),
                      conversion$renamed)
  }
  results <- parallel::mclapply(cases, function(case) {
    tryCatch(run_case(case), error = function(e) case_failure("the run stopped: ", conditionMessage(e)))
  }, mc.cores = cores, mc.preschedule = FALSE)
  stats::setNames(lapply(results, function(r) if (is.list(r)) r else case_failure("the worker failed: ", r)), cases)
}

# The library into which tools/install-test-tools.sh installs ubiquity and what it needs.
ubiquity_library <- function() file.path(tools::R_user_dir("velkor", "cache"), "ubiquity-library")

# ubiquity is there when its library holds it.
have_ubiquity <- function() file.exists(file.path(ubiquity_library(), "ubiquity", "DESCRIPTION"))

# Builds and simulates the system files that a listing of ubiquity-cases.R names, in a child
# R process that loads ubiquity from its own library, by the compiled C code or, with
# integrator "r-file", by the R code that ubiquity generates beside it; returns what the
# process printed.
run_ubiquity_listing <- function(listing, integrator = "c-file") {
  suppressWarnings(system2(file.path(R.home("bin"), "Rscript"),
                           c("--vanilla", shQuote(test_path("ubiquity-cases.R")), shQuote(ubiquity_library()),
                             shQuote(listing), integrator), stdout = TRUE, stderr = TRUE))
}

# ubiquity: each case's system file built by build_system (which compiles its C code) and
# simulated by run_simulation_ubiquity at the case's output times with the deSolve test's
# tolerances, in child R processes that load ubiquity from its own library (ubiquity-cases.R),
# one per worker; by the compiled C code, or with integrator "r-file" by the R code that
# ubiquity generates beside it. Returns a list of list(passed, reason), named by case.
run_ubiquity_cases <- function(dir, cases, cores = min(2L, parallel::detectCores()), integrator = "c-file") {
  work <- tempfile("ubiquity-cases")
  dir.create(work)
  on.exit(unlink(work, recursive = TRUE), add = TRUE)
  folders <- file.path(work, paste0("case_", cases))
  conversions <- mapply(function(case, folder) {
    dir.create(folder)
    convert_case_to(dir, case, "ubiquity", file.path(folder, "system.txt"))
  }, cases, folders, SIMPLIFY = FALSE)
  runnable <- which(vapply(conversions, function(p) is.null(p$error), TRUE))
  lines <- vapply(runnable, function(i) {
    times <- case_output_times(read_case_settings(dir, cases[i]))
    paste0(folders[i], "\t", paste(exact_numbers(times), collapse = " "))
  }, "")
  worker_of <- rep_len(seq_len(cores), length(lines))
  logs <- parallel::mclapply(seq_len(cores), function(worker) {
    listing <- file.path(work, sprintf("listing-%d.txt", worker))
    writeLines(lines[worker_of == worker], listing)
    run_ubiquity_listing(listing, integrator)
  }, mc.cores = cores)
  stats::setNames(lapply(seq_along(cases), function(i) {
    p <- conversions[[i]]
    if (!is.null(p$error)) return(case_failure(p$error))
    error <- file.path(folders[i], "error.txt")
    if (file.exists(error)) {
      return(case_failure("ubiquity: ", gsub(paste0(folders[i], "/"), "", paste(readLines(error), collapse = " "), fixed = TRUE)))
    }
    simout <- file.path(folders[i], "simout.rds")
    if (!file.exists(simout)) {
      return(case_failure("the ubiquity run stopped before the case: ", paste(tail(unlist(logs), 3), collapse = " ")))
    }
    table <- as.matrix(readRDS(simout))
    # ubiquity leaves out the start time, at which it places its dosing events
    times <- case_output_times(read_case_settings(dir, cases[i]))[-1]
    if (nrow(table) != length(times) || any(abs(table[, "time"] - times) > 1e-9 * pmax(1, abs(times)))) {
      return(case_failure("ubiquity reported ", nrow(table), " rows for ", length(times), " output times after the start"))
    }
    judge_case_values(dir, cases[i], highest_level_file(dir, cases[i]),
                      table_values(table, readLines(file.path(folders[i], "system.txt"))), p$renamed,
                      rows = seq_along(times) + 1)
  }), cases)
}

# The models of name-cases, shared cases whose identifiers were changed to names that a
# target's generated code defines itself (their published results stay the same), run by
# run_cases (run_mrgsolve_cases or run_ubiquity_cases) and judged, one test a model.
test_name_cases <- function(run_cases, tool) {
  dir <- normalizePath(test_path("name-cases"))
  results <- run_cases(dir, list.files(dir))
  for (case in names(results)) {
    test_that(sprintf("%s file of the model %s in %s", tool, case, tool), {
      expect(results[[case]]$passed, sprintf("model %s fails: %s", case, results[[case]]$reason))
    })
  }
}
