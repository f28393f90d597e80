# The rules and initial assignments that the stoichiometry patch holds aside are freed
# when "replaceReactions" refuses the model.

test_that("a refused reaction replacement frees what the patch holds", {
  # sr is driven by a rate rule and initialised: the patch holds both. The promoted
  # reference velkor_sr_z clashes with a parameter, so the replacement refuses the model.
  path <- sbml_file(
    species = sbml_species("A", 10, substance_units = TRUE),
    parameters = c(sbml_parameter("velkor_sr_z", 1), sbml_parameter("y", constant = FALSE)),
    initial = sbml_initial_assignment("sr", quote(2)),
    rules = c(sbml_rate_rule("sr", quote(1)), sbml_assignment_rule("y", quote(z))),
    reactions = sbml_reaction_refs("R", sbml_ref("A", 1, id = "sr"), sbml_ref("A", 1, id = "z"), quote(1)))
  run <- run_conversion(path, tempfile())
  expect_identical(run$error, "Conversion failed.")
  expect_true("libSBML could not perform the conversion \"replaceReactions\"." %in% run$stderr)

  result <- run_under_valgrind(c(
    sprintf("path <- %s", deparse(path)),
    "for (i in 1:3) try(suppressMessages(convertReactions(path, tempfile(), 'R')), silent = TRUE)"))
  expect_valgrind_clean(result)
})
