# Real behaviour in ubiquity: every shared SBML case's ubiquity system file (from its highest
# level) is built by build_system, which compiles its C code, and simulated by
# run_simulation_ubiquity on two workers, and compared with the published results at the
# output times after the start (ubiquity leaves the start out). ubiquity-expected-failures.tsv
# names the cases known to fail, each with its reason; a listed case that passes must leave
# the list. The models of name-cases, whose identifiers collide with macros of C's math
# library and of the C library (RAND_MAX) and with the outputs that the file names, must
# all pass.

cases_dir <- sbml_cases_dir()
failure_list <- "ubiquity-expected-failures.tsv"
expected_failures <- read_expected_failures(failure_list)

test_that("ubiquity is installed and the failure list names only shared cases", {
  skip_unless_sbml_cases(cases_dir)
  expect_failure_list_names_cases(expected_failures, cases_dir, keys = sbml_case_numbers(cases_dir))
  skip_unless_available(have_ubiquity(), sprintf("ubiquity is not installed in %s: run tools/install-test-tools.sh",
                                                 ubiquity_library()))
})

if (nzchar(cases_dir) && have_ubiquity()) {
  results <- run_ubiquity_cases(cases_dir, sbml_case_numbers(cases_dir))
  for (case in names(results)) {
    test_that(paste("ubiquity file of SBML case", case, "in ubiquity"), {
      expect_case_result(case, results[[case]], expected_failures, failure_list)
    })
  }
}

if (have_ubiquity()) test_name_cases(run_ubiquity_cases, "ubiquity")
