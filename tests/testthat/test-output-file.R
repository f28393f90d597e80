# The generated file is put in place only when it is complete: a path that cannot be
# written ends the conversion with an error naming it, leaves no partial file behind and
# leaves an existing file as it was. A symbolic link is followed to the file it names; a
# device or a FIFO is written straight into.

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

# The small model in a file, for conversions onto paths that are not regular files (which
# the helpers that read the written file back would wait on).
plain_input <- tempfile(fileext = ".xml")
writeLines(plain_model, plain_input)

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
  file.symlink(dir, file.path(dir, "link-to-directory"))
  file.symlink("loop-b", file.path(dir, "loop-a"))
  file.symlink("loop-a", file.path(dir, "loop-b"))
  fifo <- file.path(dir, "fifo")
  expect_identical(system2("mkfifo", shQuote(fifo)), 0L)
  cases <- list(
    list(path = file.path(dir, "missing", "model.R"), reason = "No such file or directory"),
    list(path = file.path(not_a_directory, "model.R"), reason = "Not a directory"),
    list(path = dir, reason = "Is a directory"),
    list(path = file.path(dir, "link-to-directory"), reason = "Is a directory"),
    list(path = file.path(dir, "loop-a"), reason = "Too many levels of symbolic links"),
    # Opened without waiting for a reader that may never come.
    list(path = fifo, reason = "No such device or address"),
    list(path = "", reason = "the output path is empty"))
  for (case in cases) {
    expect_identical(run_conversion(plain_input, case$path)$error,
                     paste0(cannot_write(case$path), case$reason, ". Nothing was written."))
  }
  expect_identical(sort(list.files(dir, all.files = TRUE, no.. = TRUE)),
                   c("fifo", "link-to-directory", "loop-a", "loop-b", "plain-file"))
  expect_identical(unname(Sys.readlink(file.path(dir, c("link-to-directory", "loop-a", "loop-b")))),
                   c(dir, "loop-b", "loop-a"))
  expect_identical(system2("test", c("-p", shQuote(fifo))), 0L)
  expect_identical(readLines(not_a_directory), "x")
})

test_that("a symbolic link is followed to the file it names, which is replaced; the link stays", {
  skip_on_os("windows")
  expected <- convert_sbml_to_r(plain_model)$text
  umask <- as.integer(Sys.umask(NA))
  new_file_mode <- as.octmode(bitwAnd(strtoi("666", 8L), bitwNot(umask)))
  # Each case: the links made in a fresh directory holding sub/ and model.R (mode 0640),
  # the path converted onto, the file that then holds the model and its mode.
  cases <- list(
    list(links = c(link = "model.R"), path = "link", file = "model.R", mode = "640"),
    # A chain of relative links, each read from its own directory.
    list(links = c(link = "model.R", "sub/chain" = "../link"), path = "sub/chain",
         file = "model.R", mode = "640"),
    # A dangling link creates the file it names.
    list(links = c("sub/dangling" = "../new.R"), path = "sub/dangling", file = "new.R",
         mode = new_file_mode))
  for (case in cases) {
    dir <- tempfile("out")
    dir.create(file.path(dir, "sub"), recursive = TRUE)
    writeLines("old content", file.path(dir, "model.R"))
    Sys.chmod(file.path(dir, "model.R"), "0640", use_umask = FALSE)
    for (link in names(case$links)) file.symlink(case$links[[link]], file.path(dir, link))
    before <- sort(list.files(dir, all.files = TRUE, recursive = TRUE))
    result <- convert_sbml_to_r(plain_model, file.path(dir, case$path))
    expect_identical(result$error, NA_character_, label = case$path)
    expect_identical(readChar(file.path(dir, case$file), 1e5, useBytes = TRUE), expected, label = case$path)
    expect_identical(file.mode(file.path(dir, case$file)), as.octmode(case$mode), label = case$path)
    expect_identical(unname(Sys.readlink(file.path(dir, names(case$links)))), unname(case$links),
                     label = case$path)
    expect_identical(sort(list.files(dir, all.files = TRUE, recursive = TRUE)),
                     sort(union(before, case$file)), label = case$path)
  }
})

