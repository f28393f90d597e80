# The ubiquity writer: whole generated system files for small models, the warnings and
# their order, and what happens to the output path.

# Converts an SBML text to a ubiquity system file (convert_sbml_text()).
convert_sbml_to_ubiquity <- function(sbml, format = "ubiquity", output = tempfile(fileext = ".txt")) {
  convert_sbml_text(sbml, format, output)
}

ubiquity_header <- c(
  "# Automatically generated ubiquity system file by velkor",
  "#",
  '# Build with:  cfg <- build_system(system_file = "<this file>")',
  "#")

ubiquity_summary <- function(compartments, species, parameters, rules, events = 0) {
  c("# Model Summary",
    paste0("#        compartments: ", compartments),
    paste0("#             species: ", species),
    paste0("#          parameters: ", parameters),
    paste0("#               rules: ", rules),
    paste0("#              events: ", events),
    "")
}

species_l3 <- function(id, compartment, amount = NULL, concentration = NULL, only_substance = TRUE,
                       constant = FALSE) {
  initial <- if (!is.null(amount)) sprintf('initialAmount="%s"', amount)
             else if (!is.null(concentration)) sprintf('initialConcentration="%s"', concentration) else ""
  sprintf('<species id="%s" compartment="%s" %s hasOnlySubstanceUnits="%s" boundaryCondition="false" constant="%s"/>',
          id, compartment, initial, tolower(only_substance), tolower(constant))
}

piecewise_ml <- function(...) {
  pieces <- list(...)
  otherwise <- pieces[["otherwise"]]
  pieces[["otherwise"]] <- NULL
  body <- vapply(seq_len(length(pieces) %/% 2) * 2 - 1, function(i) {
    sprintf("<piece>%s%s</piece>", pieces[[i]], pieces[[i + 1]])
  }, "")
  paste0("<piecewise>", paste(body, collapse = ""),
         if (!is.null(otherwise)) sprintf("<otherwise>%s</otherwise>", otherwise), "</piecewise>")
}
integer_ml <- function(value) sprintf('<cn type="integer">%s</cn>', value)

# A first-order decay written as two rate rules; a parameter with units.
decay_model <- sbml_l3(
  '<listOfUnitDefinitions><unitDefinition id="per_second"><listOfUnits>',
  '<unit kind="second" exponent="-1" scale="0" multiplier="1"/>',
  '</listOfUnits></unitDefinition></listOfUnitDefinitions>',
  '<listOfCompartments><compartment id="cell" size="1" spatialDimensions="3" constant="true"/></listOfCompartments>',
  '<listOfSpecies>', species_l3("S1", "cell", amount = 10), species_l3("S2", "cell", amount = 0), '</listOfSpecies>',
  '<listOfParameters><parameter id="k1" value="0.1" units="per_second" constant="true"/></listOfParameters>',
  '<listOfRules>',
  rate_rule_xml("S1", apply_ml("minus", apply_ml("times", ci("k1"), ci("S1")))),
  rate_rule_xml("S2", apply_ml("times", ci("k1"), ci("S1"))),
  '</listOfRules>')

# An assignment rule with a piecewise, read by the rate rule of S.
piecewise_model <- function(rate = apply_ml("minus", ci("v"))) {
  sbml_l3(
    '<listOfCompartments><compartment id="cell" size="1" spatialDimensions="3" constant="true"/></listOfCompartments>',
    '<listOfSpecies>', species_l3("S", "cell", amount = 10), '</listOfSpecies>',
    '<listOfParameters><parameter id="Vmax" value="2" constant="true"/>',
    '<parameter id="v" value="0" constant="false"/></listOfParameters>',
    '<listOfRules>',
    assignment_rule_xml("v", piecewise_ml(ci("Vmax"), apply_ml("gt", ci("S"), integer_ml(5)),
                                          otherwise = integer_ml(0))),
    rate_rule_xml("S", rate),
    '</listOfRules>')
}

test_that("a model of rate rules is written as parameters, initial conditions, equations and outputs", {
  result <- convert_sbml_to_ubiquity(decay_model)
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(1, 2, 1, 2),
    "# Compartment volumes",
    "<P> cell 1 -inf inf 1 yes System",
    "",
    "# Parameters",
    "<P> k1 0.1 -inf inf per_second yes System",
    "",
    "# Initial conditions",
    "<I> S1 = 10",
    "<I> S2 = 0",
    "",
    "# Mass balances",
    "<ODE:S1> (-(k1*S1))",
    "<ODE:S2> (k1*S1)",
    "",
    "# Outputs",
    "<O> S1_out = S1",
    "<O> S2_out = S2")))
})

