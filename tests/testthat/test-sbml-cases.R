# Real behaviour: every case of the shared SBML cases is converted to R, solved with
# deSolve at the case's output times and compared with the published results, from each
# SBML level and version that the case has. sbml-cases-expected-failures.tsv names what is
# known to fail, each with its reason: a case number (the case fails from its highest
# level, its other files are not judged) or one file of a case ("00537-sbml-l1v2"). What
# is listed and passes must leave the list.

cases_dir <- sbml_cases_dir()
failure_list <- "sbml-cases-expected-failures.tsv"
expected_failures <- read_expected_failures(failure_list)

test_that("the shared SBML cases are present and the failure list names only cases among them", {
  skip_unless_sbml_cases(cases_dir)
  expect_failure_list_names_cases(expected_failures, cases_dir)
})

for (case in if (nzchar(cases_dir)) sbml_case_numbers(cases_dir) else character()) {
  test_that(paste("SBML case", case), {
    files <- case_files(cases_dir, case)
    if (case %in% names(expected_failures)) {
      expect_case_result(case, run_sbml_case(cases_dir, case, files[1]), expected_failures, failure_list)
    } else {
      for (file in files) {
        key <- sub("\\.xml$", "", basename(file))
        expect_case_result(key, run_sbml_case(cases_dir, case, file), expected_failures, failure_list,
                           what = sprintf("case %s from %s", case, basename(file)))
      }
    }
  })
}
