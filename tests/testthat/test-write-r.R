# The R/deSolve writer: whole generated files for small models, the warnings, running the
# generated files in deSolve, and what happens when the file cannot be written.

# Species in three kinds of compartment (sized, zero-dimensional without size, of size 0),
# in amounts and concentrations, a constant one, a unit definition, and parameters that
# show the number format.
ode_model <- sbml_l3(
  '<listOfUnitDefinitions><unitDefinition id="mM"><listOfUnits>',
  '<unit kind="mole" exponent="1" scale="-3" multiplier="1"/><unit kind="litre" exponent="-1" scale="0" multiplier="1"/>',
  '</listOfUnits></unitDefinition></listOfUnitDefinitions>',
  '<listOfCompartments>',
  '<compartment id="cell" size="2" spatialDimensions="3" constant="true"/>',
  '<compartment id="point" spatialDimensions="0" constant="true"/>',
  '<compartment id="empty" size="0" spatialDimensions="3" constant="true"/>',
  '</listOfCompartments>',
  '<listOfSpecies>',
  '<species id="A" compartment="cell" initialAmount="10" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="N" compartment="cell" initialAmount="10" hasOnlySubstanceUnits="true" boundaryCondition="false" constant="false"/>',
  '<species id="B" compartment="cell" initialConcentration="3" hasOnlySubstanceUnits="true" boundaryCondition="false" constant="false"/>',
  '<species id="Z" compartment="empty" initialAmount="4" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="P" compartment="point" initialAmount="7" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="true"/>',
  '</listOfSpecies>',
  '<listOfParameters>',
  '<parameter id="k1" value="0.666666666666666666" constant="true"/>',
  '<parameter id="big" value="1000000" constant="true"/>',
  '<parameter id="tiny" value="1e-7" constant="true"/>',
  '</listOfParameters>',
  '<listOfReactions>',
  sbml_reaction("r1", "A", "N", "<apply><times/><ci>k1</ci><ci>A</ci><ci>cell</ci></apply>"),
  '</listOfReactions>')

# Every species follows an assignment rule and nothing has a rate rule: the state vector
# holds only the placeholder. The rules are listed out of dependency order.
rules_model <- sbml_l3(
  '<listOfCompartments><compartment id="c" size="1" spatialDimensions="3" constant="true"/></listOfCompartments>',
  '<listOfSpecies>',
  '<species id="S1" compartment="c" initialAmount="0" hasOnlySubstanceUnits="false" boundaryCondition="true" constant="false"/>',
  '<species id="S2" compartment="c" initialAmount="0" hasOnlySubstanceUnits="false" boundaryCondition="true" constant="false"/>',
  '</listOfSpecies>',
  '<listOfParameters>',
  '<parameter id="k" value="3" constant="true"/>',
  '<parameter id="y" constant="false"/>',
  '</listOfParameters>',
  '<listOfRules>',
  '<assignmentRule variable="S2">', mathml('<apply><plus/><ci>S1</ci><ci>y</ci></apply>'), '</assignmentRule>',
  '<assignmentRule variable="S1">', mathml('<apply><times/><ci>k</ci><cn>2</cn></apply>'), '</assignmentRule>',
  '<assignmentRule variable="y">', mathml('<apply><divide/><ci>k</ci><cn>4</cn></apply>'), '</assignmentRule>',
  '</listOfRules>')

# A compartment whose size changes by a rate rule: concentrations inside are diluted,
# except for an amount species and a species that the input drives by its own rate rule.
dilution_model <- sbml_l3(
  '<listOfCompartments><compartment id="V" size="1" spatialDimensions="3" constant="false"/></listOfCompartments>',
  '<listOfSpecies>',
  '<species id="C" compartment="V" initialConcentration="1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="D" compartment="V" initialConcentration="2" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="Am" compartment="V" initialAmount="3" hasOnlySubstanceUnits="true" boundaryCondition="false" constant="false"/>',
  '<species id="R" compartment="V" initialConcentration="4" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '</listOfSpecies>',
  '<listOfParameters>',
  '<parameter id="g" value="0.5" constant="true"/>',
  '<parameter id="kp" value="0.25" constant="true"/>',
  '<parameter id="q" value="1" constant="false"/>',
  '</listOfParameters>',
  '<listOfRules>',
  '<rateRule variable="V">', mathml('<ci>g</ci>'), '</rateRule>',
  '<rateRule variable="R">', mathml('<cn>1</cn>'), '</rateRule>',
  '<rateRule variable="q">', mathml('<apply><minus/><ci>q</ci></apply>'), '</rateRule>',
  '</listOfRules>',
  '<listOfReactions>',
  sbml_reaction("make", NULL, "C", "<ci>kp</ci>"),
  '</listOfReactions>')

