# Real behaviour in mrgsolve: a fixed sample of the shared SBML cases (from their highest
# level) is compiled by mread and simulated by mrgsim on two workers, and compared with the
# published results. The sample takes every eighth case and every case with algebraic rules
# (a DAE), a piecewise, a compartment whose size changes (dilution), an identifier that a
# target renames, or a function that C++ lacks. mrgsolve-expected-failures.tsv names the
# cases known to fail, each with its reason; a listed case that passes must leave the list.
# The models of name-cases, whose identifiers collide with names of C's math library, with
# macros (RAND_MAX) and functions (rand, free) of the C library and with names of mrgsolve
# (pred_CL), must all pass.

cases_dir <- sbml_cases_dir()
failure_list <- "mrgsolve-expected-failures.tsv"
expected_failures <- read_expected_failures(failure_list)
mrgsolve_sample <- c(
  "00001", "00043", "00053", "00087", "00127", "00167", "00173", "00193", "00198", "00208", "00248",
  "00273", "00278", "00288", "00313", "00318", "00328", "00482", "00522", "00532", "00537", "00542",
  "00547", "00552", "00557", "00562", "00567", "00572", "00602", "00628", "00672", "00695", "00728",
  "00813", "00859", "00905", "00910", "00915", "00958", "00992", "01036", "01086", "01091", "01114",
  "01121", "01202", "01207", "01216", "01221", "01236", "01281", "01290", "01435", "01486", "01491",
  "01501", "01515", "01655", "01761", "01783", "01788", "01793", "01809", "01814", "01819")
have_mrgsolve <- requireNamespace("mrgsolve", quietly = TRUE)

test_that("mrgsolve is installed and the sample and the failure list name only shared cases", {
  skip_unless_sbml_cases(cases_dir)
  expect_identical(setdiff(mrgsolve_sample, sbml_case_numbers(cases_dir)), character())
  expect_failure_list_names_cases(expected_failures, cases_dir, keys = mrgsolve_sample)
  skip_unless_available(have_mrgsolve, "the R package mrgsolve is not installed: run tools/install-test-tools.sh")
})

if (nzchar(cases_dir) && have_mrgsolve) {
  results <- run_mrgsolve_cases(cases_dir, mrgsolve_sample)
  for (case in names(results)) {
    test_that(paste("mrgsolve file of SBML case", case, "in mrgsolve"), {
      expect_case_result(case, results[[case]], expected_failures, failure_list)
    })
  }
}

if (have_mrgsolve) test_name_cases(run_mrgsolve_cases, "mrgsolve")