test_that("both spellings of the format write the same file", {
  expect_identical(convert_sbml_to_ubiquity(decay_model, "Ubiquity")$text,
                   convert_sbml_to_ubiquity(decay_model, "ubiquity")$text)
})

test_that("a piecewise in an assignment rule is lifted into a variable defined by <IF> lines", {
  result <- convert_sbml_to_ubiquity(piecewise_model())
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(1, 1, 2, 2),
    "# Compartment volumes",
    "<P> cell 1 -inf inf 1 yes System",
    "",
    "# Parameters",
    "<P> Vmax 2 -inf inf 1 yes System",
    "",
    "# Initial conditions",
    "<I> S = 10",
    "",
    "# Assignment rules",
    "<Ad> velkor_pw1 = 0.0   # piecewise, defined by the <IF> lines below",
    "<IF:velkor_pw1:COND> (SIMINT_GT[S][5.0]); Vmax",
    "<IF:velkor_pw1:ELSE> 0.0",
    "<Ad> v = velkor_pw1",
    "",
    "# Mass balances",
    "<ODE:S> (-v)",
    "",
    "# Outputs",
    "<O> S_out = S",
    "<O> v_out = v")))
})

test_that("constructs without a ubiquity equivalent are listed in the header and warned about once", {
  delay_ml <- function(x, by) {
    sprintf('<apply><csymbol encoding="text" definitionURL="%s">delay</csymbol>%s%s</apply>',
            "http://www.sbml.org/sbml/symbols/delay", x, integer_ml(by))
  }
  delayed <- apply_ml("minus", apply_ml("times", ci("Vmax"), delay_ml(ci("S"), 2)),
                      apply_ml("times", apply_ml("factorial", integer_ml(3)), delay_ml(ci("v"), 1)))
  result <- convert_sbml_to_ubiquity(piecewise_model(delayed))
  expect_identical(result$warnings, paste(
    "ubiquity has no equivalent for: delay, factorial. They were written out unchanged and the system",
    "file will not build until they are replaced."))
  lines <- strsplit(result$text, "\n", fixed = TRUE)[[1]]
  expect_identical(lines[1:9], c(
    ubiquity_header,
    "# WARNING: this model uses constructs with no ubiquity equivalent,",
    "#          left below as plain calls: delay, factorial",
    "#          The file will not build until they are replaced by hand.",
    "#",
    "# Model Summary"))
  expect_identical(grep("^<ODE:", lines, value = TRUE),
                   "<ODE:S> ((Vmax*delay(S, 2.0))-(factorial(3.0)*delay(v, 1.0)))")
})

# A compartment sized by a rule with a piecewise: its size at t = 0 (2) converts the
# species' amount into a concentration, although the rule names a lifted variable by then.
sized_by_piecewise_model <- sbml_l3(
  '<listOfCompartments><compartment id="V" size="1" spatialDimensions="3" constant="false"/></listOfCompartments>',
  '<listOfSpecies>', species_l3("X", "V", amount = 8, only_substance = FALSE), '</listOfSpecies>',
  '<listOfParameters><parameter id="k" value="1" constant="true"/></listOfParameters>',
  '<listOfRules>',
  assignment_rule_xml("V", piecewise_ml(integer_ml(2), apply_ml("gt", ci("k"), integer_ml(0)),
                                        otherwise = integer_ml(4))),
  '</listOfRules>')

test_that("species initial values use compartment sizes that piecewise rules give at t = 0", {
  result <- convert_sbml_to_ubiquity(sized_by_piecewise_model)
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(1, 1, 1, 1),
    "# Compartment volumes",
    "",
    "# Parameters",
    "<P> k 1 -inf inf 1 yes System",
    "",
    "# Initial conditions",
    "<I> X = 4",
    "",
    "# Assignment rules",
    "<Ad> velkor_pw1 = 0.0   # piecewise, defined by the <IF> lines below",
    "<IF:velkor_pw1:COND> (SIMINT_GT[k][0.0]); 2.0",
    "<IF:velkor_pw1:ELSE> 4.0",
    "<Ad> V = velkor_pw1",
    "",
    "# Mass balances",
    "<ODE:X> 0   # no rate rule, held constant",
    "",
    "# Outputs",
    "<O> X_out = X",
    "<O> V_out = V")))
})

