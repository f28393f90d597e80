# Small SBML documents for the model-access tests, written once per test run into a
# temporary folder; access_fixture(name) gives the path of one.
access_fixtures <- local({
  l3v2 <- function(body, extra = "") paste0(
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    '<sbml xmlns="http://www.sbml.org/sbml/level3/version2/core" level="3" version="2"', extra, '>\n',
    body, '\n</sbml>\n')
  math <- function(...) paste0('<math xmlns="http://www.w3.org/1998/Math/MathML">', ..., '</math>')
  ci <- function(x) paste0("<ci>", x, "</ci>")
  cn <- function(x) paste0("<cn>", x, "</cn>")
  apply_ <- function(op, ...) paste0("<apply><", op, "/>", ..., "</apply>")
  package <- function(prefix, required) sprintf(
    ' xmlns:%s="http://www.sbml.org/sbml/level3/version1/%s/version1" %s:required="%s"',
    prefix, prefix, prefix, required)

  list(
    # Every kind of component, with the gaps the listings skip: a rule, a kinetic law, a
    # function definition and an event assignment without math, a reaction without a
    # kinetic law, an event without delay and trigger and one whose trigger has no math.
    rich = l3v2(paste0(
      '<model id="tiny" sboTerm="SBO:0000004">',
      '<listOfFunctionDefinitions>',
      '<functionDefinition id="f">', math('<lambda><bvar>', ci("x"), '</bvar><bvar>', ci("y"),
                                          '</bvar>', apply_("times", ci("x"), ci("y")), '</lambda>'),
      '</functionDefinition>',
      '<functionDefinition id="g">', math('<lambda>', cn(2), '</lambda>'), '</functionDefinition>',
      '<functionDefinition id="h"/>',
      # Not a lambda: a formula tree without children stands where the lambda should.
      '<functionDefinition id="k">', math(cn(7)), '</functionDefinition>',
      '</listOfFunctionDefinitions>',
      '<listOfUnitDefinitions><unitDefinition id="per_second"><listOfUnits>',
      '<unit kind="second" exponent="-1" scale="0" multiplier="1"/>',
      '</listOfUnits></unitDefinition></listOfUnitDefinitions>',
      '<listOfCompartments>',
      '<compartment id="c1" name="Cell" size="2" constant="true"/>',
      '<compartment id="c2" constant="true"/>',
      '</listOfCompartments>',
      '<listOfSpecies>',
      '<species id="A" name="Alpha" compartment="c1" initialAmount="5" hasOnlySubstanceUnits="false" boundaryCondition="true" constant="false"/>',
      '<species id="B" compartment="c2" initialConcentration="0.5" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="true"/>',
      '<species id="C" compartment="c1" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
      '<species id="D" name="Delta" compartment="c1" initialAmount="NaN" hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"/>',
      '</listOfSpecies>',
      '<listOfParameters>',
      '<parameter id="k1" value="0.1" units="per_second" constant="true"/>',
      '<parameter id="k2" name="rate two" constant="false"/>',
      '<parameter id="x" value="4" constant="false"/>',
      '<parameter id="y" value="6" constant="false"/>',
      '</listOfParameters>',
      '<listOfInitialAssignments><initialAssignment symbol="x">',
      math(apply_("minus", cn(10), ci("y"))), '</initialAssignment></listOfInitialAssignments>',
      '<listOfRules>',
      '<assignmentRule variable="k2">', math(apply_("times", cn(2), ci("k1"))), '</assignmentRule>',
      '<rateRule variable="C">', math(apply_("times", ci("k1"), ci("A"))), '</rateRule>',
      '<algebraicRule>', math(apply_("minus", apply_("plus", ci("x"), ci("y")), cn(10))), '</algebraicRule>',
      '<assignmentRule variable="y"/>',
      '<rateRule variable="D">', math(apply_("divide", cn(1), ci("D"))), '</rateRule>',
      '</listOfRules>',
      '<listOfConstraints><constraint>', math(apply_("lt", ci("x"), cn(100))),
      '</constraint></listOfConstraints>',
      '<listOfReactions>',
      '<reaction id="r0" name="forward" reversible="false">',
      '<listOfReactants><speciesReference species="B" stoichiometry="1" constant="true"/></listOfReactants>',
      '<kineticLaw>', math(apply_("times", ci("k1"), ci("B"))), '</kineticLaw></reaction>',
      '<reaction id="r1" reversible="true"/>',
      '<reaction id="r2" reversible="false"><kineticLaw/></reaction>',
      '<reaction id="r3" reversible="true"><kineticLaw>',
      math(apply_("times", ci("k2"), ci("B"))), '</kineticLaw></reaction>',
      '</listOfReactions>',
      '<listOfEvents>',
      '<event id="e0" useValuesFromTriggerTime="true">',
      '<trigger initialValue="false" persistent="true">', math(apply_("gt", ci("x"), cn(10))), '</trigger>',
      '<delay>', math(cn(3)), '</delay>',
      '<listOfEventAssignments>',
      '<eventAssignment variable="A">', math(cn(1)), '</eventAssignment>',
      '<eventAssignment variable="C"/>',
      '<eventAssignment variable="y">', math(apply_("plus", ci("y"), cn(1))), '</eventAssignment>',
      '</listOfEventAssignments></event>',
      '<event id="e1" useValuesFromTriggerTime="true">',
      '<trigger initialValue="false" persistent="true"/>',
      '<listOfEventAssignments><eventAssignment variable="x">', math(cn(0)),
      '</eventAssignment></listOfEventAssignments></event>',
      '<event id="e2" useValuesFromTriggerTime="false">',
      '<listOfEventAssignments><eventAssignment variable="x">', math(cn(2)),
      '</eventAssignment></listOfEventAssignments></event>',
      '</listOfEvents>',
      '</model>')),
    # Level 2: defaults of unset attributes; no identifier on the model; a species in a
    # compartment that the model does not have; no kinetic laws at all.
    level2 = paste0(
      '<?xml version="1.0" encoding="UTF-8"?>\n',
      '<sbml xmlns="http://www.sbml.org/sbml/level2/version4" level="2" version="4">\n',
      '<model>',
      '<listOfCompartments><compartment id="cell"/></listOfCompartments>',
      '<listOfSpecies>',
      '<species id="S" compartment="cell"/>',
      '<species id="T" name="Tau" compartment="ghost" initialAmount="1" boundaryCondition="true" constant="true"/>',
      '</listOfSpecies>',
      '<listOfParameters><parameter id="p"/></listOfParameters>',
      '<listOfReactions><reaction id="r"/><reaction id="s" name="second"/></listOfReactions>',
      '</model>\n</sbml>\n'),
    level1 = paste0(
      '<?xml version="1.0" encoding="UTF-8"?>\n',
      '<sbml xmlns="http://www.sbml.org/sbml/level1" level="1" version="2">\n',
      '<model name="one">',
      '<listOfCompartments><compartment name="cell" volume="3"/></listOfCompartments>',
      '<listOfSpecies><species name="S1" compartment="cell" initialAmount="2"/></listOfSpecies>',
      '<listOfParameters><parameter name="k" value="1"/></listOfParameters>',
      '<listOfReactions><reaction name="r1" reversible="false">',
      '<listOfReactants><speciesReference species="S1"/></listOfReactants>',
      '<kineticLaw formula="k * S1"/></reaction></listOfReactions>',
      '</model>\n</sbml>\n'),
    compartments_only = l3v2(paste0(
      '<model id="shell"><listOfCompartments>',
      '<compartment id="outer" name="Outside" size="10" constant="true"/>',
      '<compartment id="inner" constant="true"/>',
      '</listOfCompartments></model>')),
    no_model = l3v2(""),
    one_warning = l3v2('<model id="w"/>', package("foo", "false")),
    errors_and_warnings = l3v2('<model id="m"/>', paste0(
      package("a", "true"), package("b", "true"),
      package("c", "false"), package("d", "false"), package("e", "false"))),
    # A lambda that holds an operand before its argument, which libSBML would read as an
    # argument without a name.
    null_argument = l3v2(paste0(
      '<model id="n"><listOfFunctionDefinitions>',
      '<functionDefinition id="u">', math('<lambda>', cn(1), '<bvar>', ci("x"), '</bvar>', ci("x"), '</lambda>'),
      '</functionDefinition>',
      '<functionDefinition id="v">', math('<lambda><bvar>', ci("x"), '</bvar>', ci("x"), '</lambda>'),
      '</functionDefinition>',
      '</listOfFunctionDefinitions></model>')),
    functions_only = l3v2(paste0(
      '<model id="n"><listOfFunctionDefinitions>',
      '<functionDefinition id="v">', math('<lambda><bvar>', ci("x"), '</bvar>', ci("x"), '</lambda>'),
      '</functionDefinition>',
      '</listOfFunctionDefinitions></model>'))
  )
})