# Two algebraic rules, each naming two undetermined species, for exactly two undetermined
# species (B and C; A has a reaction and K is constant): a DAE.
dae_model <- sbml_l3(
  '<listOfCompartments><compartment id="c" size="1" spatialDimensions="3" constant="true"/></listOfCompartments>',
  '<listOfSpecies>',
  '<species id="A" compartment="c" initialAmount="2" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="K" compartment="c" initialAmount="5" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="true"/>',
  '<species id="B" compartment="c" initialAmount="1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="C" compartment="c" initialAmount="1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '</listOfSpecies>',
  '<listOfParameters><parameter id="k" value="0.1" constant="true"/></listOfParameters>',
  '<listOfRules>',
  '<algebraicRule>', mathml('<apply><minus/><apply><plus/><ci>B</ci><ci>C</ci></apply><ci>A</ci></apply>'), '</algebraicRule>',
  '<algebraicRule>', mathml('<apply><minus/><ci>B</ci><apply><times/><ci>C</ci><ci>C</ci></apply></apply>'), '</algebraicRule>',
  '</listOfRules>',
  '<listOfReactions>',
  sbml_reaction("decay", "A", NULL, "<apply><times/><ci>k</ci><ci>A</ci></apply>"),
  '</listOfReactions>')

# A DAE whose compartment grows: the undetermined species D is diluted, so it keeps its
# rate line and leaves the algebraic rules to B; the second rule, not linear in the
# parameter z that it fixes, makes z a state of the DAE.
# A parameter follows an assignment rule.
dae_dilution_model <- sbml_l3(
  '<listOfCompartments>',
  '<compartment id="V" size="2" spatialDimensions="3" constant="false"/>',
  '<compartment id="c" size="1" spatialDimensions="3" constant="true"/>',
  '</listOfCompartments>',
  '<listOfSpecies>',
  '<species id="D" compartment="V" initialConcentration="1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="K" compartment="c" initialAmount="4" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="true"/>',
  '<species id="B" compartment="c" initialAmount="2" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '</listOfSpecies>',
  '<listOfParameters>',
  '<parameter id="g" value="0.5" constant="true"/>',
  '<parameter id="y" constant="false"/>',
  '<parameter id="z" value="2" constant="false"/>',
  '</listOfParameters>',
  '<listOfRules>',
  '<rateRule variable="V">', mathml('<ci>g</ci>'), '</rateRule>',
  '<assignmentRule variable="y">', mathml('<apply><times/><ci>g</ci><cn>2</cn></apply>'), '</assignmentRule>',
  '<algebraicRule>', mathml('<apply><minus/><apply><times/><ci>B</ci><ci>B</ci></apply><ci>K</ci></apply>'), '</algebraicRule>',
  '<algebraicRule>', mathml('<apply><minus/><apply><times/><ci>z</ci><ci>z</ci></apply><cn>4</cn></apply>'), '</algebraicRule>',
  '</listOfRules>')