# Every species follows an assignment rule and nothing has a rate rule: the placeholder
# state alone is integrated. A compartment of undefined size and a parameter of NaN value.
rules_only_model <- sbml_l3(
  '<listOfCompartments><compartment id="c" size="1" spatialDimensions="3" constant="true"/>',
  '<compartment id="nosize" spatialDimensions="3" constant="true"/></listOfCompartments>',
  '<listOfSpecies>', species_l3("A", "c", amount = 0), species_l3("B", "c", amount = 0), '</listOfSpecies>',
  '<listOfParameters><parameter id="k" value="3" constant="true"/>',
  '<parameter id="p" value="NaN" constant="true"/>',
  '<parameter id="up" value="INF" constant="true"/></listOfParameters>',
  '<listOfRules>',
  assignment_rule_xml("A", apply_ml("times", ci("k"), time_ml)),
  assignment_rule_xml("B", apply_ml("plus", ci("A"), ci("up"))),
  '</listOfRules>')

test_that("a model without integrated species gets the placeholder state; undefined values are NaN", {
  result <- convert_sbml_to_ubiquity(rules_only_model)
  expect_identical(result$warnings, paste(
    "No value is defined for nosize, p, so ubiquity receives NaN for it. If an algebraic rule",
    "determines it, velkor could not solve that rule for it: only a rule linear in a single",
    "undetermined variable is solved."))
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(2, 2, 3, 2),
    "# Compartment volumes",
    "<P> c 1 -inf inf 1 yes System",
    "<P> nosize NaN -inf inf 1 yes System",
    "",
    "# Parameters",
    "<P> k 3 -inf inf 1 yes System",
    "<P> p NaN -inf inf 1 yes System",
    "<P> up Inf -inf inf 1 yes System",
    "",
    "# Initial conditions",
    "<I> velkor_placeholder = 0   # placeholder state, not in the SBML model, integrated",
    "",
    "# Assignment rules",
    "<Ad> A = (k*SIMINT_TIME)",
    "<Ad> B = (A+up)",
    "",
    "# Mass balances",
    "<ODE:velkor_placeholder> 0.0   # placeholder state, not in the SBML model",
    "",
    "# Outputs",
    "<O> velkor_placeholder_out = velkor_placeholder",
    "<O> A_out = A",
    "<O> B_out = B")))
})

# A compartment that grows by a rate rule dilutes the concentrations inside it, but not an
# amount species; a parameter with a rate rule is a state of its own. Nested piecewise
# expressions in a rate rule and in the algebraic rule, and one without otherwise-value.
dilution_model_u <- sbml_l3(
  '<listOfCompartments><compartment id="V" size="2" spatialDimensions="3" constant="false" units="litre"/>',
  '</listOfCompartments>',
  '<listOfSpecies>', species_l3("C", "V", concentration = 1, only_substance = FALSE),
  species_l3("Am", "V", amount = 3), species_l3("X", "V", amount = "-INF"), species_l3("Y", "V", amount = 1),
  '</listOfSpecies>',
  '<listOfParameters><parameter id="g" value="0.5" constant="true"/>',
  '<parameter id="q" value="1" constant="false"/></listOfParameters>',
  '<listOfRules>',
  rate_rule_xml("V", ci("g")),
  rate_rule_xml("q", piecewise_ml(piecewise_ml(integer_ml(1), apply_ml("lt", ci("q"), integer_ml(2)),
                                               otherwise = ci("g")),
                                  apply_ml("gt", time_ml, integer_ml(1)))),
  rate_rule_xml("Am", piecewise_ml(otherwise = apply_ml("minus", ci("Am")))),
  '<algebraicRule>', mathml(apply_ml("minus", ci("X"),
                                     piecewise_ml(ci("Y"), apply_ml("gt", ci("Y"), integer_ml(0)),
                                                  otherwise = integer_ml(0)))), '</algebraicRule>',
  '</listOfRules>')

