# Species references before reaction replacement: promotion of identifiers that formulas
# name, merging of repeated reactants and products, and the stoichiometries carried across
# libSBML's reaction replacement (patch and the corrections for libSBML 5.19.7).

one_reaction <- function(reactants, products = character(), law = quote(k), rules = character(),
                         initial = character(), parameters = character()) {
  sbml_file(species = c(sbml_species("A", 10, substance_units = TRUE), sbml_species("B", 10, substance_units = TRUE)),
            parameters = c(sbml_parameter("k", 1), parameters),
            initial = initial, rules = rules,
            reactions = sbml_reaction_refs("R", reactants, products, law))
}

test_that("repeated reactants are merged into one reference whose stoichiometry is their sum", {
  # Reactants A, B, A: A counts 1 + 2, B stays where it was.
  env <- converted(one_reaction(c(sbml_ref("A", 1), sbml_ref("B", 1), sbml_ref("A", 2)), sbml_ref("A", 4)))
  expect_equal(rates_at(env)[c("A", "B")], c(A = -3 + 4, B = -1))

  # A stoichiometry left unset makes the sum NaN.
  env <- converted(one_reaction(c(sbml_ref("A", 1), "<speciesReference species=\"A\" constant=\"true\"/>")))
  expect_true(is.nan(rates_at(env)[["A"]]))
})

test_that("a merged group with a variable stoichiometry becomes an assignment rule of the sum", {
  # s1 follows time; dA/dt = -(s1 + 2), so A(t) = 10 - t^2 / 2 - 2 t.
  env <- converted(one_reaction(c(sbml_ref("A", 1, id = "s1"), sbml_ref("A", 2)),
                                rules = sbml_assignment_rule("s1", quote(time))))
  expect_true("   velkor_R_A_reactants = s1 + 2" %in% env$lines)
  out <- solved(env, c(0, 1, 2))
  expect_equal(out$A, 10 - c(0, 1, 2)^2 / 2 - 2 * c(0, 1, 2), tolerance = 1e-8)

  # Only an initial assignment sets s1: the sum is a constant parameter s1 = 3 plus 2.
  env <- converted(one_reaction(c(sbml_ref("A", 1, id = "s1"), sbml_ref("A", 2)),
                                initial = sbml_initial_assignment("s1", quote(3))))
  expect_equal(rates_at(env)[["A"]], -5)
})

test_that("a species-reference identifier that formulas name becomes a parameter", {
  # y = 10 * sr reads the reference's stoichiometry, and A loses sr per unit of rate.
  env <- converted(one_reaction(sbml_ref("A", 2, id = "sr"), rules = sbml_assignment_rule("y", quote(10 * sr)),
                                parameters = sbml_parameter("y", constant = FALSE)))
  expect_equal(rates_at(env)[c("A", "y")], c(A = -2, y = 20))
  expect_equal(env$parameters[["sr"]], 2)

  # With an initial assignment sr = n the stoichiometry follows it.
  env <- converted(one_reaction(sbml_ref("A", 2, id = "sr"), rules = sbml_assignment_rule("y", quote(sr)),
                                initial = sbml_initial_assignment("sr", quote(n)),
                                parameters = c(sbml_parameter("y", constant = FALSE), sbml_parameter("n", 3))))
  expect_equal(rates_at(env)[c("A", "y")], c(A = -3, y = 3))
})