# Identifiers that R reserves, renamed by the conversion, in a DAE whose compartment V
# follows an assignment rule in time: `in` is diluted by the growing V, `if` is not,
# because the input drives it by its own rate rule.
renamed_dae_model <- sbml_l3(
  '<listOfCompartments>',
  '<compartment id="V" size="1" spatialDimensions="3" constant="false"/>',
  '<compartment id="c" size="1" spatialDimensions="3" constant="true"/>',
  '</listOfCompartments>',
  '<listOfSpecies>',
  '<species id="if" compartment="V" initialConcentration="1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="in" compartment="V" initialConcentration="2" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="for" compartment="c" initialAmount="1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="while" compartment="c" initialAmount="1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '</listOfSpecies>',
  '<listOfParameters>',
  '<parameter id="function" value="0.5" constant="true"/>',
  '<parameter id="repeat" constant="false"/>',
  '</listOfParameters>',
  '<listOfRules>',
  '<assignmentRule variable="V">', mathml(paste0('<apply><plus/><cn>1</cn><apply><times/><ci>function</ci>',
    '<csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/time">t</csymbol></apply></apply>')),
  '</assignmentRule>',
  '<assignmentRule variable="repeat">', mathml('<apply><times/><cn>2</cn><ci>function</ci></apply>'), '</assignmentRule>',
  '<rateRule variable="if">', mathml('<cn>1</cn>'), '</rateRule>',
  '<algebraicRule>', mathml('<apply><minus/><apply><plus/><ci>for</ci><ci>while</ci></apply><cn>2</cn></apply>'), '</algebraicRule>',
  '<algebraicRule>', mathml('<apply><minus/><ci>for</ci><apply><times/><ci>while</ci><ci>while</ci></apply></apply>'), '</algebraicRule>',
  '</listOfRules>',
  '<listOfReactions>',
  sbml_reaction("make", NULL, "in", "<ci>function</ci>"),
  '</listOfReactions>')

# Compartments sized by assignment rules that hold at t = 0: the species inside them take
# those sizes, not the declared ones, when their amounts become concentrations. V3 reads
# a parameter that an assignment rule sets in turn.
sized_by_rules_model <- sbml_l3(
  '<listOfCompartments>',
  '<compartment id="V2" size="1" spatialDimensions="3" constant="false"/>',
  '<compartment id="V3" size="1" spatialDimensions="3" constant="false"/>',
  '</listOfCompartments>',
  '<listOfSpecies>',
  '<species id="X" compartment="V2" initialAmount="8" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="Y" compartment="V3" initialAmount="12" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '</listOfSpecies>',
  '<listOfParameters>',
  '<parameter id="k" value="2" constant="true"/>',
  '<parameter id="k2" value="100" constant="false"/>',
  '</listOfParameters>',
  '<listOfRules>',
  '<assignmentRule variable="V3">', mathml('<ci>k2</ci>'), '</assignmentRule>',
  '<assignmentRule variable="k2">', mathml('<apply><times/><cn>3</cn><ci>k</ci></apply>'), '</assignmentRule>',
  '<assignmentRule variable="V2">', mathml('<apply><times/><cn>2</cn><ci>k</ci></apply>'), '</assignmentRule>',
  '</listOfRules>')

# One algebraic rule for two undetermined species, a compartment whose rule reads a
# species, a compartment without size and parameters of NaN and infinite values.
warning_model <- sbml_l3(
  '<listOfCompartments>',
  '<compartment id="c" size="1" spatialDimensions="3" constant="true"/>',
  '<compartment id="nosize" constant="true"/>',
  '<compartment id="W" size="3" spatialDimensions="3" constant="false"/>',
  '</listOfCompartments>',
  '<listOfSpecies>',
  '<species id="B" compartment="c" initialAmount="1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="C" compartment="nosize" initialAmount="1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
  '<species id="Q" compartment="W" initialAmount="6" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="true"/>',
  '</listOfSpecies>',
  '<listOfParameters>',
  '<parameter id="p" value="NaN" constant="true"/>',
  '<parameter id="up" value="INF" constant="true"/>',
  '<parameter id="down" value="-INF" constant="true"/>',
  '</listOfParameters>',
  '<listOfRules>',
  '<assignmentRule variable="W">', mathml('<apply><times/><ci>B</ci><cn>2</cn></apply>'), '</assignmentRule>',
  '<algebraicRule>', mathml('<apply><minus/><apply><plus/><ci>B</ci><ci>C</ci></apply><cn>2</cn></apply>'), '</algebraicRule>',
  '</listOfRules>')

