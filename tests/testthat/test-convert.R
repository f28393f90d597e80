# convertReactions: argument checks, reading, the libSBML conversions and the dispatch.

test_that("the arguments are checked in order, with Rcpp's single-string message", {
  input <- example_model()
  out <- tempfile(fileext = ".R")
  cases <- list(
    list(NULL, out, "R", "Expecting a single string value: [type=NULL; extent=0]."),
    list(c(input, input), out, "R", "Expecting a single string value: [type=character; extent=2]."),
    list("", out, "R", "Input file path is empty.\n"),
    # the input is examined first, so an empty input wins over a bad output argument
    list("", 1, "R", "Input file path is empty.\n"),
    list(input, NULL, "R", "Expecting a single string value: [type=NULL; extent=0]."),
    list(input, c(out, out), "R", "Expecting a single string value: [type=character; extent=2]."),
    list(input, out, NULL, "Expecting a single string value: [type=NULL; extent=0].")
  )
  for (case in cases) {
    result <- run_conversion(case[[1]], case[[2]], case[[3]])
    expect_identical(result$error, case[[4]])
    expect_identical(result$console, character())
  }
  expect_false(file.exists(out))
})

test_that("an SBML file with errors is listed on the error stream and nothing is written", {
  input <- sbml_l3_file(c(
    '<listOfCompartments><compartment id="c" size="1" constant="true"/></listOfCompartments>',
    '<listOfParameters><parameter id="k" value="1" constant="true"/></listOfParameters>',
    '<listOfReactions><reaction id="r" reversible="false"/></listOfReactions>'))
  out <- tempfile(fileext = ".R")
  result <- run_conversion(input, out)
  expect_identical(result$error, paste0("Cannot read '", input,
    "': libSBML reported 1 SBML error(s), listed above.  Nothing was written."))
  expect_identical(result$stderr[1], "Encountered the following SBML errors:")
  expect_match(result$stderr[2], "^line 6: \\(21110 \\[Error\\]\\)")
  expect_true(any(grepl("The required attribute 'fast' is missing", result$stderr, fixed = TRUE)))
  expect_identical(result$console, character())
  expect_false(file.exists(out))

  missing <- file.path(tempdir(), "no-such-model.xml")
  result <- run_conversion(missing, out)
  expect_identical(result$error, paste0("Cannot read '", missing,
    "': libSBML reported 1 SBML error(s), listed above.  Nothing was written."))
  expect_match(result$stderr[2], "File unreadable", fixed = TRUE)
  expect_false(file.exists(out))
})

test_that("a document without a model is refused before any conversion", {
  input <- tempfile(fileext = ".xml")
  writeLines(c('<?xml version="1.0" encoding="UTF-8"?>',
               '<sbml xmlns="http://www.sbml.org/sbml/level3/version2/core" level="3" version="2"/>'),
             input)
  out <- tempfile(fileext = ".R")
  result <- run_conversion(input, out)
  expect_identical(result$error, paste0("Cannot convert '", input,
    "': the SBML document holds no model.  Nothing was written."))
  expect_identical(c(result$console, result$stderr), character())
  expect_false(file.exists(out))
})

test_that("a failed libSBML conversion lists the log and names the failed conversion", {
  # 'ghost' names nothing in the model: reaction replacement refuses the inconsistent model
  input <- sbml_l3_file(c(
    '<listOfCompartments><compartment id="c" size="1" constant="true"/></listOfCompartments>',
    '<listOfSpecies><species id="S" compartment="c" initialAmount="1" hasOnlySubstanceUnits="true"',
    '  boundaryCondition="false" constant="false"/></listOfSpecies>',
    '<listOfReactions><reaction id="r" reversible="false" fast="false">',
    '  <listOfReactants><speciesReference species="S" stoichiometry="1" constant="true"/></listOfReactants>',
    paste0('  <kineticLaw>', mathml('<apply><times/><ci>ghost</ci><ci>S</ci></apply>'), '</kineticLaw>'),
    '</reaction></listOfReactions>'))
  out <- tempfile(fileext = ".R")
  result <- run_conversion(input, out)
  expect_identical(result$error, "Conversion failed.")
  expect_identical(result$stderr[1], "Unable to perform conversion due to the following:")
  expect_true(any(grepl("(10215 [Error])", result$stderr, fixed = TRUE)))
  expect_identical(result$stderr[length(result$stderr)],
                   'libSBML could not perform the conversion "replaceReactions".')
  expect_identical(result$console, character())
  expect_false(file.exists(out))
})

test_that("an unknown format stops after the summary lines and writes no file", {
  for (format in c("r", "Matlab")) {
    out <- tempfile(fileext = ".R")
    result <- run_conversion(example_model(), out, format)
    expect_identical(result$console, c("Conversion completed.", "Number of ODEs - 5"))
    expect_identical(result$error, paste0("Unknown format '", format,
      "'. Use one of 'R'/'deSolve', 'mrgsolve', 'nlmixr2'/'rxode2', 'MATLAB', 'Julia' or 'ubiquity'."))
    expect_false(file.exists(out))
  }
})
