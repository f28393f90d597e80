# The MATLAB writer: whole generated files for small models in the ODE and the DAE form,
# the warnings in their order, the function name taken from the output path, and the
# shared SBML cases.

# Reactions, a parameter with more digits than six, a compartment without size, and two
# assignment rules: both piecewise, one on the time,
# one on a "not equal".
matlab_ode_model <- function() sbml_file(
  compartments = c(sbml_compartment("c", size = 2), sbml_compartment("v", size = NULL)),
  species = c(sbml_species("A", amount = 10), sbml_species("B", amount = 0, substance_units = TRUE),
              sbml_species("X", amount = 1, compartment = "v", substance_units = TRUE, constant = TRUE)),
  parameters = c(sbml_parameter("k1", 0.123456789012345), sbml_parameter("y", constant = FALSE),
                 sbml_parameter("w", constant = FALSE)),
  rules = c(sprintf('<assignmentRule variable="y">%s</assignmentRule>', mathml(piecewise_ml(
              time_csymbol, sprintf("<apply><lt/>%s<cn>5</cn></apply>", time_csymbol), "<ci>k1</ci>"))),
            sprintf('<assignmentRule variable="w">%s</assignmentRule>',
                    mathml(piecewise_ml("<cn>1</cn>", "<apply><neq/><ci>A</ci><ci>B</ci></apply>", "<cn>0</cn>")))),
  reactions = sbml_reaction_refs("r1", sbml_ref("A"), sbml_ref("B"), law = quote(k1 * A * c)))

# Two algebraic rules for the two undetermined species B and C (A has a reaction, K is
# constant): a DAE.
matlab_dae_model <- function() sbml_file(
  species = c(sbml_species("A", amount = 2), sbml_species("K", amount = 5, constant = TRUE),
              sbml_species("B", amount = 1), sbml_species("C", amount = 1)),
  parameters = sbml_parameter("k", 0.1),
  rules = c(sbml_algebraic_rule(quote(B + C - A)), sbml_algebraic_rule(quote(B - C * C))),
  reactions = sbml_reaction_refs("decay", sbml_ref("A"), law = quote(k * A)))

# A DAE whose undetermined species D is diluted by the growing compartment V: D keeps its
# differential row and B takes the first algebraic rule; the second rule makes the
# parameter z, which it fixes, an algebraic state.
matlab_dae_dilution_model <- function() sbml_file(
  compartments = c(sbml_compartment("V", size = 2, constant = FALSE), sbml_compartment("c")),
  species = c(sbml_species("D", concentration = 1, compartment = "V"),
              sbml_species("K", amount = 4, constant = TRUE), sbml_species("B", amount = 2)),
  parameters = c(sbml_parameter("g", 0.5), sbml_parameter("z", 2, constant = FALSE)),
  rules = c(sbml_rate_rule("V", quote(g)), sbml_algebraic_rule(quote(B * B - K)),
            sbml_algebraic_rule(quote(z * z - 4))))

# One algebraic rule for two undetermined species, a compartment whose rule reads a species
# and a parameter without value.
matlab_warning_model <- function() sbml_file(
  compartments = c(sbml_compartment("c"), sbml_compartment("W", size = 3, constant = FALSE)),
  species = c(sbml_species("B", amount = 1), sbml_species("C", amount = 1)),
  parameters = sbml_parameter("p"),
  rules = c(sbml_assignment_rule("W", quote(B * 2)), sbml_algebraic_rule(quote(B * C - 2))))

# Identifiers that MATLAB reserves: words of the language, a math function and names of the
# generated function.
matlab_renamed_model <- function() sbml_file(
  compartments = sbml_compartment("end"),
  species = c(sbml_species("states", amount = 1, compartment = "end"),
              sbml_species("time", amount = 0, compartment = "end")),
  parameters = sbml_parameter("exp", 2),
  reactions = sbml_reaction_refs("r", sbml_ref("states"), sbml_ref("time"), law = quote(exp * states)))

