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
  input <- model_with_read_error()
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
  input <- document_without_model()
  out <- tempfile(fileext = ".R")
  result <- run_conversion(input, out)
  expect_identical(result$error, paste0("Cannot convert '", input,
    "': the SBML document holds no model.  Nothing was written."))
  expect_identical(c(result$console, result$stderr), character())
  expect_false(file.exists(out))
})

test_that("a failed libSBML conversion lists the log and names the failed conversion", {
  input <- model_refused_by_reaction_replacement()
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

test_that("the bundled example converts to an R script that deSolve runs", {
  out <- tempfile(fileext = ".R")
  result <- run_conversion(example_model(), out)
  expect_identical(result[c("console", "error", "warnings")],
                   list(console = c("Conversion completed.", "Number of ODEs - 5"),
                        error = NA_character_, warnings = character()))
  model <- source_model(out)
  solution <- deSolve::ode(model$InitialAmounts, c(0, 1, 50), model$massBalances, model$parameters,
                           rtol = 1e-10, atol = 1e-12)
  # mass conservation: substrate and product (with what was degraded) and total enzyme
  expect_equal(unname(solution[, "E"] + solution[, "ES"]), c(1, 1, 1), tolerance = 1e-8)
  expect_equal(unname(solution[, "Etot"]), c(1, 1, 1), tolerance = 1e-8)
  expect_lt(solution[3, "S"], solution[2, "S"])
  expect_equal(unname(solution[1, c("S", "E", "ES", "P")]), c(10, 1, 0, 0))
})

test_that("a gzip-compressed file is read like a plain one", {
  compressed <- tempfile(fileext = ".xml.gz")
  connection <- gzfile(compressed, "w")
  writeLines(readLines(example_model()), connection)
  close(connection)
  plain_out <- tempfile(fileext = ".R")
  compressed_out <- tempfile(fileext = ".R")
  plain <- run_conversion(example_model(), plain_out)
  gz <- run_conversion(compressed, compressed_out)
  expect_identical(gz, plain)
  expect_identical(readLines(compressed_out), readLines(plain_out))
})

test_that("reading and writing leave R's locale as it was, and R code in between runs in it", {
  collate <- Sys.getlocale("LC_COLLATE")
  on.exit(Sys.setlocale("LC_COLLATE", collate), add = TRUE)
  # categories set one by one, as R sets them, so that the read has a locale to switch from
  if (!nzchar(suppressWarnings(Sys.setlocale("LC_COLLATE", "C.UTF-8")))) skip("no C.UTF-8 locale")
  expected <- Sys.getlocale()
  expect_false(identical(expected, "C"))
  converted <- run_conversion(example_model(), tempfile(fileext = ".R"))
  expect_identical(converted$error, NA_character_)
  expect_identical(Sys.getlocale(), expected)
  broken <- tempfile(fileext = ".xml")
  writeLines("<sbml xmlns='http://www.sbml.org/sbml/level3/version1/core' level='3' version='1'><model><listOfSpecies><species id='S' compartment='c' initialAmount='x'/></listOfSpecies></model></sbml>", broken)
  refused <- run_conversion(broken, tempfile(fileext = ".R"))
  expect_false(is.na(refused$error))
  expect_identical(Sys.getlocale(), expected)
  capture.output(model <- getModel(example_model()))
  expect_identical(Sys.getlocale(), expected)
  # a warning raised while the file is written, and the handler that takes it, see R's locale
  seen <- character()
  for (warn in c(0, 2)) {
    withr::with_options(list(warn = warn), try(silent = TRUE, withCallingHandlers(
      capture.output(convertReactions(model_with_undefined_parameter(), tempfile(fileext = ".R"), "R")),
      warning = function(w) {
        seen <<- c(seen, Sys.getlocale())
        if (warn == 0) invokeRestart("muffleWarning")
      }
    )))
    expect_identical(Sys.getlocale(), expected)
  }
  expect_identical(seen, rep(expected, 2))
})

test_that("calls of function definitions pass their arguments by position, constants included", {
  # f(a, b) := a - b and choose(cond, x, y) := piecewise(x, cond, y), called in rules and
  # initial assignments with swapped arguments and with the constants pi and false, in a
  # model whose own identifiers are a and b as well
  lambda <- function(arguments, body) {
    mathml(paste0('<lambda>', paste0('<bvar><ci>', arguments, '</ci></bvar>', collapse = ''), body, '</lambda>'))
  }
  rule <- function(variable, content) {
    paste0('  <assignmentRule variable="', variable, '">', mathml(content), '</assignmentRule>')
  }
  input <- sbml_l3_file(c(
    '<listOfFunctionDefinitions>',
    paste0('<functionDefinition id="f">',
           lambda(c("a", "b"), '<apply><minus/><ci>a</ci><ci>b</ci></apply>'), '</functionDefinition>'),
    paste0('<functionDefinition id="choose">',
           lambda(c("cond", "x", "y"), '<piecewise><piece><ci>x</ci><ci>cond</ci></piece><otherwise><ci>y</ci></otherwise></piecewise>'),
           '</functionDefinition>'),
    '</listOfFunctionDefinitions>',
    '<listOfParameters>',
    '  <parameter id="a" value="1" constant="true"/><parameter id="b" value="10" constant="true"/>',
    paste0('  <parameter id="', c("swapped", "straight", "with_pi", "with_false"), '" constant="false"/>'),
    paste0('  <parameter id="', c("initially_swapped", "initially_false"), '" value="0" constant="true"/>'),
    '</listOfParameters>',
    '<listOfInitialAssignments>',
    paste0('  <initialAssignment symbol="initially_swapped">',
           mathml('<apply><ci>f</ci><ci>b</ci><ci>a</ci></apply>'), '</initialAssignment>'),
    paste0('  <initialAssignment symbol="initially_false">',
           mathml('<apply><ci>choose</ci><false/><ci>a</ci><ci>b</ci></apply>'), '</initialAssignment>'),
    '</listOfInitialAssignments>',
    '<listOfRules>',
    rule("swapped", '<apply><ci>f</ci><ci>b</ci><ci>a</ci></apply>'),
    rule("straight", '<apply><ci>f</ci><ci>a</ci><apply><times/><cn>2</cn><ci>b</ci></apply></apply>'),
    rule("with_pi", '<apply><ci>f</ci><pi/><ci>b</ci></apply>'),
    rule("with_false", '<apply><ci>choose</ci><false/><ci>a</ci><ci>b</ci></apply>'),
    '</listOfRules>'))
  out <- tempfile(fileext = ".R")
  result <- run_conversion(input, out)
  expect_identical(result$error, NA_character_)
  model <- source_model(out)
  outputs <- model$massBalances(0, model$InitialAmounts, model$parameters)[[2]]
  expect_identical(outputs[c("swapped", "straight", "with_pi", "with_false")],
                   c(swapped = 9, straight = -19, with_pi = pi - 10, with_false = 10))
  expect_true(any(grepl("with_pi = pi - b", readLines(out), fixed = TRUE)))
  expect_identical(model$parameters[c("initially_swapped", "initially_false")],
                   c(initially_swapped = 9, initially_false = 10))
})

test_that("a warning turned into an error by options(warn = 2) ends the conversion", {
  input <- model_with_undefined_parameter()
  out <- tempfile(fileext = ".R")
  withr::local_options(warn = 2)
  error <- tryCatch(capture.output(convertReactions(input, out, "R")), error = conditionMessage)
  expect_identical(error, paste0("(converted from warning) No value is defined for k, so deSolve ",
    "receives NaN for it. If an algebraic rule determines it, velkor could not solve that rule for it: ",
    "only a rule linear in a single undetermined variable is solved."))
  expect_false(file.exists(out))
  # the next conversion is not disturbed
  withr::local_options(warn = 0)
  again <- run_conversion(example_model(), out)
  expect_identical(again$error, NA_character_)
  expect_true(file.exists(out))
})

test_that("no conversion leaks or touches freed memory, whichever way it ends", {
  paths <- c(example = example_model(), read_error = model_with_read_error(),
             no_model = document_without_model(), refused = model_refused_by_reaction_replacement(),
             undefined = model_with_undefined_parameter())
  out <- tempfile(fileext = ".R")
  code <- c(
    sprintf("paths <- %s", paste(deparse(paths), collapse = "")),
    sprintf("out <- %s", deparse(out)),
    "ends <- function(input, format = 'R') tryCatch({",
    "  capture.output(convertReactions(input, out, format)); 'completed'",
    "}, error = function(e) conditionMessage(e))",
    # each way is taken three times, so that a lost document cannot pass for one that
    # a stale register still points to
    "for (i in 1:3) {",
    "  options(warn = 0)",
    "  cat('END', ends(paths[['example']]), '\\n')",
    "  cat('END', ends(paths[['undefined']]), '\\n')",
    "  for (stop_path in c('read_error', 'no_model', 'refused')) cat('END', ends(paths[[stop_path]]), '\\n')",
    "  cat('END', ends(paths[['example']], 'r'), '\\n')",
    "  options(warn = 2)",
    "  cat('END', ends(paths[['undefined']]), '\\n')",
    "}")
  result <- run_under_valgrind(code)
  ends <- sub(" $", "", sub("^END ", "", grep("^END ", result$output, value = TRUE)))
  expected <- c("completed", "completed", "Cannot read '", "Cannot convert '", "Conversion failed.",
                "Unknown format 'r'.", "(converted from warning) No value is defined for k")
  expected <- rep(expected, 3)
  expect_length(ends, length(expected))
  expect_true(all(startsWith(ends, expected)), info = paste(ends, collapse = "\n"))
  expect_valgrind_clean(result)
})
