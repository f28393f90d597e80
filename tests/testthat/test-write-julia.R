# The Julia writer: whole generated files for small models (ODE and DAE forms), the
# warnings, and a conversion of every shared SBML case.

# Two algebraic rules for exactly two undetermined species (B and C; A has a reaction and
# K is constant): a DAE.
julia_dae_model <- listed_model(
  compartments = sbml_compartment("c", size = 1),
  species = c(sbml_species("A", amount = 2), sbml_species("K", amount = 5, constant = TRUE),
              sbml_species("B", amount = 1), sbml_species("C", amount = 1)),
  parameters = sbml_parameter("k", 0.1),
  rules = c(sbml_algebraic_rule(quote(B + C - A)), sbml_algebraic_rule(quote(B - C * C))),
  reactions = sbml_reaction_refs("decay", reactants = sbml_ref("A"), law = quote(k * A)))

# A DAE whose compartment V grows: the undetermined species D is diluted, keeps its own
# derivative and leaves the algebraic rules to B; the rule for the parameter z makes z an
# algebraic state.
julia_dae_dilution_model <- listed_model(
  compartments = c(sbml_compartment("V", size = 2, constant = FALSE), sbml_compartment("c", size = 1)),
  species = c(sbml_species("D", concentration = 1, compartment = "V"),
              sbml_species("K", amount = 4, constant = TRUE), sbml_species("B", amount = 2)),
  parameters = c(sbml_parameter("g", 0.5), sbml_parameter("z", 2, constant = FALSE)),
  rules = c(sbml_rate_rule("V", quote(g)), sbml_algebraic_rule(quote(B * B - K)),
            sbml_algebraic_rule(quote(z * z - 4))))

# The first lines of a Julia file, up to "using DifferentialEquations" and its empty line.
julia_header <- function(states, compartments, species, parameters, rules, dae = FALSE, observables = FALSE) {
  c("# Automatically generated Julia model file by velkor",
    "#",
    paste0("# Solve with:  using DifferentialEquations; sol = solve(prob", if (dae) ", Rodas5()", ")"),
    paste0("# Elements of u are, in order: ", paste(states, collapse = ", ")),
    "#",
    "# Model Summary",
    paste0("#        compartments: ", compartments),
    paste0("#             species: ", species),
    paste0("#          parameters: ", parameters),
    paste0("#               rules: ", rules),
    "#              events: 0",
    "",
    if (observables) c("# Assignment-rule variables at each saved time:",
                       "#   obs = [observables(sol.u[i], p, sol.t[i]) for i in eachindex(sol.t)]",
                       "#"),
    "using DifferentialEquations",
    "")
}

# The opening lines of massbalances! and observables: the names and the rules.
julia_prelude <- function(compartments, parameters, states, rules = character()) {
  numbered <- function(names, vector) sprintf("    %s = %s[%d]", names, vector, seq_along(names))
  c("    time = t", "",
    "    # Compartments", compartments, "",
    "    # Parameters", numbered(parameters, "p"), "",
    "    # States", numbered(states, "u"), "",
    if (length(rules)) c("    # Assignment rules", rules, ""))
}

test_that("an ODE model with one assignment rule: massbalances!, observables as a one-element tuple", {
  result <- convert_sbml_text(writer_ode_model, "Julia", tempfile(fileext = ".jl"))
  expect_identical(result$warnings, character())
  expect_true("Renamed end to end_: the name is reserved in Julia." %in% result$console)
  prelude <- julia_prelude("    cell = 2", c("k1", "amt", "end_"), c("A", "N", "K"),
                           "    y = ifelse(A > 1, k1, 0)")
  expect_identical(result$text, as_file_text(c(
    julia_header(c("A", "N", "K"), 1, 3, 4, 3, observables = TRUE),
    "function massbalances!(du, u, p, t)",
    "",
    prelude,
    "    # Mass balances",
    "    du[1] = -1 * (k1 * A * cell * amt / cell)  # A",
    "    du[2] = 1 * (k1 * A * cell * amt)  # N",
    "    du[3] = 0.0  # K has no rate rule and is held constant",
    "",
    "    return nothing",
    "end",
    "",
    "function observables(u, p, t)",
    "",
    prelude,
    "    return (y = y,)",
    "end",
    "",
    "u0 = Float64[5, 10, 1.5]",
    "p = Float64[0.666666666666667, 2, 1e-07]",
    "tspan = (0.0, 10.0)",
    "prob = ODEProblem(massbalances!, u0, tspan, p)")))
  expect_identical(convert_sbml_text(writer_ode_model, "julia")$text, result$text)
})

