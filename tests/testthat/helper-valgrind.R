# Runs R code in a fresh R process under valgrind's memcheck and reports what it found.
# The code sees the same library paths as this process, so library(velkor) loads the
# build under test. Suppressions for leaks that are not ours stand in valgrind.supp.
#
# In the sanitizer run (VELKOR_SANITIZER set) the build under test is instrumented and
# cannot run inside valgrind; the code runs in a fresh R process under the sanitizers
# instead, whose first report ends that process and counts as one error. Leaks are left
# to the plain run's valgrind.
run_under_valgrind <- function(code) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script), add = TRUE)
  writeLines(c(sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
               "suppressPackageStartupMessages(library(velkor))", code), script)
  if (nzchar(Sys.getenv("VELKOR_SANITIZER"))) return(run_under_sanitizer(script))
  skip_unless_available(nzchar(Sys.which("valgrind")), "valgrind is not installed")
  supp <- test_path("valgrind.supp")
  opts <- c("--leak-check=full", "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
            "--num-callers=40", if (file.exists(supp)) paste0("--suppressions=", normalizePath(supp)))
  r <- file.path(R.home("bin"), "R")
  out <- suppressWarnings(system2(r, c("-d", shQuote(paste(c("valgrind", opts), collapse = " ")),
                                        "--vanilla", "--slave", "-f", script),
                                  stdout = TRUE, stderr = TRUE))
  number <- function(pattern) {
    line <- grep(pattern, out, value = TRUE)
    if (length(line) == 0) return(0)
    as.numeric(gsub(",", "", sub(paste0(".*", pattern, " *([0-9,]+).*"), "\\1", line[1])))
  }
  list(output = out,
       errors = number("ERROR SUMMARY:"),
       definitely_lost = number("definitely lost:"))
}

# Runs the script written by run_under_valgrind under the sanitizers.
run_under_sanitizer <- function(script) {
  out <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script),
                                  stdout = TRUE, stderr = TRUE))
  status <- attr(out, "status")
  reports <- sum(grepl("ERROR: AddressSanitizer|runtime error:", out))
  list(output = out, errors = reports + (!is.null(status) && status != 0), definitely_lost = 0)
}

# Expect a valgrind run to show no memory error and no definite leak; on failure print
# valgrind's report so the leak can be found.
expect_valgrind_clean <- function(result) {
  if (result$errors != 0 || result$definitely_lost != 0) {
    cat(result$output, sep = "\n")
  }
  expect_equal(c(errors = result$errors, definitely_lost = result$definitely_lost),
               c(errors = 0, definitely_lost = 0))
}