# Converts to a MATLAB file at a path whose function name is toy.
convert_to_matlab <- function(input, format = "MATLAB") {
  dir <- tempfile("matlab")
  dir.create(dir)
  convert_file_to(input, format, file.path(dir, "toy.m"))
}

# The lines of the header and summary.
matlab_header <- function(columns, observables = character(), compartments, species, parameters, rules) {
  c("% Automatically generated MATLAB model file by velkor",
    "%",
    paste0("% Save as toy.m, then solve with:  [t, y", if (length(observables)) ", obs", "] = toy();"),
    paste0("% Columns of y are, in order: ", paste(columns, collapse = ", ")),
    if (length(observables)) {
      paste0("% Columns of obs, the assignment-rule variables, are: ", paste(observables, collapse = ", "))
    },
    "%",
    "% Model Summary",
    paste0("%        compartments: ", compartments),
    paste0("%             species: ", species),
    paste0("%          parameters: ", parameters),
    paste0("%               rules: ", rules),
    "%              events: 0",
    "",
    paste0("function [t, y", if (length(observables)) ", velkor_obs", "] = toy(tspan, y0)"),
    "",
    "    if nargin < 1 || isempty(tspan)",
    "        tspan = [0 10];",
    "    end",
    "")
}

# The initial amounts, from their comment to the empty line after them.
matlab_initial <- function(values) {
  c("    % Initial amounts", "    if nargin < 2 || isempty(y0)", "        y0 = [ ...", paste0("            ", values),
    "        ];", "    end", "")
}

# The call of the ODE solver, then the observables at each output time when there are any.
matlab_ode_call <- function(observables = 0) {
  c("    [t, y] = ode15s(@massBalances, tspan, y0);", "",
    if (observables > 0) c(
      "    % Assignment-rule variables at each output time",
      sprintf("    velkor_obs = zeros(numel(t), %d);", observables),
      "    for velkor_i = 1:numel(t)",
      "        velkor_obs(velkor_i, :) = observables(t(velkor_i), y(velkor_i, :).');",
      "    end",
      ""))
}

# The states by name and the assignment rules at the start of each nested function.
matlab_prelude <- function(states, rules = character()) {
  c("        % States", sprintf("        %s = states(%d);", states, seq_along(states)), "",
    if (length(rules)) c("        % Assignment rules", paste0("        ", rules), ""))
}

# The nested functions and the end of the main function: massBalances, then observables
# when the row of observables is given.
matlab_nested <- function(prelude, derivatives, row = NULL) {
  c("    function dydt = massBalances(time, states)", "", prelude, "        % Mass balances", derivatives, "",
    "    end",
    if (!is.null(row)) c("", "    function velkor_row = observables(time, states)", "", prelude,
                         paste0("        velkor_row = [", row, "];"), "    end"),
    "end")
}

test_that("an ODE model with assignment rules returns them as observables; piecewise brings velkor_ifelse", {
  result <- convert_to_matlab(matlab_ode_model())
  expect_identical(result$error, NA_character_)
  expect_identical(result$warnings, paste0(
    "No value is defined for v, so MATLAB receives NaN for it. If an algebraic rule determines it, ",
    "velkor could not solve that rule for it: only a rule linear in a single undetermined variable is solved."))
  expect_identical(result$text, as_file_text(c(
    matlab_header(c("A", "B", "X"), c("w", "y_"), compartments = 2, species = 3, parameters = 3, rules = 4),
    "    % Compartments", "    c = 2;", "    v = NaN;", "",
    "    % Parameters", "    k1 = 0.123456789012345;", "",
    matlab_initial(c("5; % A", "0; % B", "1; % X")),
    matlab_ode_call(observables = 2),
    matlab_nested(
      matlab_prelude(c("A", "B", "X"), c("w = velkor_ifelse(A ~= B, 1, 0);", "y_ = velkor_ifelse(time < 5, time, k1);")),
      c("        dydt = zeros(3, 1);",
        "        dydt(1) = -1 * (k1 * A * c / c); % A",
        "        dydt(2) = 1 * (k1 * A * c); % B",
        "        % dydt(3) stays 0: X has no rate rule and is held constant"),
      row = "w, y_"),
    "",
    "function v = velkor_ifelse(c, a, b)",
    "    if c",
    "        v = a;",
    "    else",
    "        v = b;",
    "    end",
    "end")))
})