test_that("an ODE model is written as a derivative function, numbers with fifteen digits", {
  result <- convert_sbml_to_r(ode_model)
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    # the header up to "## Units Definitions", with one unit definition counted
    head(sub("unitDefinitions: 0", "unitDefinitions: 1", r_file_header(3, 5, 3, 2), fixed = TRUE), -1),
    "## mM: Kind=mole, : Exponent=1",
    "## mM: Kind=litre, : Exponent=-1",
    "",
    "## Compartments ",
    "cell = 2",
    "point = 1",
    "empty = 0",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         A = 5,",
    "         N = 10,",
    "         B = 6,",
    "         Z = 4,",
    "         P = 7",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         k1 = 0.666666666666667,",
    "         big = 1000000,",
    "         tiny = 1e-07",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Mass-Balances (ODEs)",
    "massBalances <- function(time, states, params){",
    "",
    "   ## Get States Names ",
    '   A = states[["A"]]',
    '   N = states[["N"]]',
    '   B = states[["B"]]',
    '   Z = states[["Z"]]',
    '   P = states[["P"]]',
    "",
    "   ## Get Parameter Names ",
    '   k1 = params[["k1"]]',
    '   big = params[["big"]]',
    '   tiny = params[["tiny"]]',
    "",
    "   ## Mass Balances",
    "   dA_dt = -1 * (k1 * A * cell / cell)",
    "   dN_dt = 1 * (k1 * A * cell)",
    "   dB_dt = 0  ## B has no rate rule and is held constant",
    "   dZ_dt = 0  ## Z has no rate rule and is held constant",
    "   dP_dt = 0  ## P has no rate rule and is held constant",
    "",
    "   ## Make a list of Mass Balances",
    "   MassBalances <- c(",
    "     dA_dt ,",
    "     dN_dt ,",
    "     dB_dt ,",
    "     dZ_dt ,",
    "     dP_dt",
    "   )",
    "   return(list(MassBalances))",
    "",
    "}",
    "")))
})

test_that("a model without any state gets the placeholder, and assignment rules are outputs", {
  result <- convert_sbml_to_r(rules_model)
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    r_file_header(1, 2, 2, 3),
    "## Compartments ",
    "c = 1",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         velkor_placeholder = 0   ## placeholder state, not in the SBML model, integrated",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         k = 3",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Mass-Balances (ODEs)",
    "massBalances <- function(time, states, params){",
    "",
    "   ## Get States Names ",
    '   velkor_placeholder = states[["velkor_placeholder"]]',
    "",
    "   ## Get Parameter Names ",
    '   k = params[["k"]]',
    "",
    "   ## Assignment Rules",
    "   y = k / 4",
    "   S1 = k * 2",
    "   S2 = S1 + y",
    "",
    "   ## Mass Balances",
    "   dvelkor_placeholder_dt = 0  ## placeholder state, not in the SBML model",
    "",
    "   ## Make a list of Mass Balances",
    "   MassBalances <- c(",
    "     dvelkor_placeholder_dt",
    "   )",
    "   return(list(MassBalances, c(y = y, S1 = S1, S2 = S2)))",
    "",
    "}",
    "")))
})

test_that("a compartment with a rate rule is a state and dilutes the concentrations inside it", {
  result <- convert_sbml_to_r(dilution_model)
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    r_file_header(1, 4, 3, 4),
    "## Compartments ",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         C = 1,",
    "         D = 2,",
    "         Am = 3,",
    "         R = 4,",
    "         V = 1,   ## compartment volume, integrated",
    "         q = 1   ## parameter, integrated",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         g = 0.5,",
    "         kp = 0.25",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Mass-Balances (ODEs)",
    "massBalances <- function(time, states, params){",
    "",
    "   ## Get States Names ",
    '   C = states[["C"]]',
    '   D = states[["D"]]',
    '   Am = states[["Am"]]',
    '   R = states[["R"]]',
    '   V = states[["V"]]',
    '   q = states[["q"]]',
    "",
    "   ## Get Parameter Names ",
    '   g = params[["g"]]',
    '   kp = params[["kp"]]',
    "",
    "   ## Mass Balances",
    "   dC_dt = (1 * (kp / V)) - C * (g) / V  ## includes dilution by the changing volume",
    "   dD_dt = -D * (g) / V  ## includes dilution by the changing volume",
    "   dAm_dt = 0  ## Am has no rate rule and is held constant",
    "   dR_dt = 1",
    "   dV_dt = g  ## compartment volume",
    "   dq_dt = -q  ## parameter",
    "",
    "   ## Make a list of Mass Balances",
    "   MassBalances <- c(",
    "     dC_dt ,",
    "     dD_dt ,",
    "     dAm_dt ,",
    "     dR_dt ,",
    "     dV_dt ,",
    "     dq_dt",
    "   )",
    "   return(list(MassBalances))",
    "",
    "}",
    "")))
})

