# Conversion factors, reactions named in formulas, NaN initial assignments and linear
# algebraic rules, seen through the converted R/deSolve model.

test_that("conversion factors scale the species' reaction terms, the species' own first", {
  path <- sbml_file(
    species = c(sbml_species("A", 10, substance_units = TRUE, factor = "fa"),
                sbml_species("B", 0, substance_units = TRUE),
                sbml_species("X", 5, substance_units = TRUE, boundary = TRUE)),
    parameters = c(sbml_parameter("k", 1), sbml_parameter("fa", 2), sbml_parameter("fm", 3)),
    reactions = sbml_reaction_refs("R", c(sbml_ref("A"), sbml_ref("X")), sbml_ref("B"), quote(k)),
    factor = "fm")
  # A by its own factor, B by the model's; the boundary species is not scaled.
  expect_equal(rates_at(converted(path))[c("A", "B", "X")], c(A = -2, B = 3, X = 0))
})

test_that("a reaction that a formula names becomes a parameter set to its rate", {
  # The local k (0.5) stands in the copied rate, not the global k (100).
  path <- sbml_file(
    species = sbml_species("A", 4, substance_units = TRUE),
    parameters = c(sbml_parameter("k", 100), sbml_parameter("y", constant = FALSE)),
    rules = sbml_assignment_rule("y", quote(2 * R)),
    reactions = sbml_reaction_refs("R", sbml_ref("A"), law = quote(k * A), local = c(k = 0.5)))
  env <- converted(path)
  expect_equal(rates_at(env)[c("A", "R", "y")], c(A = -2, R = 2, y = 4))
})

test_that("constant initial assignments that evaluate to NaN give their target NaN", {
  # Targets of each kind: parameter, species in amounts, species in concentrations, a
  # compartment of size 1 (which the replacement needs adjusted) and a species reference.
  path <- sbml_file(
    compartments = c(sbml_compartment("c"), sbml_compartment("v")),
    species = c(sbml_species("S", 1, substance_units = TRUE), sbml_species("T", amount = 1),
                sbml_species("U", 1, substance_units = TRUE)),
    parameters = c(sbml_parameter("p", 1), sbml_parameter("inf", 1), sbml_parameter("q", 1),
                   sbml_parameter("k", 2)),
    initial = c(sbml_initial_assignment("p", quote(0 / 0)), sbml_initial_assignment("S", quote(0 / 0)),
                sbml_initial_assignment("T", quote(0 / 0)), sbml_initial_assignment("v", quote(0 / 0)),
                sbml_initial_assignment("sr", quote(0 / 0)), sbml_initial_assignment("inf", quote(1 / 0)),
                sbml_initial_assignment("q", quote(k * 0))),
    reactions = c(sbml_reaction_refs("R", sbml_ref("S"), sbml_ref("T"), quote(k)),
                  sbml_reaction_refs("R2", sbml_ref("U", 1, id = "sr", constant = TRUE), law = quote(k))))
  env <- converted(path)
  expect_true(all(is.nan(c(env$parameters[["p"]], env$InitialAmounts[["S"]], env$InitialAmounts[["T"]],
                           env$v, rates_at(env)[["U"]]))))
  expect_equal(env$parameters[c("inf", "q")], c(inf = Inf, q = 0))
  expect_true("##  initialAssignments: 0" %in% env$lines)

  # An initial assignment that reads a NaN target is not constant: libSBML's expansion
  # refuses it rather than reading the target's value from before the NaN.
  path <- sbml_file(
    species = sbml_species("S", 1, substance_units = TRUE),
    parameters = c(sbml_parameter("p", 1), sbml_parameter("q", 1)),
    initial = c(sbml_initial_assignment("p", quote(0 / 0)), sbml_initial_assignment("q", quote(p + 1))),
    reactions = sbml_reaction_refs("R", sbml_ref("S"), law = quote(q)))
  run <- run_conversion(path, tempfile())
  expect_identical(run$error, "Conversion failed.")
  expect_identical(tail(run$stderr, 1), "libSBML could not perform the conversion \"expandInitialAssignments\".")
})

