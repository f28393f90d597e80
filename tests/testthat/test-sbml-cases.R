# Real behaviour: every case of the shared SBML cases is converted to R, solved with
# deSolve at the case's output times and compared with the published results. The cases
# in sbml-cases-expected-failures.tsv are known to fail, each for the reason given there;
# such a case that passes must leave the list.

cases_dir <- sbml_cases_dir()
expected_failures <- read_expected_failures()

test_that("the shared SBML cases are present and the failure list names only cases among them", {
  skip_if(!nzchar(cases_dir), "the shared SBML cases are not available")
  cases <- sbml_case_numbers(cases_dir)
  expect_gt(length(cases), 0)
  expect_identical(setdiff(names(expected_failures), cases), character())
  expect_false(any(duplicated(names(expected_failures))))
})

for (case in if (nzchar(cases_dir)) sbml_case_numbers(cases_dir) else character()) {
  test_that(paste("SBML case", case), {
    result <- run_sbml_case(cases_dir, case)
    if (case %in% names(expected_failures)) {
      expect(!result$passed, sprintf(
        "case %s passes but is listed as failing (%s): remove it from sbml-cases-expected-failures.tsv",
        case, expected_failures[[case]]))
    } else {
      expect(result$passed, sprintf("case %s fails: %s", case, result$reason))
    }
  })
}