access_fixture_dir <- local({
  dir <- file.path(tempdir(), "velkor-access-fixtures")
  dir.create(dir, showWarnings = FALSE)
  for (name in names(access_fixtures)) {
    writeLines(access_fixtures[[name]], file.path(dir, paste0(name, ".xml")), sep = "")
  }
  dir
})

access_fixture <- function(name) {
  if (name == "missing") return(file.path(access_fixture_dir, "missing.xml"))
  stopifnot(name %in% names(access_fixtures))
  file.path(access_fixture_dir, paste0(name, ".xml"))
}

# Runs a call and keeps what it printed on R's console (output) and on R's error stream
# (messages), its value, the message of the error that ended it and the texts of the
# warnings it raised (muffled, so that they do not reach the error stream).
access_console <- function(expr) {
  value <- NULL
  error <- NULL
  warnings <- character()
  messages <- character()
  output <- capture.output(messages <- capture.output(
    value <- withCallingHandlers(
      tryCatch(expr, error = function(e) {
        error <<- conditionMessage(e)
        NULL
      }),
      warning = function(w) {
        warnings <<- c(warnings, conditionMessage(w))
        invokeRestart("muffleWarning")
      }),
    type = "message"))
  list(output = output, messages = messages, value = value, error = error, warnings = warnings)
}

# A handle on a fixture, loaded without its console output.
access_model <- function(name) {
  handle <- NULL
  capture.output(handle <- getModel(access_fixture(name)))
  handle
}