test_that("dilution, rate states and piecewise variables outside assignment rules are written in their sections", {
  result <- convert_sbml_to_ubiquity(dilution_model_u)
  expect_identical(result$warnings, paste(
    "ubiquity cannot enforce the 1 algebraic rule(s) in this model. They are written out as",
    "comments, and the species they constrain are left at a zero derivative, so the generated code",
    "runs but does not honour the constraint."))
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(1, 4, 2, 4),
    "# Compartment volumes",
    "",
    "# Parameters",
    "<P> g 0.5 -inf inf 1 yes System",
    "",
    "# Initial conditions",
    "<I> C = 1",
    "<I> Am = 3",
    "<I> X = -(1.0/0.0)",
    "<I> Y = 1",
    "<I> V = 2   # compartment volume, integrated",
    "<I> q = 1   # parameter, integrated",
    "",
    "# piecewise expressions in the mass balances",
    "<Ad> velkor_pw1 = 0.0   # piecewise, defined by the <IF> lines below",
    "<IF:velkor_pw1:COND> (SIMINT_LT[q][2.0]); 1.0",
    "<IF:velkor_pw1:ELSE> g",
    "<Ad> velkor_pw2 = 0.0   # piecewise, defined by the <IF> lines below",
    "<IF:velkor_pw2:COND> (SIMINT_GT[SIMINT_TIME][1.0]); velkor_pw1",
    "<IF:velkor_pw2:ELSE> (0.0/0.0)",
    "<Ad> velkor_pw3 = 0.0   # piecewise, defined by the <IF> lines below",
    "<IF:velkor_pw3:ELSE> (-Am)",
    "<Ad> velkor_pw4 = 0.0   # piecewise, defined by the <IF> lines below",
    "<IF:velkor_pw4:COND> (SIMINT_GT[Y][0.0]); Y",
    "<IF:velkor_pw4:ELSE> 0.0",
    "",
    "# Mass balances",
    "<ODE:C> -C * (g) / V   # includes dilution by the changing volume",
    "<ODE:Am> velkor_pw3",
    "<ODE:X> 0   # no rate rule, held constant",
    "<ODE:Y> 0   # no rate rule, held constant",
    "<ODE:V> g   # compartment volume",
    "<ODE:q> velkor_pw2   # parameter",
    "# Algebraic rule, NOT enforced here: 0 = (X-velkor_pw4)",
    "",
    "# Outputs",
    "<O> C_out = C",
    "<O> Am_out = Am",
    "<O> X_out = X",
    "<O> Y_out = Y",
    "<O> V_out = V",
    "<O> q_out = q")))
})

# abs, min and max (Level 3 Version 2) around formulas: in an assignment rule, inside and
# around a piecewise, in a kinetic law, and in the size of the compartment, whose derivative
# the dilution term takes.
extremes_model <- sbml_document(paste(
  '<listOfCompartments><compartment id="V" size="1" spatialDimensions="3" constant="false"/></listOfCompartments>',
  '<listOfSpecies>', species_l3("X", "V", concentration = 4, only_substance = FALSE), '</listOfSpecies>',
  '<listOfParameters><parameter id="k" value="3" constant="true"/>',
  '<parameter id="w" value="0" constant="false"/></listOfParameters>',
  '<listOfRules>',
  assignment_rule_xml("V", apply_ml("plus", integer_ml(1),
                                    apply_ml("times", time_ml, apply_ml("abs", apply_ml("minus", ci("k"), integer_ml(2)))))),
  assignment_rule_xml("w", apply_ml("abs", piecewise_ml(apply_ml("abs", apply_ml("minus", ci("X"), integer_ml(1))),
                                                        apply_ml("gt", ci("X"), integer_ml(2)), otherwise = ci("k")))),
  '</listOfRules>',
  '<listOfReactions>',
  '<reaction id="J" reversible="false"><listOfReactants>',
  '<speciesReference species="X" stoichiometry="1" constant="true"/></listOfReactants><kineticLaw>',
  mathml(apply_ml("max", apply_ml("times", ci("k"), ci("X")),
                  apply_ml("min", apply_ml("minus", ci("X"), integer_ml(1)), time_ml), ci("w"))),
  '</kineticLaw></reaction></listOfReactions>', sep = "\n"), version = 2)

