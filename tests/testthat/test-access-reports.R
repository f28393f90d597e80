# getModel, echoSBML and printSBML: console output, error stream, results, R warnings.

heading <- function(path, errors, warnings = NULL) {
  c("", paste0("  filename: ", path), paste0("  error(s): ", errors),
    if (!is.null(warnings)) paste0("  warning(s): ", warnings), "")
}

file_line <- function(path, level, version) {
  c("", sprintf("File: %s (Level %d, version %d)", path, level, version))
}

# The entries of a libSBML listing, as "<error id> <severity>".
listed_entries <- function(messages) {
  entries <- regmatches(messages, regexpr("^line [0-9]+: \\([0-9]+ \\[[A-Za-z]+\\]\\)", messages))
  sub("^line [0-9]+: \\(([0-9]+) \\[([A-Za-z]+)\\]\\)", "\\1 \\2", entries)
}

test_that("getModel on a clean file prints its heading and file line and returns a working handle", {
  path <- access_fixture("rich")
  run <- access_console(getModel(path))
  expect_identical(run$output, c(heading(path, 0), file_line(path, 3, 2)))
  expect_identical(run$messages, character())
  expect_identical(run$warnings, character())
  expect_null(run$error)
  expect_identical(typeof(run$value), "externalptr")
  expect_identical(getNumSpecies(run$value), 4L)
})

test_that("printSBML prints the model summary with aligned labels", {
  path <- access_fixture("rich")
  run <- access_console(printSBML(path))
  expect_identical(run$output, c(
    heading(path, 0), file_line(path, 3, 2),
    "                 id: tiny",
    "      model sboTerm: 4",
    "functionDefinitions: 4",
    "    unitDefinitions: 1",
    "   compartmentTypes: 0",
    "        specieTypes: 0",
    "       compartments: 2",
    "            species: 4",
    "         parameters: 4",
    " initialAssignments: 1",
    "              rules: 5",
    "        constraints: 1",
    "          reactions: 4",
    "             events: 3",
    ""))
  expect_identical(run$messages, character())
  expect_identical(run$value, 0L)
})

test_that("the summary labels the identifier by level, shows (empty) and leaves out a missing SBO term", {
  path <- access_fixture("level1")
  run <- access_console(printSBML(path))
  expect_identical(run$output, c(
    heading(path, 0), file_line(path, 1, 2),
    "               name: one",
    "functionDefinitions: 0",
    "    unitDefinitions: 0",
    "   compartmentTypes: 0",
    "        specieTypes: 0",
    "       compartments: 1",
    "            species: 1",
    "         parameters: 1",
    " initialAssignments: 0",
    "              rules: 0",
    "        constraints: 0",
    "          reactions: 1",
    "             events: 0",
    ""))
  expect_identical(run$value, 0L)

  path <- access_fixture("level2")
  run <- access_console(printSBML(path))
  expect_identical(run$output[5:9], c("", sprintf("File: %s (Level 2, version 4)", path),
                                      "                 id: (empty)",
                                      "functionDefinitions: 0",
                                      "    unitDefinitions: 0"))
  expect_identical(run$value, 0L)
})

test_that("echoSBML prints the heading with the size of the log", {
  path <- access_fixture("rich")
  run <- access_console(echoSBML(path))
  expect_identical(run$output, heading(path, 0))
  expect_identical(run$messages, character())
  expect_identical(run$value, 0L)
})

test_that("a file with one warning: getModel warns and loads, the reports list the log", {
  path <- access_fixture("one_warning")

  run <- access_console(getModel(path))
  expect_identical(run$output, c(heading(path, 0, 1), file_line(path, 3, 2)))
  expect_identical(run$messages[1], "libSBML reported the following non-fatal diagnostics:")
  expect_identical(listed_entries(run$messages), "99108 Warning")
  expect_identical(run$warnings, paste0(
    "'", path, "' was read with 1 SBML warning(s), listed above.  ",
    "The model was loaded anyway; convertReactions() would accept it too."))
  expect_identical(getNumSpecies(run$value), 0L)

  run <- access_console(printSBML(path))
  expect_identical(run$output, heading(path, 1))
  expect_identical(run$messages[1], "Encountered the following SBML errors:")
  expect_identical(listed_entries(run$messages), "99108 Warning")
  expect_identical(run$value, 1L)

  run <- access_console(echoSBML(path))
  expect_identical(run$output, heading(path, 1))
  expect_match(run$messages[1], "^line ")
  expect_identical(listed_entries(run$messages), "99108 Warning")
  expect_identical(run$value, 1L)
})