test_that("algebraic rules as many as the undetermined species give the residual form", {
  result <- convert_sbml_to_r(dae_model)
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    r_file_header(1, 4, 1, 3),
    "## Compartments ",
    "c = 1",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         A = 2,",
    "         K = 5,",
    "         B = 1,",
    "         C = 1",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         k = 0.1",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Consistent initial derivatives for daspk.  The components for",
    "## states fixed by an algebraic rule are not read.",
    "InitialDerivatives <- with(as.list(c(InitialAmounts, parameters)), {",
    "   time = 0",
    "   c(",
    "         A = -1 * (k * A / c),",
    "         K = 0,",
    "         B = 0,",
    "         C = 0",
    "   )})",
    "",
    "## Solve with:",
    "##   solution <- daspk(y = InitialAmounts, dy = InitialDerivatives,",
    "##                     times = seq(0, 10, by = 0.1),",
    "##                     res = massBalances, parms = parameters)",
    "",
    "## Mass-Balances (ODEs)",
    "## This model carries algebraic rules, so it is a DAE: massBalances is",
    "## a residual function for daspk, not a derivative function for ode.",
    "massBalances <- function(time, states, derivs, params){",
    "",
    "   ## Get States Names ",
    '   A = states[["A"]]',
    '   K = states[["K"]]',
    '   B = states[["B"]]',
    '   C = states[["C"]]',
    "",
    "   ## Get Parameter Names ",
    '   k = params[["k"]]',
    "",
    "   ## Residuals: 0 = d<state>/dt - f() for an integrated state,",
    "   ##            0 = g()               for one fixed by an algebraic rule",
    '   res_A = derivs[["A"]] - (-1 * (k * A / c))',
    '   res_K = derivs[["K"]]  ## K is constant',
    "   res_B = B + C - A  ## algebraic rule fixing B",
    "   res_C = B - C * C  ## algebraic rule fixing C",
    "",
    "   ## Make a list of Residuals",
    "   Residuals <- c(",
    "     res_A ,",
    "     res_K ,",
    "     res_B ,",
    "     res_C",
    "   )",
    "   return(list(Residuals))",
    "",
    "",
    "}",
    "")))
})

test_that("in the residual form a diluted species keeps its rate and a rule for a parameter makes it a state", {
  result <- convert_sbml_to_r(dae_dilution_model)
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    r_file_header(2, 3, 3, 4),
    "## Compartments ",
    "c = 1",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         D = 1,",
    "         K = 4,",
    "         B = 2,",
    "         V = 2,   ## compartment volume, integrated",
    "         z = 2   ## parameter fixed by an algebraic rule",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         g = 0.5",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Consistent initial derivatives for daspk.  The components for",
    "## states fixed by an algebraic rule are not read.",
    "InitialDerivatives <- with(as.list(c(InitialAmounts, parameters)), {",
    "   time = 0",
    "   y = g * 2",
    "   c(",
    "         D = -D * (g) / V,",
    "         K = 0,",
    "         B = 0,",
    "         V = g,",
    "         z = 0",
    "   )})",
    "",
    "## Solve with:",
    "##   solution <- daspk(y = InitialAmounts, dy = InitialDerivatives,",
    "##                     times = seq(0, 10, by = 0.1),",
    "##                     res = massBalances, parms = parameters)",
    "",
    "## Mass-Balances (ODEs)",
    "## This model carries algebraic rules, so it is a DAE: massBalances is",
    "## a residual function for daspk, not a derivative function for ode.",
    "massBalances <- function(time, states, derivs, params){",
    "",
    "   ## Get States Names ",
    '   D = states[["D"]]',
    '   K = states[["K"]]',
    '   B = states[["B"]]',
    '   V = states[["V"]]',
    '   z = states[["z"]]',
    "",
    "   ## Get Parameter Names ",
    '   g = params[["g"]]',
    "",
    "   ## Assignment Rules",
    "   y = g * 2",
    "",
    "   ## Residuals: 0 = d<state>/dt - f() for an integrated state,",
    "   ##            0 = g()               for one fixed by an algebraic rule",
    '   res_D = derivs[["D"]] - (-D * (g) / V)',
    '   res_K = derivs[["K"]]  ## K is constant',
    "   res_B = B * B - K  ## algebraic rule fixing B",
    '   res_V = derivs[["V"]] - (g)',
    "   res_z = z * z - 4  ## algebraic rule fixing z",
    "",
    "   ## Make a list of Residuals",
    "   Residuals <- c(",
    "     res_D ,",
    "     res_K ,",
    "     res_B ,",
    "     res_V ,",
    "     res_z",
    "   )",
    "   return(list(Residuals, c(y = y)))",
    "",
    "",
    "}",
    "")))
})