test_that("operands of abs, min and max that are more than a name or a number get variables of their own", {
  result <- convert_sbml_to_ubiquity(extremes_model)
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  abs_of <- function(x) sprintf("(((2.0*(SIMINT_GE[%s][0.0]))-1.0)*%s)", x, x)
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(1, 1, 2, 3),
    "# Compartment volumes",
    "",
    "# Parameters",
    "<P> k 3 -inf inf 1 yes System",
    "",
    "# Initial conditions",
    "<I> X = 4",
    "",
    "# Assignment rules",
    "<Ad> velkor_op1 = (X-1.0)   # operand of abs",
    "<Ad> velkor_pw1 = 0.0   # piecewise, defined by the <IF> lines below",
    paste0("<IF:velkor_pw1:COND> (SIMINT_GT[X][2.0]); ", abs_of("velkor_op1")),
    "<IF:velkor_pw1:ELSE> k",
    paste0("<Ad> w = ", abs_of("velkor_pw1")),
    "<Ad> velkor_op2 = (k-2.0)   # operand of abs",
    paste0("<Ad> V = (1.0+(SIMINT_TIME*", abs_of("velkor_op2"), "))"),
    "",
    "# operands of abs, min and max in the mass balances",
    "<Ad> velkor_op3 = (X-1.0)   # operand of min",
    "<Ad> velkor_op4 = (k*X)   # operand of max",
    paste0("<Ad> velkor_op5 = ((velkor_op3*(SIMINT_LE[velkor_op3][SIMINT_TIME]))",
           "+(SIMINT_TIME*(SIMINT_LT[SIMINT_TIME][velkor_op3])))   # operand of max"),
    "<Ad> velkor_op6 = (k-2.0)   # operand of abs",
    "",
    "# Mass balances",
    paste0("<ODE:X> (((-1.0)*(((velkor_op4*(SIMINT_GE[velkor_op4][velkor_op5])*(SIMINT_GE[velkor_op4][w]))",
           "+(velkor_op5*(SIMINT_GT[velkor_op5][velkor_op4])*(SIMINT_GE[velkor_op5][w]))",
           "+(w*(SIMINT_GT[w][velkor_op4])*(SIMINT_GT[w][velkor_op5])))/V))) - X * ((1.0*", abs_of("velkor_op6"),
           ")) / V   # includes dilution by the changing volume"),
    "",
    "# Outputs",
    "<O> X_out = X",
    "<O> w_out = w",
    "<O> V_out = V")))
})

# abs and max nested n deep around the parameter p, each level naming the one inside once.
nested_extremes_model <- function(n) {
  formula <- ci("p")
  for (i in seq_len(n)) {
    formula <- if (i %% 2 == 1) apply_ml("abs", apply_ml("minus", formula, time_ml))
               else apply_ml("max", apply_ml("minus", formula, ci("p")), time_ml)
  }
  sbml_document(paste0(
    '<listOfCompartments><compartment id="c" size="1" spatialDimensions="3" constant="true"/></listOfCompartments>',
    '<listOfParameters><parameter id="p" value="1" constant="true"/>',
    '<parameter id="x" value="0" constant="false"/></listOfParameters>',
    '<listOfRules>', assignment_rule_xml("x", formula), '</listOfRules>'), version = 2)
}

test_that("nested abs and max write each operand once: the file grows with the depth, it does not double", {
  result <- convert_sbml_to_ubiquity(nested_extremes_model(3))
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(1, 0, 2, 1),
    "# Compartment volumes",
    "<P> c 1 -inf inf 1 yes System",
    "",
    "# Parameters",
    "<P> p 1 -inf inf 1 yes System",
    "",
    "# Initial conditions",
    "<I> velkor_placeholder = 0   # placeholder state, not in the SBML model, integrated",
    "",
    "# Assignment rules",
    "<Ad> velkor_op1 = (p-SIMINT_TIME)   # operand of abs",
    "<Ad> velkor_op2 = ((((2.0*(SIMINT_GE[velkor_op1][0.0]))-1.0)*velkor_op1)-p)   # operand of max",
    paste0("<Ad> velkor_op3 = (((velkor_op2*(SIMINT_GE[velkor_op2][SIMINT_TIME]))",
           "+(SIMINT_TIME*(SIMINT_GT[SIMINT_TIME][velkor_op2])))-SIMINT_TIME)   # operand of abs"),
    "<Ad> x = (((2.0*(SIMINT_GE[velkor_op3][0.0]))-1.0)*velkor_op3)",
    "",
    "# Mass balances",
    "<ODE:velkor_placeholder> 0.0   # placeholder state, not in the SBML model",
    "",
    "# Outputs",
    "<O> velkor_placeholder_out = velkor_placeholder",
    "<O> x_out = x")))
  # 20 levels, where each level used to double the line, add ten lines of the same length to
  # the file of 10 levels.
  shallow <- convert_sbml_to_ubiquity(nested_extremes_model(10))$text
  deep <- convert_sbml_to_ubiquity(nested_extremes_model(20))$text
  expect_length(gregexpr("# operand of", deep, fixed = TRUE)[[1]], 20)
  expect_lt(nchar(deep), 2 * nchar(shallow))
  expect_lt(max(nchar(strsplit(deep, "\n", fixed = TRUE)[[1]])), 200)
})