test_that("a device is written straight into, and its write error ends the conversion", {
  skip_on_os("windows")
  dir <- tempfile("out")
  dir.create(dir)
  # Devices made here (as /dev/null and /dev/full), where this system lets them be made and opened.
  make_device <- function(name, minor) {
    path <- file.path(dir, name)
    made <- system2("mknod", c(shQuote(path), "c", "1", minor), stdout = FALSE, stderr = FALSE) == 0 &&
      system2("sh", c("-c", shQuote(paste(": >", shQuote(path)))), stdout = FALSE, stderr = FALSE) == 0
    skip_if_not(made, "character devices cannot be made or opened here")
    path
  }
  null <- make_device("null", "3")
  full <- make_device("full", "7")
  expect_identical(run_conversion(plain_input, null)$error, NA_character_)
  expect_identical(run_conversion(plain_input, full)$error,
                   paste0(cannot_write(full), "No space left on device. Nothing was written."))
  expect_identical(system2("test", c("-c", shQuote(null), "-a", "-c", shQuote(full))), 0L)
  expect_identical(sort(list.files(dir, all.files = TRUE, no.. = TRUE)), c("full", "null"))
})

test_that("a FIFO is written straight into for its reader, waiting while it reads", {
  skip_on_os("windows")
  skip_unless_available(nzchar(Sys.which("timeout")), "timeout is needed to end a reader that is never written to")
  # Larger than a pipe holds, so that the writer has to wait for the reader.
  large_model <- sbml_l3(
    '<listOfParameters>',
    paste(sprintf('<parameter id="p%d" value="0.5" constant="true"/>', 1:4000), collapse = ""),
    '</listOfParameters>')
  large_input <- tempfile(fileext = ".xml")
  writeLines(large_model, large_input)
  expected <- convert_file_to(large_input, "R")$text
  expect_gt(nchar(expected, "bytes"), 3 * 65536)
  # Each case: what the reader does once it has opened the FIFO and waited half a second,
  # and the conversion's error (NA when none).
  cases <- list(
    list(reader = "cat > received", error = NA_character_),
    # A reader that leaves early.
    list(reader = "head -c 10 > received", error = "Broken pipe. Nothing was written."))
  for (case in cases) {
    dir <- tempfile("out")
    dir.create(dir)
    fifo <- file.path(dir, "fifo")
    received <- file.path(dir, "received")
    expect_identical(system2("mkfifo", shQuote(fifo)), 0L)
    reader <- sprintf("cd %s && exec < fifo && sleep 0.5 && %s", shQuote(dir), case$reader)
    system2("timeout", c("60", "sh", "-c", shQuote(reader)), wait = FALSE)
    # Until the reader has opened the FIFO, the conversion finds none.
    deadline <- Sys.time() + 30
    repeat {
      result <- run_conversion(large_input, fifo)
      if (!identical(result$error, paste0(cannot_write(fifo), "No such device or address. Nothing was written.")) ||
          Sys.time() > deadline) break
      Sys.sleep(0.05)
    }
    expect_identical(result$error, if (is.na(case$error)) NA_character_ else paste0(cannot_write(fifo), case$error),
                     label = case$reader)
    if (is.na(case$error)) {
      while (!isTRUE(file.size(received) >= nchar(expected, "bytes")) && Sys.time() < deadline) Sys.sleep(0.05)
      expect_identical(readChar(received, 1e6, useBytes = TRUE), expected)
    }
    expect_identical(system2("test", c("-p", shQuote(fifo))), 0L)
  }
})

test_that("R's output redirected to a file and named as /dev/stdout gets the model after what it holds", {
  skip_on_os("windows")
  skip_if_not(file.exists("/dev/stdout") && dir.exists("/proc/self/fd"), "no /dev/stdout through /proc here")
  dir <- tempfile("out")
  dir.create(dir)
  model <- file.path(dir, "model.R")
  expect_identical(run_conversion(plain_input, model)$error, NA_character_)
  script <- file.path(dir, "convert.R")
  writeLines(c(sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
               "suppressPackageStartupMessages(library(velkor))",
               "cat('before\\n')",
               sprintf("invisible(capture.output(convertReactions(%s, '/dev/stdout', 'R')))", deparse(plain_input)),
               "cat('after\\n')"), script)
  log <- file.path(dir, "log")
  status <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)), stdout = log, stderr = FALSE)
  expect_identical(status, 0L)
  expect_identical(readLines(log), c("before", readLines(model), "after"))
  expect_identical(sort(list.files(dir, all.files = TRUE, no.. = TRUE)), c("convert.R", "log", "model.R"))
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