test_that("each algebraic rule of a DAE takes a state of its own: a parameter it fixes, never a diluted species", {
  # p * p - S fixes the parameter p while S decays: p follows the square root of S.
  path <- sbml_file(
    species = sbml_species("S", amount = 4, substance_units = TRUE),
    parameters = c(sbml_parameter("k", 0.1), sbml_parameter("p", 2, constant = FALSE)),
    rules = sbml_algebraic_rule(quote(p * p - S)),
    reactions = sbml_reaction_refs("decay", reactants = sbml_ref("S"), law = quote(k * S)))
  env <- converted(path)
  expect_equal(env$warnings, character())
  expect_equal(env$InitialAmounts, c(S = 4, p = 2))
  expect_equal(env$parameters, c(k = 0.1))
  times <- c(0, 1, 5)
  solution <- deSolve::daspk(y = env$InitialAmounts, dy = env$InitialDerivatives, times = times,
                             res = env$massBalances, parms = env$parameters, rtol = 1e-10, atol = 1e-12)
  expect_equal(unname(solution[, "p"]), 2 * exp(-0.1 * times / 2), tolerance = 1e-6)

  # In a growing compartment D is diluted and keeps its rate: a rule that only D could take
  # is not enforced, with the warning, while a rule for B beside D makes a DAE.
  diluted <- function(species, rule) sbml_file(
    compartments = c(sbml_compartment("V", size = 1, constant = FALSE), sbml_compartment("c")),
    species = c(sbml_species("D", concentration = 1, compartment = "V"), species),
    parameters = sbml_parameter("g", 0.5),
    rules = c(sbml_rate_rule("V", quote(g)), sbml_algebraic_rule(rule)))
  alone <- converted(diluted(character(), quote(D * D - 1)))
  expect_match(alone$warnings, "^The algebraic rules in this model do not determine exactly the undetermined variables")
  expect_true("   ## Algebraic rule, NOT enforced here: 0 = D * D - 1" %in% alone$lines)
  beside <- converted(diluted(sbml_species("B", amount = 2), quote(B * B - 9)))
  expect_equal(beside$warnings, character())
  expect_true("   res_B = B * B - 9  ## algebraic rule fixing B" %in% beside$lines)
})

