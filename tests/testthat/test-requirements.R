# What the tests need beyond the package: missing, it fails a test under CI and skips it
# elsewhere; the shared SBML cases are found through a variable or beside the source tree.

test_that("a missing requirement fails the test under CI and skips it elsewhere", {
  withr::local_envvar(CI = "true")
  expect_error(skip_unless_available(FALSE, "octave-cli is not on the PATH"), "^octave-cli is not on the PATH$")
  expect_invisible(skip_unless_available(TRUE, "octave-cli is not on the PATH"))
  for (ci in list(NA, "false", "")) {
    withr::local_envvar(CI = ci)
    expect_condition(skip_unless_available(FALSE, "octave-cli is not on the PATH"),
                     "octave-cli is not on the PATH$", class = "skip")
  }
})

test_that("the shared cases are found through VELKOR_SBML_CASES, or beside the source tree", {
  root <- tempfile("tree")
  on.exit(unlink(root, recursive = TRUE), add = TRUE)
  beside <- file.path(root, "shared", "sbml-cases")
  named <- file.path(root, "cases")
  dir.create(beside, recursive = TRUE)
  dir.create(file.path(root, "velkor"))
  dir.create(named)
  cases <- list(
    list(variable = NA, source = file.path(root, "velkor"), found = beside),
    list(variable = named, source = file.path(root, "velkor"), found = named),
    list(variable = file.path(root, "none"), source = file.path(root, "velkor"), found = ""),
    list(variable = NA, source = root, found = ""),
    list(variable = NA, source = NA, found = ""))
  for (case in cases) {
    withr::local_envvar(VELKOR_SBML_CASES = case$variable, VELKOR_SOURCE = case$source)
    expected <- if (nzchar(case$found)) normalizePath(case$found) else ""
    expect_identical(sbml_cases_dir(), expected, info = paste(case$variable, case$source))
  }
})
