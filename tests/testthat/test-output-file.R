# The generated file is put in place only when it is complete: a path that cannot be
# written ends the conversion with an error naming it, leaves no partial file behind and
# leaves an existing file as it was.

# A small model that converts without warnings.
plain_model <- sbml_l3(
  '<listOfCompartments><compartment id="c" size="1" spatialDimensions="3" constant="true"/></listOfCompartments>',
  '<listOfSpecies><species id="A" compartment="c" initialAmount="1" hasOnlySubstanceUnits="false"',
  ' boundaryCondition="false" constant="false"/></listOfSpecies>',
  '<listOfParameters><parameter id="k" value="0.5" constant="true"/></listOfParameters>',
  '<listOfReactions>',
  sbml_reaction("r", "A", NULL, "<apply><times/><ci>k</ci><ci>A</ci></apply>"),
  '</listOfReactions>')

# A model whose conversion raises a warning (a parameter without value).
warning_model <- sbml_l3(
  '<listOfParameters><parameter id="p" constant="true"/></listOfParameters>')
undefined_p <- paste("No value is defined for p, so deSolve receives NaN for it. If an algebraic rule",
                     "determines it, velkor could not solve that rule for it: only a rule linear in a",
                     "single undetermined variable is solved.")

cannot_write <- function(path) paste0("Cannot write the model file '", path, "': ")

test_that("a successful conversion replaces an existing file and leaves nothing else beside it", {
  dir <- tempfile("out")
  dir.create(dir)
  output <- file.path(dir, "model.R")
  writeLines("old content", output)
  result <- convert_sbml_to_r(plain_model, output)
  expect_match(result$text, "^## Automatically generated model file by velkor at \n")
  expect_identical(list.files(dir, all.files = TRUE, no.. = TRUE), "model.R")
})

test_that("paths that cannot be written end in an error naming the path and leave no file", {
  dir <- tempfile("out")
  dir.create(dir)
  not_a_directory <- file.path(dir, "plain-file")
  writeLines("x", not_a_directory)
  cases <- list(
    list(path = file.path(dir, "missing", "model.R"), reason = "No such file or directory"),
    list(path = file.path(not_a_directory, "model.R"), reason = "Not a directory"),
    list(path = dir, reason = "Is a directory"),
    list(path = "", reason = "the output path is empty"))
  for (case in cases) {
    expect_identical(convert_sbml_to_r(plain_model, case$path)$error,
                     paste0(cannot_write(case$path), case$reason, ". Nothing was written."))
  }
  expect_identical(sort(list.files(dir, all.files = TRUE, no.. = TRUE, recursive = TRUE)), "plain-file")
  expect_identical(readLines(not_a_directory), "x")
})

test_that("the warnings come before the error of an unwritable path", {
  output <- file.path(tempfile("missing"), "model.R")
  result <- convert_sbml_to_r(warning_model, output)
  expect_identical(result$warnings, undefined_p)
  expect_identical(result$error, paste0(cannot_write(output), "No such file or directory. Nothing was written."))
  expect_false(file.exists(output))
})

test_that("a directory without write permission leaves an existing file unchanged", {
  skip_on_os("windows")
  skip_if(Sys.info()[["effective_user"]] == "root", "root writes regardless of permissions")
  dir <- tempfile("out")
  dir.create(dir)
  output <- file.path(dir, "model.R")
  writeLines("old content", output)
  Sys.chmod(dir, "0555")
  on.exit(Sys.chmod(dir, "0755"))
  expect_identical(convert_sbml_to_r(plain_model, output)$error,
                   paste0(cannot_write(output), "Permission denied. Nothing was written."))
  expect_identical(readLines(output), "old content")
})

test_that("a write that fails part way (a full disk) leaves an existing file unchanged", {
  skip_on_os("windows")
  skip_unless_available(nzchar(Sys.which("bash")), "bash is needed to limit the file size")
  dir <- tempfile("out")
  dir.create(dir)
  input <- file.path(dir, "model.xml")
  output <- file.path(dir, "model.R")
  writeLines(plain_model, input)
  writeLines("old content", output)
  script <- file.path(dir, "convert.R")
  writeLines(c(sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
               "suppressPackageStartupMessages(library(velkor))",
               sprintf("r <- tryCatch(convertReactions(%s, %s, 'R'), error = conditionMessage)",
                       deparse(input), deparse(output)),
               "cat(r, sep = '\\n')"), script)
  # Files may grow to 1 KiB only; the generated file is larger, so its writing fails
  # with "File too large" as it would on a full disk.
  rscript <- file.path(R.home("bin"), "Rscript")
  out <- system2("bash", c("-c", shQuote(sprintf("ulimit -f 1; trap '' XFSZ; exec %s --vanilla %s",
                                                 shQuote(rscript), shQuote(script)))),
                 stdout = TRUE, stderr = TRUE)
  expect_true(any(startsWith(out, paste0(cannot_write(output), "File too large"))))
  expect_identical(readLines(output), "old content")
  expect_identical(sort(list.files(dir, all.files = TRUE, no.. = TRUE)),
                   c("convert.R", "model.R", "model.xml"))
})

test_that("a warning turned into an error by options(warn = 2) ends the conversion before the file", {
  output <- tempfile(fileext = ".R")
  writeLines("old content", output)
  input <- tempfile(fileext = ".xml")
  writeLines(warning_model, input)
  old <- options(warn = 2)
  on.exit(options(old))
  expect_error(capture.output(convertReactions(input, output, "R")), undefined_p, fixed = TRUE)
  expect_identical(readLines(output), "old content")
})

test_that("a warning turned into an error and an unwritable path leave no leak", {
  input <- tempfile(fileext = ".xml")
  writeLines(warning_model, input)
  result <- run_under_valgrind(c(
    sprintf("input <- %s", deparse(input)),
    "options(warn = 2)",
    "print(tryCatch(convertReactions(input, tempfile(), 'R'), error = conditionMessage))",
    "options(warn = 0)",
    "print(tryCatch(suppressWarnings(convertReactions(input, file.path(tempfile(), 'x.R'), 'R')),",
    "               error = conditionMessage))"))
  expect_true(any(grepl("(converted from warning) No value is defined for p", result$output, fixed = TRUE)))
  expect_true(any(grepl("Cannot write the model file", result$output, fixed = TRUE)))
  expect_valgrind_clean(result)
})