test_that("renamed identifiers keep their source names in the vectors and are bound back for daspk", {
  result <- convert_sbml_to_r(renamed_dae_model)
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    r_file_header(2, 4, 2, 6),
    "## Compartments ",
    "c = 1",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         `if` = 1,",
    "         `in` = 2,",
    "         `for` = 1,",
    "         `while` = 1",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         `function` = 0.5",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Consistent initial derivatives for daspk.  The components for",
    "## states fixed by an algebraic rule are not read.",
    "InitialDerivatives <- with(as.list(c(InitialAmounts, parameters)), {",
    "   if_ = `if`",
    "   in_ = `in`",
    "   for_ = `for`",
    "   while_ = `while`",
    "   function_ = `function`",
    "   time = 0",
    "   repeat_ = 2 * function_",
    "   V = 1 + function_ * time",
    "   c(",
    "         `if` = 1,",
    "         `in` = (1 * (function_ / V)) - in_ * (1 * function_) / V,",
    "         `for` = 0,",
    "         `while` = 0",
    "   )})",
    "",
    "## Solve with:",
    "##   solution <- daspk(y = InitialAmounts, dy = InitialDerivatives,",
    "##                     times = seq(0, 10, by = 0.1),",
    "##                     res = massBalances, parms = parameters)",
    "",
    "## Mass-Balances (ODEs)",
    "## This model carries algebraic rules, so it is a DAE: massBalances is",
    "## a residual function for daspk, not a derivative function for ode.",
    "massBalances <- function(time, states, derivs, params){",
    "",
    "   ## Get States Names ",
    '   if_ = states[["if"]]',
    '   in_ = states[["in"]]',
    '   for_ = states[["for"]]',
    '   while_ = states[["while"]]',
    "",
    "   ## Get Parameter Names ",
    '   function_ = params[["function"]]',
    "",
    "   ## Assignment Rules",
    "   repeat_ = 2 * function_",
    "   V = 1 + function_ * time",
    "",
    "   ## Residuals: 0 = d<state>/dt - f() for an integrated state,",
    "   ##            0 = g()               for one fixed by an algebraic rule",
    '   res_if_ = derivs[["if"]] - (1)',
    '   res_in_ = derivs[["in"]] - ((1 * (function_ / V)) - in_ * (1 * function_) / V)',
    "   res_for_ = for_ + while_ - 2  ## algebraic rule fixing for_",
    "   res_while_ = for_ - while_ * while_  ## algebraic rule fixing while_",
    "",
    "   ## Make a list of Residuals",
    "   Residuals <- c(",
    "     res_if_ ,",
    "     res_in_ ,",
    "     res_for_ ,",
    "     res_while_",
    "   )",
    "   return(list(Residuals, c(`repeat` = repeat_, V = V)))",
    "",
    "",
    "}",
    "")))
})

test_that("species in compartments sized by rules take the sizes those rules give at t = 0", {
  result <- convert_sbml_to_r(sized_by_rules_model)
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    r_file_header(2, 2, 2, 3),
    "## Compartments ",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         X = 2,",
    "         Y = 2",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         k = 2",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Mass-Balances (ODEs)",
    "massBalances <- function(time, states, params){",
    "",
    "   ## Get States Names ",
    '   X = states[["X"]]',
    '   Y = states[["Y"]]',
    "",
    "   ## Get Parameter Names ",
    '   k = params[["k"]]',
    "",
    "   ## Assignment Rules",
    "   V2 = 2 * k",
    "   k2 = 3 * k",
    "   V3 = k2",
    "",
    "   ## Mass Balances",
    "   dX_dt = 0  ## X has no rate rule and is held constant",
    "   dY_dt = 0  ## Y has no rate rule and is held constant",
    "",
    "   ## Make a list of Mass Balances",
    "   MassBalances <- c(",
    "     dX_dt ,",
    "     dY_dt",
    "   )",
    "   return(list(MassBalances, c(V2 = V2, k2 = k2, V3 = V3)))",
    "",
    "}",
    "")))
})