# A xor of four operands in a rate rule and a relation of three with a compound middle operand
# in an assignment rule, each the condition of a piecewise.
repeated_operands_model <- sbml_l3(
  '<listOfCompartments><compartment id="c" size="1" spatialDimensions="3" constant="true"/></listOfCompartments>',
  '<listOfSpecies>', species_l3("X", "c", amount = 4), '</listOfSpecies>',
  '<listOfParameters><parameter id="k" value="0.5" constant="true"/>',
  '<parameter id="w" value="0" constant="false"/></listOfParameters>',
  '<listOfRules>',
  assignment_rule_xml("w", piecewise_ml(ci("k"), apply_ml("lt", integer_ml(0), apply_ml("minus", ci("X"), integer_ml(1)),
                                                         integer_ml(5)),
                                        otherwise = integer_ml(0))),
  rate_rule_xml("X", apply_ml("minus", apply_ml("times", ci("X"), piecewise_ml(
    ci("k"), apply_ml("xor", apply_ml("gt", ci("X"), integer_ml(3)), apply_ml("lt", time_ml, integer_ml(1)), "<true/>",
                      apply_ml("gt", ci("k"), ci("w"))),
    otherwise = ci("w"))))),
  '</listOfRules>')

test_that("operands of xor and the middle operands of a relation get variables of their own, and so do a xor's inner pairs", {
  result <- convert_sbml_to_ubiquity(repeated_operands_model)
  expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
  xor_of <- function(a, b) sprintf("SIMINT_OR[SIMINT_AND[%s][SIMINT_NOT[%s]]][SIMINT_AND[SIMINT_NOT[%s]][%s]]", a, b, a, b)
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(1, 1, 2, 2),
    "# Compartment volumes",
    "<P> c 1 -inf inf 1 yes System",
    "",
    "# Parameters",
    "<P> k 0.5 -inf inf 1 yes System",
    "",
    "# Initial conditions",
    "<I> X = 4",
    "",
    "# Assignment rules",
    "<Ad> velkor_op1 = (X-1.0)   # operand of a relation",
    "<Ad> velkor_pw1 = 0.0   # piecewise, defined by the <IF> lines below",
    "<IF:velkor_pw1:COND> (SIMINT_AND[SIMINT_LT[0.0][velkor_op1]][SIMINT_LT[velkor_op1][5.0]]); k",
    "<IF:velkor_pw1:ELSE> 0.0",
    "<Ad> w = velkor_pw1",
    "",
    "# piecewise expressions and operands of abs, min, max, xor and relations in the mass balances",
    "<Ad> velkor_op2 = (SIMINT_GT[X][3.0])   # operand of xor",
    "<Ad> velkor_op3 = (SIMINT_LT[SIMINT_TIME][1.0])   # operand of xor",
    "<Ad> velkor_op4 = (SIMINT_GT[k][w])   # operand of xor",
    paste0("<Ad> velkor_op5 = (", xor_of("velkor_op2", "velkor_op3"), ")   # operand of xor"),
    paste0("<Ad> velkor_op6 = (", xor_of("velkor_op5", "1"), ")   # operand of xor"),
    "<Ad> velkor_pw2 = 0.0   # piecewise, defined by the <IF> lines below",
    paste0("<IF:velkor_pw2:COND> (", xor_of("velkor_op6", "velkor_op4"), "); k"),
    "<IF:velkor_pw2:ELSE> w",
    "",
    "# Mass balances",
    "<ODE:X> (-(X*velkor_pw2))",
    "",
    "# Outputs",
    "<O> X_out = X",
    "<O> w_out = w")))
})