test_that("a model without states has the single placeholder state", {
  result <- convert_to_matlab(placeholder_model())
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    matlab_header("velkor_placeholder", c("S1", "S2"), compartments = 1, species = 2, parameters = 0, rules = 2),
    "    % Compartments", "    c = 1;", "",
    "    % Parameters", "",
    matlab_initial("0; % velkor_placeholder (placeholder state, not in the SBML model)"),
    matlab_ode_call(observables = 2),
    matlab_nested(
      matlab_prelude("velkor_placeholder", c("S1 = 2 * time;", "S2 = S1 + 1;")),
      c("        dydt = zeros(1, 1);",
        "        dydt(1) = 0; % velkor_placeholder (placeholder state, not in the SBML model)"),
      row = "S1, S2"))))
})

# The lines of a DAE model's file from its mass matrix to the end.
matlab_dae_call <- function(mass) {
  c("    % Mass matrix: a zero row marks a state fixed by an algebraic",
    "    % rule, so that row reads 0 = residual rather than dy/dt = f.",
    mass,
    "    opts = odeset('Mass', M, 'MassSingular', 'yes');",
    "",
    "    [t, y] = ode15s(@massBalances, tspan, y0, opts);",
    "")
}

test_that("algebraic rules as many as the undetermined species give a singular mass matrix", {
  result <- convert_to_matlab(matlab_dae_model())
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    matlab_header(c("A", "K", "B", "C"), compartments = 1, species = 4, parameters = 1, rules = 3),
    "    % Compartments", "    c = 1;", "",
    "    % Parameters", "    k = 0.1;", "",
    matlab_initial(c("2; % A", "5; % K", "1; % B", "1; % C")),
    matlab_dae_call(c("    M = eye(4);", "    M(3, 3) = 0; % B", "    M(4, 4) = 0; % C")),
    matlab_nested(
      matlab_prelude(c("A", "K", "B", "C")),
      c("        dydt = zeros(4, 1);",
        "        dydt(1) = -1 * (k * A / c); % A",
        "        % dydt(2) stays 0: K has no rate rule and is held constant",
        "        dydt(3) = B + C - A; % algebraic rule fixing B",
        "        dydt(4) = B - C * C; % algebraic rule fixing C")))))
})

test_that("in the DAE form a diluted undetermined species keeps a differential row", {
  result <- convert_to_matlab(matlab_dae_dilution_model())
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    matlab_header(c("D", "K", "B", "V", "z"), compartments = 2, species = 3, parameters = 2, rules = 3),
    "    % Compartments", "    c = 1;", "",
    "    % Parameters", "    g = 0.5;", "",
    matlab_initial(c("1; % D", "4; % K", "2; % B", "2; % V (compartment volume)",
                     "2; % z (parameter fixed by an algebraic rule)")),
    # D's row keeps its 1: a 0 would make it read 0 = -D * (g) / V and force D to zero
    matlab_dae_call(c("    M = eye(5);", "    M(3, 3) = 0; % B", "    M(5, 5) = 0; % z")),
    matlab_nested(
      matlab_prelude(c("D", "K", "B", "V", "z")),
      c("        dydt = zeros(5, 1);",
        "        dydt(1) = -D * (g) / V; % D, with dilution",
        "        % dydt(2) stays 0: K has no rate rule and is held constant",
        "        dydt(3) = B * B - K; % algebraic rule fixing B",
        "        dydt(4) = g; % V (compartment volume)",
        "        dydt(5) = z * z - 4; % algebraic rule fixing z")))))
})

