# Runs tests/testthat against the library in VELKOR_LIB and prints the plain summary line.
# VELKOR_TEST_FILES, when set, is a regular expression that chooses the test files by
# their names without "test-" and ".R".
lib <- Sys.getenv("VELKOR_LIB")
files <- Sys.getenv("VELKOR_TEST_FILES")
if (nzchar(lib)) .libPaths(c(lib, .libPaths()))
suppressPackageStartupMessages(library(testthat))
suppressPackageStartupMessages(library(velkor))
res <- testthat::test_dir("tests/testthat", filter = if (nzchar(files)) files, package = "velkor",
                          load_package = "installed",
                          reporter = testthat::ProgressReporter$new(show_praise = FALSE),
                          stop_on_failure = FALSE, stop_on_warning = FALSE)
df <- as.data.frame(res)
failed <- sum(df$failed > 0 | df$error)
skipped <- sum(df$skipped & !(df$failed > 0 | df$error))
passed <- nrow(df) - failed - skipped
line <- sprintf("%d passed, %d failed", passed, failed)
if (skipped > 0) line <- sprintf("%s, %d skipped", line, skipped)
cat(line, "\n", sep = "")
quit(status = if (failed > 0 || nrow(df) == 0) 1 else 0)