test_that("under options(warn = 2) the warning of getModel ends the call before the file line", {
  path <- access_fixture("one_warning")
  old <- options(warn = 2)
  on.exit(options(old))
  error <- NULL
  output <- capture.output(invisible(capture.output(
    tryCatch(getModel(path), error = function(e) error <<- conditionMessage(e)), type = "message")))
  expect_identical(output, heading(path, 0, 1))
  expect_identical(error, paste0(
    "(converted from warning) '", path, "' was read with 1 SBML warning(s), listed above.  ",
    "The model was loaded anyway; convertReactions() would accept it too."))
})

test_that("a file with errors and warnings: getModel lists everything and stops", {
  path <- access_fixture("errors_and_warnings")
  entries <- c(rep("99107 Error", 2), rep("99108 Warning", 3))

  run <- access_console(getModel(path))
  expect_identical(run$output, heading(path, 2, 3))
  expect_identical(run$messages[1], "Encountered the following SBML errors:")
  expect_identical(listed_entries(run$messages), entries)
  expect_identical(run$error, paste0(
    "Cannot read '", path, "': libSBML reported 2 SBML error(s), listed above.  ",
    "The model was not loaded."))
  expect_identical(run$warnings, character())

  run <- access_console(printSBML(path))
  expect_identical(run$output, heading(path, 5))
  expect_identical(listed_entries(run$messages), entries)
  expect_identical(run$value, 1L)

  run <- access_console(echoSBML(path))
  expect_identical(run$output, heading(path, 5))
  expect_identical(listed_entries(run$messages), entries)
  expect_identical(run$value, 5L)
})

test_that("a path that names no file is one error, printed and quoted as given", {
  path <- file.path(dirname(access_fixture("missing")), "no such 'file'.xml")

  run <- access_console(getModel(path))
  expect_identical(run$output, heading(path, 1))
  expect_identical(run$messages[1], "Encountered the following SBML errors:")
  expect_identical(listed_entries(run$messages), "00002 Error")
  expect_identical(run$error, paste0(
    "Cannot read '", path, "': libSBML reported 1 SBML error(s), listed above.  ",
    "The model was not loaded."))

  run <- access_console(printSBML(path))
  expect_identical(run$output, heading(path, 1))
  expect_identical(run$messages[1], "Encountered the following SBML errors:")
  expect_identical(run$value, 1L)

  run <- access_console(echoSBML(path))
  expect_identical(listed_entries(run$messages), "00002 Error")
  expect_identical(run$value, 1L)
})

test_that("a document without a model gives a handle that no query accepts", {
  path <- access_fixture("no_model")
  run <- access_console(getModel(path))
  expect_identical(run$output, c(heading(path, 0), file_line(path, 3, 2)))
  expect_error(getNumSpecies(run$value), "external pointer is not valid", fixed = TRUE)

  run <- access_console(printSBML(path))
  expect_identical(run$output, c(heading(path, 0), file_line(path, 3, 2), "No model present."))
  expect_identical(run$value, 1L)

  expect_identical(access_console(echoSBML(path))$value, 0L)
})

test_that("a file argument that is not one string is refused before anything is printed", {
  cases <- list(list(1, "double", 1), list(NULL, "NULL", 0), list(c("a.xml", "b.xml"), "character", 2))
  for (routine in list(getModel, echoSBML, printSBML)) {
    for (case in cases) {
      run <- access_console(routine(case[[1]]))
      expect_identical(run$error, sprintf("Expecting a single string value: [type=%s; extent=%d].",
                                          case[[2]], case[[3]]))
      expect_identical(run$output, character())
    }
  }
})