# The three models below fail to convert ("Conversion failed.") or give a wrong rate on
# libSBML 5.19.7 without the corrections made around "replaceReactions".
test_that("stoichiometries set by rules and initial assignments survive reaction replacement", {
  times <- c(0, 1, 2)
  # Rate rule with an initial assignment: sr = 2 + t, A(t) = 10 - 2 t - t^2 / 2.
  env <- converted(one_reaction(sbml_ref("A", 5, id = "sr"), rules = sbml_rate_rule("sr", quote(1)),
                                initial = sbml_initial_assignment("sr", quote(2 * k))))
  out <- solved(env, times)
  expect_equal(out$sr, 2 + times, tolerance = 1e-8)
  expect_equal(out$A, 10 - 2 * times - times^2 / 2, tolerance = 1e-8)

  # Assignment rule: sr = t + 1, A(t) = 10 - t^2 / 2 - t, and sr is an output.
  env <- converted(one_reaction(sbml_ref("A", 5, id = "sr"), sbml_ref("B", 1),
                                rules = sbml_assignment_rule("sr", quote(time + k))))
  out <- solved(env, times)
  expect_equal(out$A, 10 - times^2 / 2 - times, tolerance = 1e-8)
  expect_equal(out$B, 10 + times, tolerance = 1e-8)
  expect_equal(out$sr, times + 1, tolerance = 1e-8)

  # Initial assignment only: the stoichiometry is its value, 3.
  env <- converted(one_reaction(sbml_ref("A", 5, id = "sr"), initial = sbml_initial_assignment("sr", quote(3 * k))))
  expect_equal(rates_at(env)[["A"]], -3)

  # The same through a function whose arguments are passed crosswise: f(b, a) = b - a = 3.
  path <- sbml_file(species = sbml_species("A", 10, substance_units = TRUE),
                    parameters = c(sbml_parameter("a", 2), sbml_parameter("b", 5)),
                    functions = sbml_function("f", c("a", "b"), quote(a - b)),
                    initial = sbml_initial_assignment("sr", quote(f(b, a))),
                    reactions = sbml_reaction_refs("R", sbml_ref("A", 1, id = "sr"), law = quote(1)))
  expect_equal(rates_at(converted(path))[["A"]], -3)
})

test_that("a Level 2 reference with an identifier keeps its stoichiometryMath", {
  # libSBML's replacement reads 1 instead of the stoichiometryMath 2 * k of such a reference.
  path <- tempfile(fileext = ".xml")
  writeLines(c('<?xml version="1.0" encoding="UTF-8"?>',
               '<sbml xmlns="http://www.sbml.org/sbml/level2/version4" level="2" version="4"><model id="m">',
               '<listOfCompartments><compartment id="c" size="1"/></listOfCompartments>',
               '<listOfSpecies><species id="A" compartment="c" initialAmount="10" hasOnlySubstanceUnits="true"/></listOfSpecies>',
               '<listOfParameters><parameter id="k" value="1.5"/></listOfParameters>',
               '<listOfReactions><reaction id="R" reversible="false"><listOfReactants>',
               paste0('<speciesReference id="sr" species="A"><stoichiometryMath>', math(quote(2 * k)),
                      '</stoichiometryMath></speciesReference>'),
               '</listOfReactants><kineticLaw>', math(quote(k)), '</kineticLaw></reaction></listOfReactions>',
               '</model></sbml>'), path)
  expect_equal(rates_at(converted(path))[["A"]], -2 * 1.5 * 1.5)
})

test_that("a stoichiometry set by an assignment rule becomes the parameter that the rule sets", {
  path <- one_reaction(sbml_ref("A", 5, id = "sr"), sbml_ref("B", 1), rules = sbml_assignment_rule("sr", quote(time + k)))
  out <- tempfile(fileext = ".R")
  run <- run_conversion(path, out)
  expect_identical(run$error, NA_character_)
  expect_identical(readLines(out), c(
    r_file_header(compartments = 1, species = 2, parameters = 2, rules = 3),
    "## Compartments ",
    "c = 1",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         A = 10,",
    "         B = 10",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         k = 1",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Mass-Balances (ODEs)",
    "massBalances <- function(time, states, params){",
    "",
    "   ## Get States Names ",
    "   A = states[[\"A\"]]",
    "   B = states[[\"B\"]]",
    "",
    "   ## Get Parameter Names ",
    "   k = params[[\"k\"]]",
    "",
    "   ## Assignment Rules",
    "   sr = time + k",
    "",
    "   ## Mass Balances",
    "   dA_dt = -sr * k",
    "   dB_dt = 1 * k",
    "",
    "   ## Make a list of Mass Balances",
    "   MassBalances <- c(",
    "     dA_dt ,",
    "     dB_dt",
    "   )",
    "   return(list(MassBalances, c(sr = sr)))",
    "",
    "}",
    ""))
})
