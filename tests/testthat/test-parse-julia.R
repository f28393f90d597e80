# Julia cannot be installed on the test machines: every shared SBML case's Julia file (from
# its highest level) is parsed with the tree-sitter Julia grammar (installed by
# tools/install-test-tools.sh) and must parse without an error or missing node.
# julia-expected-failures.tsv names the cases known to fail, each with its reason.

cases_dir <- sbml_cases_dir()
failure_list <- "julia-expected-failures.tsv"
expected_failures <- read_expected_failures(failure_list)
parser <- julia_parser_script()

test_that("the Julia grammar is installed and the failure list names only shared cases", {
  skip_unless_sbml_cases(cases_dir)
  expect_failure_list_names_cases(expected_failures, cases_dir, keys = sbml_case_numbers(cases_dir))
  skip_unless_available(nzchar(Sys.which("node")) && nzchar(parser),
                        "node or the tree-sitter Julia grammar is missing: run tools/install-test-tools.sh")
})

if (nzchar(cases_dir) && nzchar(Sys.which("node")) && nzchar(parser)) {
  results <- parse_julia_cases(cases_dir, sbml_case_numbers(cases_dir), parser)
  for (case in names(results)) {
    test_that(paste("Julia file of SBML case", case, "parses"), {
      expect_case_result(case, results[[case]], expected_failures, failure_list)
    })
  }
}