test_that("rules that do not form a DAE, undefined values and compartment rules are warned about in order", {
  result <- convert_sbml_to_r(warning_model)
  expect_identical(result$warnings, c(
    paste("The algebraic rules in this model do not determine exactly the undetermined variables,",
          "so no DAE was written for deSolve. They are written out as comments, and the species they",
          "constrain are left at a zero derivative, so the generated code runs but does not honour",
          "the constraint."),
    paste("Compartment(s) W follow an assignment rule, so deSolve receives the right volume but no",
          "dilution term for the species inside them. d[S]/dt is missing -[S]*(dV/dt)/V: the rule",
          "could not be differentiated (it reads a species, or uses piecewise, min, max, abs or",
          "another function velkor does not differentiate)."),
    paste("The assignment rule for compartment(s) W could not be evaluated at t = 0, so species",
          "initial values inside them were converted with the declared size instead."),
    paste("No value is defined for nosize, p, so deSolve receives NaN for it. If an algebraic rule",
          "determines it, velkor could not solve that rule for it: only a rule linear in a single",
          "undetermined variable is solved.")))
  expect_identical(result$text, as_file_text(c(
    r_file_header(3, 3, 3, 2),
    "## Compartments ",
    "c = 1",
    "nosize = NaN",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         B = 1,",
    "         C = 1,",
    "         Q = 2",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         p = NaN,",
    "         up = Inf,",
    "         down = -Inf",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Mass-Balances (ODEs)",
    "massBalances <- function(time, states, params){",
    "",
    "   ## Get States Names ",
    '   B = states[["B"]]',
    '   C = states[["C"]]',
    '   Q = states[["Q"]]',
    "",
    "   ## Get Parameter Names ",
    '   p = params[["p"]]',
    '   up = params[["up"]]',
    '   down = params[["down"]]',
    "",
    "   ## Assignment Rules",
    "   W = B * 2",
    "",
    "   ## Mass Balances",
    "   dB_dt = 0  ## B has no rate rule and is held constant",
    "   dC_dt = 0  ## C has no rate rule and is held constant",
    "   dQ_dt = 0  ## Q has no rate rule and is held constant",
    "   ## Algebraic rule, NOT enforced here: 0 = B + C - 2",
    "",
    "   ## Make a list of Mass Balances",
    "   MassBalances <- c(",
    "     dB_dt ,",
    "     dC_dt ,",
    "     dQ_dt",
    "   )",
    "   return(list(MassBalances, c(W = W)))",
    "",
    "}",
    "")))
})

test_that("a generated ODE file solves in deSolve's ode", {
  skip_unless_package("deSolve")
  model <- source_model(convert_sbml_to_r(ode_model)$path)
  times <- c(0, 0.5, 1, 2)
  solution <- deSolve::ode(y = model$InitialAmounts, times = times,
                           func = model$massBalances, parms = model$parameters)
  k <- 2 / 3
  # A is a concentration in a compartment of size 2 (amount 10); N an amount that A feeds.
  expect_equal(unname(solution[, "A"]), 5 * exp(-k * times), tolerance = 1e-5)
  expect_equal(unname(solution[, "N"]), 10 + 10 * (1 - exp(-k * times)), tolerance = 1e-5)
  expect_equal(unname(solution[, "B"]), rep(6, 4))
})

test_that("a generated DAE file solves in deSolve's daspk", {
  skip_unless_package("deSolve")
  model <- source_model(convert_sbml_to_r(dae_model)$path)
  times <- c(0, 1, 5, 10)
  solution <- deSolve::daspk(y = model$InitialAmounts, dy = model$InitialDerivatives, times = times,
                             res = model$massBalances, parms = model$parameters)
  a <- 2 * exp(-0.1 * times)
  c <- (sqrt(1 + 4 * a) - 1) / 2  # B + C = A and B = C^2
  expect_equal(unname(solution[, "A"]), a, tolerance = 1e-5)
  expect_equal(unname(solution[, "C"]), c, tolerance = 1e-5)
  expect_equal(unname(solution[, "B"]), c^2, tolerance = 1e-5)
  expect_equal(unname(solution[, "K"]), rep(5, 4))
})

test_that("a renamed DAE solves in daspk, diluting only the species without a rate rule of its own", {
  skip_unless_package("deSolve")
  model <- source_model(convert_sbml_to_r(renamed_dae_model)$path)
  times <- c(0, 1, 4)
  solution <- deSolve::daspk(y = model$InitialAmounts, dy = model$InitialDerivatives, times = times,
                             res = model$massBalances, parms = model$parameters)
  expect_equal(unname(solution[, "if"]), 1 + times, tolerance = 1e-5)
  # The amount of `in` grows by 0.5 per unit of time in a volume 1 + 0.5 t.
  expect_equal(unname(solution[, "in"]), (2 + 0.5 * times) / (1 + 0.5 * times), tolerance = 1e-5)
  expect_equal(unname(solution[, "while"]), rep(1, 3), tolerance = 1e-5)
  expect_equal(unname(solution[, "repeat"]), rep(1, 3))
})
