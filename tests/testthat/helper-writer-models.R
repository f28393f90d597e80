# Models, MathML pieces and checks that the tests of more than one writer use.

# MathML content of a piecewise with one piece: value when condition holds, else otherwise.
piecewise_ml <- function(value, condition, otherwise) {
  sprintf("<piecewise><piece>%s%s</piece><otherwise>%s</otherwise></piecewise>", value, condition, otherwise)
}
time_csymbol <- mathml_content(quote(time))

# Every species follows an assignment rule, nothing has a rate rule and no parameter is free.
placeholder_model <- function() sbml_file(
  species = c(sbml_species("S1", amount = 0, boundary = TRUE), sbml_species("S2", amount = 0, boundary = TRUE)),
  rules = c(sbml_assignment_rule("S1", quote(2 * time)), sbml_assignment_rule("S2", quote(S1 + 1))))

# Converts the highest-level file of every shared SBML case to the format; each conversion
# must succeed and leave a non-empty file, on which check(path, case) may expect more.
expect_shared_cases_convert <- function(format, fileext, check = NULL) {
  dir <- sbml_cases_dir()
  skip_unless_sbml_cases(dir)
  output <- tempfile(fileext = fileext)
  for (case in sbml_case_numbers(dir)) {
    result <- run_conversion(highest_level_file(dir, case), output, format)
    expect(is.na(result$error), sprintf("case %s: %s", case, result$error))
    expect(file.exists(output) && file.size(output) > 0, sprintf("case %s wrote no file", case))
    if (!is.null(check) && file.exists(output)) check(output, case)
    unlink(output)
  }
}