# An assignment rule of a piecewise whose condition is a xor of n relations, or n xors nested
# in their first operands, or n relations of three nested in their middle operands.
xor_model <- function(n, shape = c("wide", "nested", "relations")) {
  shape <- match.arg(shape)
  relation <- function(i) apply_ml("gt", ci("p"), integer_ml(i))
  condition <- switch(shape,
    wide = do.call(apply_ml, c(list("xor"), lapply(seq_len(n), relation))),
    nested = Reduce(function(inner, i) apply_ml("xor", inner, relation(i)), seq_len(n), relation(0)),
    relations = Reduce(function(inner, i) apply_ml("lt", integer_ml(0), apply_ml("plus", ci("p"), inner), integer_ml(i)),
                       seq_len(n), relation(0)))
  sbml_document(paste0(
    '<listOfCompartments><compartment id="c" size="1" spatialDimensions="3" constant="true"/></listOfCompartments>',
    '<listOfParameters><parameter id="p" value="1" constant="true"/>',
    '<parameter id="x" value="0" constant="false"/></listOfParameters>',
    '<listOfRules>', assignment_rule_xml("x", piecewise_ml(ci("p"), condition, otherwise = integer_ml(0))),
    '</listOfRules>'), version = 2)
}

test_that("a xor's text grows with its operands and with its nesting, a relation's with its middle operands' nesting", {
  for (shape in c("wide", "nested", "relations")) {
    results <- lapply(c(shallow = 10, deep = 20), function(n) convert_sbml_to_ubiquity(xor_model(n, shape)))
    for (result in results) {
      expect_identical(result[c("error", "warnings")], list(error = NA_character_, warnings = character()))
    }
    # twice the operands or the depth, where each used to double the text: twice the lines
    # of lifted operands, none of them long
    expect_lt(nchar(results$deep$text), 2 * nchar(results$shallow$text), label = shape)
    expect_lt(max(nchar(strsplit(results$deep$text, "\n", fixed = TRUE)[[1]])), 200, label = shape)
  }
})

# Identifiers that ubiquity reserves (R and C++ words, mathematical function names).
renamed_model <- sbml_l3(
  '<listOfCompartments><compartment id="default" size="1" spatialDimensions="3" constant="true"/></listOfCompartments>',
  '<listOfSpecies>', species_l3("exp", "default", amount = 1), species_l3("if", "default", amount = 2),
  '</listOfSpecies>',
  '<listOfParameters><parameter id="M_PI" value="3" constant="true"/>',
  '<parameter id="sin" value="1" constant="false"/></listOfParameters>',
  '<listOfRules>',
  rate_rule_xml("exp", apply_ml("times", ci("M_PI"), ci("if"), ci("default"))),
  assignment_rule_xml("sin", apply_ml("exp", ci("exp"))),
  '</listOfRules>')

test_that("identifiers reserved in ubiquity are renamed throughout the file", {
  result <- convert_sbml_to_ubiquity(renamed_model)
  expect_identical(result$console, c(
    "Renamed default to default_: the name is reserved in ubiquity.",
    "Renamed exp to exp_: the name is reserved in ubiquity.",
    "Renamed if to if_: the name is reserved in ubiquity.",
    "Renamed M_PI to M_PI_: the name is reserved in ubiquity.",
    "Renamed sin to sin_: the name is reserved in ubiquity.",
    "Conversion completed.",
    "Number of ODEs - 2"))
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(1, 2, 2, 2),
    "# Compartment volumes",
    "<P> default_ 1 -inf inf 1 yes System",
    "",
    "# Parameters",
    "<P> M_PI_ 3 -inf inf 1 yes System",
    "",
    "# Initial conditions",
    "<I> exp_ = 1",
    "<I> if_ = 2",
    "",
    "# Assignment rules",
    "<Ad> sin_ = SIMINT_EXP[exp_]",
    "",
    "# Mass balances",
    # libSBML reads the MathML product of three as nested products of two
    "<ODE:exp_> ((M_PI_*if_)*default_)",
    "<ODE:if_> 0   # no rate rule, held constant",
    "",
    "# Outputs",
    "<O> exp__out = exp_",
    "<O> if__out = if_",
    "<O> sin__out = sin_")))
})

