# Real behaviour in Octave: every shared SBML case's MATLAB file (from its highest level) is
# solved by ode15s in one Octave process and compared with the published results.
# matlab-expected-failures.tsv names the cases known to fail, each with its reason; a listed
# case that passes must leave the list.

cases_dir <- sbml_cases_dir()
failure_list <- "matlab-expected-failures.tsv"
expected_failures <- read_expected_failures(failure_list)
octave <- Sys.which("octave-cli")

test_that("Octave is installed and the failure list names only shared cases", {
  skip_unless_sbml_cases(cases_dir)
  expect_failure_list_names_cases(expected_failures, cases_dir, keys = sbml_case_numbers(cases_dir))
  skip_unless_available(nzchar(octave), "octave-cli is not on the PATH: run tools/install-test-tools.sh")
})

if (nzchar(cases_dir) && nzchar(octave)) {
  results <- run_matlab_cases(cases_dir, sbml_case_numbers(cases_dir), octave)
  for (case in names(results)) {
    test_that(paste("MATLAB file of SBML case", case, "in Octave"), {
      expect_case_result(case, results[[case]], expected_failures, failure_list)
    })
  }
}
