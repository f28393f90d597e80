# Real behaviour in ubiquity: every shared SBML case's ubiquity system file (from its highest
# level) is built by build_system, which compiles its C code, and simulated by
# run_simulation_ubiquity on two workers, and compared with the published results at the
# output times after the start (ubiquity leaves the start out). ubiquity-expected-failures.tsv
# names the cases known to fail, each with its reason; a listed case that passes must leave
# the list. The cases that use abs, min, max, xor or a relation of three or more operands run
# through ubiquity's R simulation as well.
# The models of name-cases, whose identifiers collide with macros of C's math library and
# of the C library (RAND_MAX) and with the outputs that the file names, must all pass.

cases_dir <- sbml_cases_dir()
failure_list <- "ubiquity-expected-failures.tsv"
expected_failures <- read_expected_failures(failure_list)

test_that("ubiquity is installed and the failure list names only shared cases", {
  skip_unless_sbml_cases(cases_dir)
  expect_failure_list_names_cases(expected_failures, cases_dir, keys = sbml_case_numbers(cases_dir))
  skip_unless_available(have_ubiquity(), sprintf("ubiquity is not installed in %s: run tools/install-test-tools.sh",
                                                 ubiquity_library()))
})

if (nzchar(cases_dir) && have_ubiquity()) {
  results <- run_ubiquity_cases(cases_dir, sbml_case_numbers(cases_dir))
  for (case in names(results)) {
    test_that(paste("ubiquity file of SBML case", case, "in ubiquity"), {
      expect_case_result(case, results[[case]], expected_failures, failure_list)
    })
  }
}

# Whether the MathML of the file at path holds a relation of three or more operands: a
# walk over its tags, counting the elements inside each apply that opens with a relation.
has_long_relation <- function(path) {
  text <- paste(readLines(path), collapse = "\n")
  if (!grepl("<(lt|gt|leq|geq|eq|neq)/>", text)) return(FALSE)
  tags <- regmatches(text, gregexpr("<[^?!][^>]*>", text))[[1]]
  children <- integer()  # of each open element
  relation <- logical()  # whether it is an apply that opens with a relation
  for (tag in tags) {
    depth <- length(children)
    if (startsWith(tag, "</")) {
      if (relation[depth] && children[depth] >= 4) return(TRUE)
      children <- children[-depth]
      relation <- relation[-depth]
      next
    }
    if (depth > 0) {
      children[depth] <- children[depth] + 1L
      if (children[depth] == 1L && grepl("^<(lt|gt|leq|geq|eq|neq)\\b", tag)) relation[depth] <- TRUE
    }
    if (!endsWith(tag, "/>")) {
      children <- c(children, 0L)
      relation <- c(relation, FALSE)
    }
  }
  FALSE
}

# The writer's forms of abs, min, max, xor and relations of three or more (arithmetic and
# logic over variables that hold their operands) must read alike in ubiquity's C and R code.
if (nzchar(cases_dir) && have_ubiquity()) {
  extremes <- Filter(function(case) {
    path <- highest_level_file(cases_dir, case)
    any(grepl("<(abs|min|max|xor)/>", readLines(path))) || has_long_relation(path)
  }, sbml_case_numbers(cases_dir))
  test_that("shared cases use abs, min, max, xor and relations of three or more", {
    expect_gt(length(extremes), 0)
  })
  results <- run_ubiquity_cases(cases_dir, extremes, integrator = "r-file")
  for (case in names(results)) {
    test_that(paste("ubiquity file of SBML case", case, "in ubiquity's R simulation"), {
      expect_case_result(case, results[[case]], expected_failures, failure_list)
    })
  }
}

if (have_ubiquity()) test_name_cases(run_ubiquity_cases, "ubiquity")

test_that("a species in 200 reactions, a sum of 200 terms, builds and simulates in ubiquity as in deSolve", {
  skip_unless_available(have_ubiquity(), sprintf("ubiquity is not installed in %s", ubiquity_library()))
  # R's parser, which reads the system file, stops at some 50 levels of parentheses
  folder <- tempfile("ubiquity-hub")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE), add = TRUE)
  path <- file.path(folder, "model.xml")
  writeLines(hub_model(200), path)
  expect_identical(run_conversion(path, file.path(folder, "system.txt"), "ubiquity")$error, NA_character_)
  times <- c(0, 0.5, 2, 10, 40)
  writeLines(paste0(folder, "\t", paste(exact_numbers(times), collapse = " ")), file.path(folder, "listing.txt"))
  log <- run_ubiquity_listing(file.path(folder, "listing.txt"))
  error <- file.path(folder, "error.txt")
  expect(!file.exists(error), paste("ubiquity:", if (file.exists(error)) readLines(error) else ""))
  expect(file.exists(file.path(folder, "simout.rds")), paste(c("the ubiquity run stopped:", tail(log, 3)), collapse = " "))
  skip_if_not(file.exists(file.path(folder, "simout.rds")))
  simulated <- readRDS(file.path(folder, "simout.rds"))
  # ubiquity leaves out the start time
  expected <- solved(converted(path), times)[-1, ]
  states <- c("S", paste0("X", 1:100))
  expect_equal(unname(as.matrix(simulated[, c("time", states)])), unname(as.matrix(expected[, c("time", states)])),
               tolerance = 1e-7)
})