test_that("the placeholder state, no free parameters and two observables", {
  result <- convert_sbml_text(writer_rules_model, "Julia")
  expect_identical(result$warnings, character())
  prelude <- julia_prelude("    c = 1", character(), "velkor_placeholder",
                           c("    S1 = 3 + time", "    S2 = S1 * 2"))
  expect_identical(result$text, as_file_text(c(
    julia_header("velkor_placeholder", 1, 2, 0, 2, observables = TRUE),
    "function massbalances!(du, u, p, t)",
    "",
    prelude,
    "    # Mass balances",
    "    du[1] = 0  # velkor_placeholder (placeholder state, not in the SBML model)",
    "",
    "    return nothing",
    "end",
    "",
    "function observables(u, p, t)",
    "",
    prelude,
    "    return (S1 = S1, S2 = S2)",
    "end",
    "",
    "u0 = Float64[0]",
    "p = Float64[]",
    "tspan = (0.0, 10.0)",
    "prob = ODEProblem(massbalances!, u0, tspan, p)")))
})

test_that("factorial is written through gamma, which SpecialFunctions brings; negative numbers in parentheses", {
  result <- convert_sbml_text(writer_factorial_model, "Julia")
  expect_identical(result$warnings, character())
  header <- julia_header(c("S1", "S2"), 1, 0, 4, 2)
  expect_identical(result$text, as_file_text(c(
    head(header, -1), "using SpecialFunctions", "",
    "function massbalances!(du, u, p, t)",
    "",
    julia_prelude("    c = 1", c("p1", "p2"), c("S1", "S2")),
    "    # Mass balances",
    "    du[1] = -gamma(ceil(p1 * S1) + 1) / p2  # S1 (parameter)",
    "    du[2] = -(-2) * (-3.0)^2 * p1  # S2 (parameter)",
    "",
    "    return nothing",
    "end",
    "",
    "u0 = Float64[1, 0]",
    "p = Float64[4, 25]",
    "tspan = (0.0, 10.0)",
    "prob = ODEProblem(massbalances!, u0, tspan, p)")))
})

test_that("compartments and parameters with rate rules are states, and concentrations are diluted", {
  result <- convert_sbml_text(writer_dilution_model, "Julia")
  expect_identical(result$warnings, character())
  prelude <- julia_prelude(character(), c("g", "kp"), c("C", "D", "Am", "R", "V", "q"), "    W = 2 * g")
  expect_identical(result$text, as_file_text(c(
    julia_header(c("C", "D", "Am", "R", "V", "q"), 2, 4, 3, 5, observables = TRUE),
    "function massbalances!(du, u, p, t)",
    "",
    prelude,
    "    # Mass balances",
    "    du[1] = (1 * (kp / V)) - C * (g) / V  # C, with dilution",
    "    du[2] = -D * (g) / V  # D, with dilution",
    "    du[3] = 0.0  # Am has no rate rule and is held constant",
    "    du[4] = 1  # R",
    "    du[5] = g  # V (compartment volume)",
    "    du[6] = -q  # q (parameter)",
    "",
    "    return nothing",
    "end",
    "",
    "function observables(u, p, t)",
    "",
    prelude,
    "    return (W = W,)",
    "end",
    "",
    "u0 = Float64[1, 2, 3, 4, 1, 1]",
    "p = Float64[0.5, 0.25]",
    "tspan = (0.0, 10.0)",
    "prob = ODEProblem(massbalances!, u0, tspan, p)")))
})

test_that("algebraic rules as many as the undetermined species give a mass-matrix DAE", {
  result <- convert_sbml_text(julia_dae_model, "Julia")
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    julia_header(c("A", "K", "B", "C"), 1, 4, 1, 3, dae = TRUE),
    "function massbalances!(du, u, p, t)",
    "",
    julia_prelude("    c = 1", "k", c("A", "K", "B", "C")),
    "    # Mass balances",
    "    du[1] = -1 * (k * A / c)  # A",
    "    du[2] = 0.0  # K has no rate rule and is held constant",
    "    du[3] = B + C - A  # algebraic rule fixing B",
    "    du[4] = B - C * C  # algebraic rule fixing C",
    "",
    "    return nothing",
    "end",
    "",
    "u0 = Float64[2, 5, 1, 1]",
    "p = Float64[0.1]",
    "tspan = (0.0, 10.0)",
    "",
    "# Mass matrix: a zero row marks a state fixed by an algebraic rule,",
    "# so that row reads 0 = residual rather than du = f.",
    "M = zeros(4, 4)",
    "M[1, 1] = 1.0  # A",
    "M[2, 2] = 1.0  # K",
    "",
    "massbalances = ODEFunction(massbalances!; mass_matrix = M)",
    "prob = ODEProblem(massbalances, u0, tspan, p)")))
})

