# What a test needs beyond the installed package: an external tool, a package that runs
# the generated files, the source tree or the shared SBML cases. Under CI (CI=true),
# where tools/run-tests.sh installs every tool and the source tree and the shared cases
# are at hand, a missing one fails the test; elsewhere, as in R CMD check of the built
# package, which holds neither the source tree's tools nor the shared cases, the test
# skips with the reason.
on_ci <- function() isTRUE(as.logical(Sys.getenv("CI", "false")))

skip_unless_available <- function(available, reason) {
  if (isTRUE(available)) return(invisible(TRUE))
  if (on_ci()) stop(reason, call. = FALSE)
  skip(reason)
}

# The source tree, from VELKOR_SOURCE, for the tests that build from it or read it.
source_tree <- function() {
  dir <- Sys.getenv("VELKOR_SOURCE")
  skip_unless_available(nzchar(dir) && dir.exists(file.path(dir, "src")),
                        "VELKOR_SOURCE does not name the source tree, which this test needs")
  dir
}

skip_unless_package <- function(package) {
  skip_unless_available(requireNamespace(package, quietly = TRUE), sprintf("the R package %s is not installed", package))
}
