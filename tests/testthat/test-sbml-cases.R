# Real behaviour: every case of the shared SBML cases is converted to R, solved with
# deSolve at the case's output times and compared with the published results, from each
# SBML level and version that the case has. sbml-cases-expected-failures.tsv names what is
# known to fail, each with its reason: a case number (the case fails from its highest
# level, its other files are not judged) or one file of a case ("00537-sbml-l1v2"). What
# is listed and passes must leave the list.

cases_dir <- sbml_cases_dir()
expected_failures <- read_expected_failures()

test_that("the shared SBML cases are present and the failure list names only cases among them", {
  skip_if(!nzchar(cases_dir), "the shared SBML cases are not available")
  cases <- sbml_case_numbers(cases_dir)
  expect_gt(length(cases), 0)
  files <- sub("\\.xml$", "", basename(unlist(lapply(cases, case_files, dir = cases_dir))))
  expect_identical(setdiff(names(expected_failures), c(cases, files)), character())
  expect_false(any(duplicated(names(expected_failures))))
})

for (case in if (nzchar(cases_dir)) sbml_case_numbers(cases_dir) else character()) {
  test_that(paste("SBML case", case), {
    files <- case_files(cases_dir, case)
    if (case %in% names(expected_failures)) {
      result <- run_sbml_case(cases_dir, case, files[1])
      expect(!result$passed, sprintf(
        "case %s passes but is listed as failing (%s): remove it from sbml-cases-expected-failures.tsv",
        case, expected_failures[[case]]))
    } else {
      for (file in files) {
        result <- run_sbml_case(cases_dir, case, file)
        key <- sub("\\.xml$", "", basename(file))
        if (key %in% names(expected_failures)) {
          expect(!result$passed, sprintf(
            "%s passes but is listed as failing (%s): remove it from sbml-cases-expected-failures.tsv",
            key, expected_failures[[key]]))
        } else {
          expect(result$passed, sprintf("case %s fails from %s: %s", case, basename(file), result$reason))
        }
      }
    }
  })
}
