# The mrgsolve writer: whole generated files for small models, the warnings in their order,
# what happens when the file cannot be written, and the shared SBML cases.

# Reactions between species in amounts and concentrations, parameters that show the number
# format, and an assignment rule with a piecewise below its root that reads the time.
mrgsolve_ode_model <- function() sbml_file(
  compartments = c(sbml_compartment("c", size = 2), sbml_compartment("v", size = NULL)),
  species = c(sbml_species("A", amount = 10), sbml_species("B", amount = "INF", substance_units = TRUE),
              sbml_species("X", amount = "-INF", substance_units = TRUE, constant = TRUE),
              sbml_species("Y", amount = 3, compartment = "v", substance_units = TRUE)),
  parameters = c(sbml_parameter("k1", 0.123456789012345), sbml_parameter("kn", "NaN"),
                 sbml_parameter("y", constant = FALSE)),
  rules = sprintf('<assignmentRule variable="y">%s</assignmentRule>', mathml(sprintf(
    "<apply><times/><ci>k1</ci>%s</apply>",
    piecewise_ml(time_csymbol, sprintf("<apply><lt/>%s<cn>5</cn></apply>", time_csymbol), "<cn>0</cn>")))),
  reactions = sbml_reaction_refs("r1", sbml_ref("A"), sbml_ref("B"), law = quote(k1 * A * c)))

# A compartment growing by a rate rule dilutes the concentrations inside it, but not the
# amount Am nor R, which its own rate rule drives; a compartment whose rule reads a species,
# a parameter without value and an algebraic rule in two undetermined species.
mrgsolve_dilution_model <- function() sbml_file(
  compartments = c(sbml_compartment("V", constant = FALSE), sbml_compartment("c"),
                   sbml_compartment("W", size = 3, constant = FALSE)),
  species = c(sbml_species("C", concentration = 1, compartment = "V"),
              sbml_species("D", concentration = 2, compartment = "V"),
              sbml_species("Am", amount = 3, compartment = "V", substance_units = TRUE),
              sbml_species("R", concentration = 4, compartment = "V"),
              sbml_species("E", amount = 1), sbml_species("F", amount = 1)),
  parameters = c(sbml_parameter("g", 0.5), sbml_parameter("kp", 0.25), sbml_parameter("q", 1, constant = FALSE),
                 sbml_parameter("u")),
  rules = c(sbml_rate_rule("V", quote(g)), sbml_rate_rule("R", quote(time)),
            sbml_rate_rule("q", quote(-q * time)),
            sbml_assignment_rule("W", quote(2 * Am)), sbml_algebraic_rule(quote(E * F - time))),
  reactions = sbml_reaction_refs("make", products = sbml_ref("C"), law = quote(kp)))

# Identifiers that mrgsolve reserves: a C++ keyword, a math function, a name of mrgsolve
# and of the generated file.
mrgsolve_renamed_model <- function() sbml_file(
  compartments = sbml_compartment("default"),
  species = c(sbml_species("if", amount = 1, compartment = "default"),
              sbml_species("double", amount = 2, compartment = "default")),
  parameters = c(sbml_parameter("exp", 2), sbml_parameter("SOLVERTIME", 3, constant = FALSE)),
  rules = sbml_assignment_rule("SOLVERTIME", quote(exp * time)),
  reactions = sbml_reaction_refs("r", sbml_ref("if"), sbml_ref("double"), law = quote(exp * `if`)))

mrgsolve_header <- c("## Automatically generated mrgsolve model file by velkor", "", "$PROB", "")
velkor_ifelse_global <- c("$GLOBAL", "inline double velkor_ifelse(bool c, double a, double b) { return c ? a : b; }", "")

test_that("an ODE model gets its blocks in order, piecewise defined, time named per block, numbers with fifteen digits", {
  result <- convert_file_to(mrgsolve_ode_model(), "mrgsolve")
  expect_identical(result$error, NA_character_)
  expect_identical(result$warnings, paste0(
    "No value is defined for v, kn, so mrgsolve receives NaN for it. If an algebraic rule determines it, ",
    "velkor could not solve that rule for it: only a rule linear in a single undetermined variable is solved."))
  expect_identical(result$text, as_file_text(c(
    mrgsolve_header,
    velkor_ifelse_global,
    "$PARAM",
    "k1 = 0.123456789012345",
    "kn = NaN",
    "",
    "$CMT", "A", "B", "X", "Y",
    "",
    "$MAIN",
    "A_0 = 5;",
    "B_0 = INFINITY;",
    "X_0 = -INFINITY;",
    "Y_0 = 3;",
    "double c = 2;",
    "double v = NAN;",
    "",
    "$ODE",
    "double y = k1 * velkor_ifelse(SOLVERTIME < 5.0, SOLVERTIME, 0.0);",
    "dxdt_A = -1.0 * (k1 * A * c / c);",
    "dxdt_B = 1.0 * (k1 * A * c);",
    "dxdt_X = 0; // X has no rate rule and is held constant",
    "dxdt_Y = 0; // Y has no rate rule and is held constant",
    "",
    "$TABLE",
    "y = k1 * velkor_ifelse(TIME < 5.0, TIME, 0.0);",
    "",
    "$CAPTURE y")))
})

test_that("a model without states or free parameters gets the placeholder and no $PARAM block", {
  result <- convert_file_to(placeholder_model(), "mrgsolve")
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    mrgsolve_header,
    "",
    "$CMT", "velkor_placeholder",
    "",
    "$MAIN",
    "velkor_placeholder_0 = 0;",
    "double c = 1;",
    "",
    "$ODE",
    "double S1 = 2.0 * SOLVERTIME;",
    "double S2 = S1 + 1.0;",
    "dxdt_velkor_placeholder = 0.0; // placeholder state, not in the SBML model",
    "",
    "$TABLE",
    "S1 = 2.0 * TIME;",
    "S2 = S1 + 1.0;",
    "",
    "$CAPTURE S1 S2")))
})