test_that("a piecewise condition that is a number is true when it is not zero, at t = 0 as well", {
  # SBML Level 3 Version 2 allows numbers as conditions. piecewise(0, c, 1) is 0 exactly
  # when c is not zero: in initial assignments, in the rule that sizes V at t = 0 (S starts
  # at 4 / 2) and in a rule that an initial assignment reads; 0 / 0 in the branch taken
  # gives NaN. A function whose argument is the condition may be called with a boolean:
  # choose(false, ...) stays valid.
  numeric_piecewise <- function(value, condition, otherwise) {
    mathml(piecewise_ml(mathml_content(value), mathml_content(condition), mathml_content(otherwise)))
  }
  initial <- function(symbol, math) sprintf('<initialAssignment symbol="%s">%s</initialAssignment>', symbol, math)
  lambda <- sprintf("<lambda><bvar><ci>x</ci></bvar>%s</lambda>",
                    piecewise_ml(mathml_content(0), mathml_content(quote(x)), mathml_content(1)))
  chosen <- mathml("<apply><ci>choose</ci><false/></apply>")
  for (with_reaction in c(FALSE, TRUE)) {
    path <- sbml_file(
      version = 2,
      compartments = sbml_compartment("V", size = 1, constant = FALSE),
      species = sbml_species("S", amount = 4, compartment = "V"),
      parameters = c(sbml_parameter("p", 7), sbml_parameter("q", 7), sbml_parameter("z", 7),
                     sbml_parameter("r", 7), sbml_parameter("chosen", 7), sbml_parameter("n", 7),
                     sbml_parameter("k", 5), sbml_parameter("k0", 0)),
      functions = sprintf('<functionDefinition id="choose">%s</functionDefinition>', mathml(lambda)),
      initial = c(initial("p", numeric_piecewise(0, 5, 1)), initial("q", numeric_piecewise(0, quote(k), 1)),
                  initial("z", numeric_piecewise(0, quote(k0), 1)), sbml_initial_assignment("r", quote(V * 3)),
                  initial("chosen", chosen), initial("n", numeric_piecewise(quote(0 / 0), 5, 1))),
      rules = sprintf('<assignmentRule variable="V">%s</assignmentRule>', numeric_piecewise(2, -0.5, 1)),
      # Version 2 reactions have no fast attribute
      reactions = if (with_reaction) sub(' fast="false"', "", sbml_reaction_refs("R", sbml_ref("S"), law = quote(0)),
                                         fixed = TRUE))
    env <- converted(path)
    expect_equal(env$parameters[c("p", "q", "z", "r", "chosen", "k", "k0")],
                 c(p = 0, q = 0, z = 1, r = 6, chosen = 1, k = 5, k0 = 0), info = paste("reaction:", with_reaction))
    expect_equal(env$InitialAmounts, c(S = 2), info = paste("reaction:", with_reaction))
    expect_true(is.nan(env$parameters[["n"]]), info = paste("reaction:", with_reaction))
    expect_match(env$warnings, "^No value is defined for n, so deSolve receives NaN for it")
  }
})

test_that("an algebraic rule is solved exactly when it is linear in its one undetermined variable", {
  # x is undetermined; y is fixed to 2 by an assignment rule, z is undetermined too. A rule
  # that is solved makes x an assignment-rule output; one that fixes x alone but is not
  # linear in it makes x a state of the DAE, whose residual vanishes at the rule's root
  # ("dae" and that root); one that names x and z stays a comment.
  cases <- list(
    list(quote(x - 3), 3), list(quote(2 * x + y - 10), 4), list(quote(x / y - 1), 2),
    list(quote(-x + 5), 5), list(quote(x - x - 1), Inf),
    list(quote(y / x - 1), "dae", 2), list(quote(x * x - 4), "dae", 2), list(quote(x^1 - 3), "dae", 3),
    list(quote(sin(x)), "dae", 0), list(quote(x + z - 1), NA))
  for (case in cases) {
    path <- sbml_file(
      parameters = c(sbml_parameter("x", 1, constant = FALSE), sbml_parameter("y", constant = FALSE),
                     sbml_parameter("z", 1, constant = FALSE)),
      rules = c(sbml_assignment_rule("y", quote(2)), sbml_algebraic_rule(case[[1]])))
    env <- converted(path)
    label <- deparse(case[[1]])
    if (identical(case[[2]], "dae")) {
      expect_equal(env$warnings, character(), label = label)
      expect_equal(env$InitialAmounts, c(x = 1), label = label)
      residual <- function(x) env$massBalances(0, c(x = x), c(x = 0), env$parameters)[[1]][[1]]
      expect_equal(residual(case[[3]]), 0, label = label)
      expect_true(residual(1) != 0, label = label)
    } else if (is.na(case[[2]])) {
      expect_true(any(startsWith(env$lines, "   ## Algebraic rule, NOT enforced here: 0 = ")), label = label)
    } else {
      expect_equal(rates_at(env)[["x"]], case[[2]], label = label)
    }
  }
})

test_that("in a Level 1 model a rule that names no undetermined variable is solved for its parameter", {
  # Level 1 cannot mark a parameter as varying; libSBML reads k2 as constant.
  path <- tempfile(fileext = ".xml")
  writeLines(c('<?xml version="1.0" encoding="UTF-8"?>',
               '<sbml xmlns="http://www.sbml.org/sbml/level1" level="1" version="2"><model name="m">',
               '<listOfCompartments><compartment name="c" volume="1"/></listOfCompartments>',
               '<listOfSpecies><species name="S" compartment="c" initialAmount="4"/></listOfSpecies>',
               '<listOfParameters><parameter name="k1" value="3"/><parameter name="k2"/></listOfParameters>',
               '<listOfRules><algebraicRule formula="k2 - 0.2"/></listOfRules>',
               '<listOfReactions><reaction name="r"><listOfReactants><speciesReference species="S"/></listOfReactants>',
               '<kineticLaw formula="k2 * S"/></reaction></listOfReactions>',
               '</model></sbml>'), path)
  env <- converted(path)
  expect_equal(env$warnings, character())
  expect_equal(rates_at(env)[c("S", "k2")], c(S = -0.8, k2 = 0.2))
})

test_that("solving one algebraic rule can make another solvable", {
  # y - x names two undetermined variables until x - 2 has been solved for x.
  path <- sbml_file(
    parameters = c(sbml_parameter("x", 1, constant = FALSE), sbml_parameter("y", 1, constant = FALSE)),
    rules = c(sbml_algebraic_rule(quote(y - x)), sbml_algebraic_rule(quote(x - 2))))
  env <- converted(path)
  expect_equal(rates_at(env)[c("x", "y")], c(x = 2, y = 2))
  expect_false(any(grepl("Algebraic rule", env$lines)))
})