test_that("algebraic rules that do not match the undetermined species are comments, with the warnings in order", {
  result <- convert_to_matlab(matlab_warning_model())
  expect_identical(result$error, NA_character_)
  expect_identical(result$warnings, c(
    paste0("The algebraic rules in this model do not determine exactly the undetermined variables, so no DAE ",
           "was written for MATLAB. They are written out as comments, and the species they constrain are left ",
           "at a zero derivative, so the generated code runs but does not honour the constraint."),
    paste0("Compartment(s) W follow an assignment rule, so MATLAB receives the right volume but no dilution ",
           "term for the species inside them. d[S]/dt is missing -[S]*(dV/dt)/V: the rule could not be ",
           "differentiated (it reads a species, or uses piecewise, min, max, abs or another function velkor ",
           "does not differentiate)."),
    paste0("The assignment rule for compartment(s) W could not be evaluated at t = 0, so species initial ",
           "values inside them were converted with the declared size instead."),
    paste0("No value is defined for p, so MATLAB receives NaN for it. If an algebraic rule determines it, ",
           "velkor could not solve that rule for it: only a rule linear in a single undetermined variable is solved.")))
  expect_identical(result$text, as_file_text(c(
    matlab_header(c("B", "C"), "W", compartments = 2, species = 2, parameters = 1, rules = 2),
    "    % Compartments", "    c = 1;", "",
    "    % Parameters", "    p = NaN;", "",
    matlab_initial(c("1; % B", "1; % C")),
    matlab_ode_call(observables = 1),
    matlab_nested(
      matlab_prelude(c("B", "C"), "W = B * 2;"),
      c("        dydt = zeros(2, 1);",
        "        % dydt(1) stays 0: B has no rate rule and is held constant",
        "        % dydt(2) stays 0: C has no rate rule and is held constant",
        "        % Algebraic rule, NOT enforced here: 0 = B * C - 2"),
      row = "W"))))
})

test_that("identifiers reserved in MATLAB are written renamed, and 'matlab' writes the same file", {
  input <- matlab_renamed_model()
  result <- convert_to_matlab(input)
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    matlab_header(c("states_", "time_"), compartments = 1, species = 2, parameters = 1, rules = 2),
    "    % Compartments", "    end_ = 1;", "",
    "    % Parameters", "    exp_ = 2;", "",
    matlab_initial(c("1; % states_", "0; % time_")),
    matlab_ode_call(),
    matlab_nested(
      matlab_prelude(c("states_", "time_")),
      c("        dydt = zeros(2, 1);",
        "        dydt(1) = -1 * (exp_ * states_ / end_); % states_",
        "        dydt(2) = 1 * (exp_ * states_ / end_); % time_")))))
  lower <- convert_to_matlab(input, "matlab")
  expect_identical(lower[c("text", "warnings", "error")], result[c("text", "warnings", "error")])
  expect_identical(lower$console, sub("MATLAB.", "matlab.", result$console, fixed = TRUE))
})

test_that("the function is named after the output file", {
  dir <- tempfile("names")
  dir.create(dir)
  names <- c("toy.m" = "toy", "C:\\work\\two-comp.final.m" = "two_comp_final", "3cmt.m" = "sbml_3cmt",
             ".m" = "sbml__m", "no_extension" = "no_extension")
  input <- matlab_dae_model()
  for (file in names(names)) {
    result <- convert_file_to(input, "MATLAB", file.path(dir, file))
    lines <- strsplit(result$text, "\n", fixed = TRUE)[[1]]
    f <- names[[file]]
    expect_identical(lines[3], paste0("% Save as ", f, ".m, then solve with:  [t, y] = ", f, "();"), info = file)
    expect_identical(lines[13], paste0("function [t, y] = ", f, "(tspan, y0)"), info = file)
  }
})

test_that("every shared SBML case converts to a non-empty MATLAB file", {
  expect_shared_cases_convert("MATLAB", ".m")
})