test_that("factorial is written through tgamma, which C++ has; negative numbers in parentheses", {
  result <- convert_sbml_text(writer_factorial_model, "mrgsolve")
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    mrgsolve_header,
    "$PARAM", "p1 = 4", "p2 = 25",
    "",
    "$CMT", "S1", "S2",
    "",
    "$MAIN", "S1_0 = 1;", "S2_0 = 0;", "double c = 1;",
    "",
    "$ODE",
    "dxdt_S1 = -tgamma(ceil(p1 * S1) + 1.0) / p2; // parameter",
    "dxdt_S2 = -(-2.0) * pow(-3.0, 2.0) * p1; // parameter")))
})

test_that("dilution, non-species states and algebraic comments, with the warnings in order", {
  result <- convert_file_to(mrgsolve_dilution_model(), "mrgsolve")
  expect_identical(result$error, NA_character_)
  expect_identical(result$warnings, c(
    paste0("Compartment(s) W follow an assignment rule, so mrgsolve receives the right volume but no dilution ",
           "term for the species inside them. d[S]/dt is missing -[S]*(dV/dt)/V: the rule could not be ",
           "differentiated (it reads a species, or uses piecewise, min, max, abs or another function velkor ",
           "does not differentiate)."),
    paste0("The assignment rule for compartment(s) W could not be evaluated at t = 0, so species initial ",
           "values inside them were converted with the declared size instead."),
    paste0("No value is defined for u, so mrgsolve receives NaN for it. If an algebraic rule determines it, ",
           "velkor could not solve that rule for it: only a rule linear in a single undetermined variable is solved."),
    paste0("mrgsolve cannot enforce the 1 algebraic rule(s) in this model. They are written out as comments, ",
           "and the species they constrain are left at a zero derivative, so the generated code runs but does ",
           "not honour the constraint.")))
  expect_identical(result$text, as_file_text(c(
    mrgsolve_header,
    "$PARAM", "g = 0.5", "kp = 0.25", "u = NaN",
    "",
    "$CMT", "C", "D", "Am", "R", "E", "F", "V", "q",
    "",
    "$MAIN",
    "C_0 = 1;", "D_0 = 2;", "Am_0 = 3;", "R_0 = 4;", "E_0 = 1;", "F_0 = 1;", "V_0 = 1;", "q_0 = 1;",
    "double c = 1;",
    "",
    "$ODE",
    "double W = 2.0 * Am;",
    "dxdt_C = (1.0 * (kp / V)) - C * (g) / V; // includes dilution by the changing volume",
    "dxdt_D = -D * (g) / V; // includes dilution by the changing volume",
    "dxdt_Am = 0; // Am has no rate rule and is held constant",
    "dxdt_R = SOLVERTIME;",
    "dxdt_E = 0; // E has no rate rule and is held constant",
    "dxdt_F = 0; // F has no rate rule and is held constant",
    "dxdt_V = g; // compartment volume",
    "dxdt_q = -q * SOLVERTIME; // parameter",
    "// Algebraic rule, NOT enforced here: 0 = E * F - SOLVERTIME",
    "",
    "$TABLE",
    "W = 2.0 * Am;",
    "",
    "$CAPTURE W")))
})

test_that("identifiers reserved in mrgsolve are written renamed everywhere", {
  result <- convert_file_to(mrgsolve_renamed_model(), "mrgsolve")
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    mrgsolve_header,
    "$PARAM", "exp_ = 2",
    "",
    "$CMT", "if_", "double_",
    "",
    "$MAIN",
    "if__0 = 1;",
    "double__0 = 2;",
    "double default_ = 1;",
    "",
    "$ODE",
    "double SOLVERTIME_ = exp_ * SOLVERTIME;",
    "dxdt_if_ = -1.0 * (exp_ * if_ / default_);",
    "dxdt_double_ = 1.0 * (exp_ * if_ / default_);",
    "",
    "$TABLE",
    "SOLVERTIME_ = exp_ * TIME;",
    "",
    "$CAPTURE SOLVERTIME_")))
})

test_that("a piecewise at the root of a rate rule brings the $GLOBAL block", {
  path <- sbml_file(
    species = sbml_species("S", amount = 1),
    rules = sprintf('<rateRule variable="S">%s</rateRule>',
                    mathml(piecewise_ml("<cn>1</cn>", sprintf("<apply><gt/>%s<cn>2</cn></apply>", time_csymbol),
                                        "<cn>0</cn>"))))
  result <- convert_file_to(path, "mrgsolve")
  expect_identical(result$text, as_file_text(c(
    mrgsolve_header,
    velkor_ifelse_global,
    "",
    "$CMT", "S",
    "",
    "$MAIN", "S_0 = 1;", "double c = 1;",
    "",
    "$ODE",
    "dxdt_S = velkor_ifelse(SOLVERTIME > 2.0, 1.0, 0.0);")))
})

test_that("an output file that cannot be written ends the conversion after the warnings and leaves no file", {
  output <- file.path(tempfile("missing-dir"), "model.cpp")
  result <- convert_file_to(mrgsolve_dilution_model(), "mrgsolve", output)
  expect_length(result$warnings, 4)
  expect_identical(result$error, paste0("Cannot write the model file '", output,
                                        "': No such file or directory. Nothing was written."))
  expect_null(result$text)
})

test_that("every shared SBML case converts to a non-empty mrgsolve file", {
  expect_shared_cases_convert("mrgsolve", ".cpp")
})