# No free parameter and no fixed compartment; identifiers that ubiquity's generated C code
# declares itself (the argument y and ydot of its derivative function, the N of its
# parameter set-up) or that begin as its own names do.
own_names_model <- sbml_l3(
  '<listOfCompartments><compartment id="cell" size="1" spatialDimensions="3" constant="false"/></listOfCompartments>',
  '<listOfSpecies>', species_l3("y", "cell", amount = 8), species_l3("SIMINT_x", "cell", amount = 1),
  species_l3("ydot", "cell", amount = 0), '</listOfSpecies>',
  '<listOfParameters><parameter id="N" constant="false"/></listOfParameters>',
  '<listOfRules>',
  assignment_rule_xml("cell", cn(2)), assignment_rule_xml("N", apply_ml("times", cn(2), ci("y"))),
  rate_rule_xml("y", apply_ml("minus", ci("y"))), rate_rule_xml("SIMINT_x", ci("N")),
  '</listOfRules>')

test_that("a model without parameters gets a placeholder one; names of ubiquity's own code are renamed", {
  result <- convert_sbml_to_ubiquity(own_names_model)
  expect_identical(result$warnings, character())
  expect_identical(result$console, c(
    "Renamed y to y_: the name is reserved in ubiquity.",
    "Renamed SIMINT_x to xSIMINT_x: the name is reserved in ubiquity.",
    "Renamed ydot to ydot_: the name is reserved in ubiquity.",
    "Renamed N to N_: the name is reserved in ubiquity.",
    "Conversion completed.",
    "Number of ODEs - 4"))
  expect_identical(result$text, as_file_text(c(
    ubiquity_header,
    ubiquity_summary(1, 3, 1, 4),
    "# Compartment volumes",
    "",
    "# Parameters",
    "# placeholder parameter, not in the SBML model: ubiquity needs at least one",
    "<P> velkor_placeholder_parameter 0 -inf inf 1 yes System",
    "",
    "# Initial conditions",
    "<I> y_ = 8",
    "<I> xSIMINT_x = 1",
    "<I> ydot_ = 0",
    "",
    "# Assignment rules",
    "<Ad> N_ = (2.0*y_)",
    "<Ad> cell = 2.0",
    "",
    "# Mass balances",
    "<ODE:y_> (-y_)",
    "<ODE:xSIMINT_x> N_",
    "<ODE:ydot_> 0   # no rate rule, held constant",
    "",
    "# Outputs",
    "<O> y__out = y_",
    "<O> xSIMINT_x_out = xSIMINT_x",
    "<O> ydot__out = ydot_",
    "<O> N__out = N_",
    "<O> cell_out = cell")))
})

test_that("an existing file is replaced; a path that cannot be written stops after the model's warnings", {
  output <- tempfile(fileext = ".txt")
  writeLines(c("old", "content", "longer than nothing"), output)
  result <- convert_sbml_to_ubiquity(decay_model, output = output)
  expect_identical(result$text, convert_sbml_to_ubiquity(decay_model)$text)

  missing <- file.path(tempfile("no-such-dir"), "model.txt")
  result <- convert_sbml_to_ubiquity(rules_only_model, output = missing)
  expect_match(result$warnings, "^No value is defined for nosize, p")
  expect_match(result$error, paste0("^Cannot write the model file '", missing, "': "))
  expect_false(file.exists(missing))
})

test_that("lifting and scanning the rules neither leaks nor touches freed memory", {
  inputs <- vapply(list(dilution_model_u, piecewise_model(), renamed_model, extremes_model), function(sbml) {
    path <- tempfile(fileext = ".xml")
    writeLines(sbml, path)
    path
  }, "")
  result <- run_under_valgrind(c(
    sprintf("inputs <- %s", paste(deparse(inputs), collapse = "")),
    "for (path in inputs) suppressWarnings(convertReactions(path, tempfile(), 'ubiquity'))",
    "cat('converted\\n')"))
  expect_true("converted" %in% result$output)
  expect_valgrind_clean(result)
})

test_that("every shared SBML case converts to a non-empty ubiquity file", {
  expect_shared_cases_convert("ubiquity", ".txt")
})