test_that("in a DAE a diluted undetermined species keeps its derivative and its one in the mass matrix", {
  result <- convert_sbml_text(julia_dae_dilution_model, "Julia")
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    julia_header(c("D", "K", "B", "V", "z"), 2, 3, 2, 3, dae = TRUE),
    "function massbalances!(du, u, p, t)",
    "",
    julia_prelude("    c = 1", "g", c("D", "K", "B", "V", "z")),
    "    # Mass balances",
    "    du[1] = -D * (g) / V  # D, with dilution",
    "    du[2] = 0.0  # K has no rate rule and is held constant",
    "    du[3] = B * B - K  # algebraic rule fixing B",
    "    du[4] = g  # V (compartment volume)",
    "    du[5] = z * z - 4  # algebraic rule fixing z",
    "",
    "    return nothing",
    "end",
    "",
    "u0 = Float64[1, 4, 2, 2, 2]",
    "p = Float64[0.5]",
    "tspan = (0.0, 10.0)",
    "",
    "# Mass matrix: a zero row marks a state fixed by an algebraic rule,",
    "# so that row reads 0 = residual rather than du = f.",
    "M = zeros(5, 5)",
    "M[1, 1] = 1.0  # D",
    "M[2, 2] = 1.0  # K",
    "M[4, 4] = 1.0  # V",
    "",
    "massbalances = ODEFunction(massbalances!; mass_matrix = M)",
    "prob = ODEProblem(massbalances, u0, tspan, p)")))
})

test_that("rules that do not form a DAE, undefined values and compartment rules are warned about in order", {
  result <- convert_sbml_text(writer_warning_model, "Julia")
  expect_identical(result$warnings, c(
    paste("The algebraic rules in this model do not determine exactly the undetermined variables,",
          "so no DAE was written for Julia. They are written out as comments, and the species they",
          "constrain are left at a zero derivative, so the generated code runs but does not honour",
          "the constraint."),
    paste("Compartment(s) W follow an assignment rule, so Julia receives the right volume but no",
          "dilution term for the species inside them. d[S]/dt is missing -[S]*(dV/dt)/V: the rule",
          "could not be differentiated (it reads a species, or uses piecewise, min, max, abs or",
          "another function velkor does not differentiate)."),
    paste("The assignment rule for compartment(s) W could not be evaluated at t = 0, so species",
          "initial values inside them were converted with the declared size instead."),
    paste("No value is defined for nosize, p_, so Julia receives NaN for it. If an algebraic rule",
          "determines it, velkor could not solve that rule for it: only a rule linear in a single",
          "undetermined variable is solved.")))
  prelude <- julia_prelude(c("    c = 1", "    nosize = NaN"), c("p_", "up", "down"), c("B", "C"), "    W = B * 2")
  expect_identical(result$text, as_file_text(c(
    julia_header(c("B", "C"), 3, 2, 3, 2, observables = TRUE),
    "function massbalances!(du, u, p, t)",
    "",
    prelude,
    "    # Mass balances",
    "    du[1] = 0.0  # B has no rate rule and is held constant",
    "    du[2] = 0.0  # C has no rate rule and is held constant",
    "    # Algebraic rule, NOT enforced here: 0 = B * B + C * C - 2",
    "",
    "    return nothing",
    "end",
    "",
    "function observables(u, p, t)",
    "",
    prelude,
    "    return (W = W,)",
    "end",
    "",
    "u0 = Float64[1, 1]",
    "p = Float64[NaN, Inf, -Inf]",
    "tspan = (0.0, 10.0)",
    "prob = ODEProblem(massbalances!, u0, tspan, p)")))
})

test_that("every shared SBML case converts to a Julia file", {
  expect_shared_cases_convert("Julia", ".jl")
})
