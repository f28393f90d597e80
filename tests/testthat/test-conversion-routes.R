# The conversion validates a model once and converts it without libSBML's validation
# before each of its five conversions. Along both routes every shared SBML case, from
# every level and version it has, must give the same converted model, the same R file
# and the same console text; and a model that libSBML refuses must be refused with the
# same text as before.

routes_agree <- function(input, format = "R") {
  direct <- convert_along_route(input, format, TRUE)
  converters <- convert_along_route(input, format, FALSE)
  for (part in c("model", "text", "console", "stderr", "error", "warnings")) {
    expect_identical(direct[[part]], converters[[part]],
                     info = sprintf("%s: the %s differs between the routes", basename(input), part))
  }
  direct
}

test_that("both routes give the same model, file and console text for every shared SBML case", {
  cases_dir <- sbml_cases_dir()
  skip_unless_sbml_cases(cases_dir)
  files <- unlist(lapply(sbml_case_numbers(cases_dir), case_files, dir = cases_dir))
  handed_back <- character()
  for (file in files) {
    result <- routes_agree(file)
    expect_false(is.null(result$text), info = basename(file))
    if (!result$direct) handed_back <- c(handed_back, basename(file))
  }
  # the direct route converts them all itself
  expect_identical(handed_back, character())
})

test_that("both routes expand function calls wherever a model's formulas stand", {
  call_f <- function(arg) paste0("<apply><ci>f</ci>", arg, "</apply>")
  definitions <- paste0('<listOfFunctionDefinitions><functionDefinition id="f">',
                        mathml("<lambda><bvar><ci>x</ci></bvar><apply><times/><cn>2</cn><ci>x</ci></apply></lambda>"),
                        '</functionDefinition></listOfFunctionDefinitions>')
  # Level 3: a constraint and every formula of an event
  with_events <- sbml_document(paste0(
    definitions,
    '<listOfCompartments>', compartment_xml("C"), '</listOfCompartments>',
    '<listOfSpecies>', species_xml("S"), '</listOfSpecies>',
    '<listOfParameters>', parameter_xml("p", constant = FALSE), '</listOfParameters>',
    '<listOfConstraints><constraint>', mathml(paste0("<apply><lt/>", call_f(ci("S")), cn(10), "</apply>")),
    '</constraint></listOfConstraints>',
    '<listOfReactions>', sbml_reaction("R", reactant = "S", rate = call_f(ci("S"))), '</listOfReactions>',
    '<listOfEvents><event useValuesFromTriggerTime="true">',
    '<trigger initialValue="false" persistent="true">',
    mathml(paste0("<apply><gt/>", call_f(time_ml), cn(1), "</apply>")), '</trigger>',
    '<delay>', mathml(call_f(cn(0.5))), '</delay><priority>', mathml(call_f(cn(1))), '</priority>',
    '<listOfEventAssignments><eventAssignment variable="p">', mathml(call_f(ci("S"))),
    '</eventAssignment></listOfEventAssignments></event></listOfEvents>'))
  # Level 2: a stoichiometry given as a formula
  with_stoichiometry_math <- paste(
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<sbml xmlns="http://www.sbml.org/sbml/level2/version4" level="2" version="4"><model id="m">',
    definitions,
    '<listOfCompartments><compartment id="C" size="1"/></listOfCompartments>',
    '<listOfSpecies><species id="S" compartment="C" initialAmount="10"/>',
    '<species id="P" compartment="C" initialAmount="0"/></listOfSpecies>',
    '<listOfParameters><parameter id="n" value="1.5"/></listOfParameters>',
    '<listOfReactions><reaction id="R" reversible="false"><listOfReactants><speciesReference species="S">',
    '<stoichiometryMath>', mathml(call_f(ci("n"))), '</stoichiometryMath></speciesReference></listOfReactants>',
    '<listOfProducts><speciesReference species="P"/></listOfProducts>',
    '<kineticLaw>', mathml("<apply><times/><cn>0.1</cn><ci>S</ci></apply>"), '</kineticLaw></reaction>',
    '</listOfReactions></model></sbml>', sep = "\n")
  for (sbml in list(with_events, with_stoichiometry_math)) {
    input <- tempfile(fileext = ".xml")
    writeLines(sbml, input)
    result <- routes_agree(input)
    expect_true(result$direct)
    expect_false(grepl("<ci> f </ci>", result$model, fixed = TRUE))
    expect_false(grepl("functionDefinition", result$model, fixed = TRUE))
  }
})

test_that("models that libSBML's checks refuse are refused with the same text along both routes", {
  unit_error_l2v3 <- paste(
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<sbml xmlns="http://www.sbml.org/sbml/level2/version3" level="2" version="3">',
    '<model id="m"><listOfCompartments><compartment id="C" size="1"/></listOfCompartments>',
    '<listOfSpecies><species id="S" compartment="C" initialAmount="1"/></listOfSpecies>',
    '<listOfParameters><parameter id="k" value="1" units="second"/></listOfParameters>',
    '<listOfReactions><reaction id="R"><listOfReactants><speciesReference species="S"/></listOfReactants>',
    '<kineticLaw>', mathml("<apply><times/><ci>k</ci><ci>S</ci></apply>"), '</kineticLaw></reaction>',
    '</listOfReactions></model></sbml>', sep = "\n")
  undefined_in_law <- sbml_document(paste0(
    '<listOfCompartments>', compartment_xml("C"), '</listOfCompartments>',
    '<listOfSpecies>', species_xml("S"), '</listOfSpecies>',
    '<listOfReactions>', sbml_reaction("R", reactant = "S", rate = "<apply><times/><ci>nowhere</ci><ci>S</ci></apply>"),
    '</listOfReactions>'))
  # a species in a reaction and set by an assignment rule: only the general checks object
  general_only <- sbml_document(paste0(
    '<listOfCompartments>', compartment_xml("C"), '</listOfCompartments>',
    '<listOfSpecies>', species_xml("S"), species_xml("P"), '</listOfSpecies>',
    '<listOfRules>', assignment_rule_xml("P", cn(2)), '</listOfRules>',
    '<listOfReactions>', sbml_reaction("R", reactant = "S", product = "P", rate = ci("S")),
    '</listOfReactions>'))
  # promotion names the local parameter k of reaction R "R_k", which a species has already
  promotion_clash <- sbml_document(paste0(
    '<listOfCompartments>', compartment_xml("C"), '</listOfCompartments>',
    '<listOfSpecies>', species_xml("S"), species_xml("R_k"), '</listOfSpecies>',
    '<listOfReactions><reaction id="R" reversible="false" fast="false">',
    '<listOfReactants><speciesReference species="S" stoichiometry="1" constant="true"/></listOfReactants>',
    '<kineticLaw>', mathml("<apply><times/><ci>k</ci><ci>S</ci></apply>"),
    '<listOfLocalParameters><localParameter id="k" value="0.1"/></listOfLocalParameters>',
    '</kineticLaw></reaction></listOfReactions>'))
  # a number as a piecewise condition, which only Level 3 Version 2 allows, in a model
  # whose reaction makes the initial assignments expand before the reactions are replaced
  number_condition_l3v1 <- sbml_document(paste0(
    '<listOfCompartments>', compartment_xml("C"), '</listOfCompartments>',
    '<listOfSpecies>', species_xml("S"), '</listOfSpecies>',
    '<listOfParameters>', parameter_xml("p"), '</listOfParameters>',
    '<listOfInitialAssignments><initialAssignment symbol="p">',
    mathml(paste0("<piecewise><piece>", cn(0), cn(5), "</piece><otherwise>", cn(1), "</otherwise></piecewise>")),
    '</initialAssignment></listOfInitialAssignments>',
    '<listOfReactions>', sbml_reaction("R", reactant = "S", rate = "<apply><times/><ci>p</ci><ci>S</ci></apply>"),
    '</listOfReactions>'))
  for (sbml in list(unit_error_l2v3, undefined_in_law, general_only, promotion_clash, number_condition_l3v1)) {
    input <- tempfile(fileext = ".xml")
    writeLines(sbml, input)
    result <- routes_agree(input)
    expect_identical(result$error, "Conversion failed.")
    expect_false(result$direct)
    expect_null(result$text)
    expect_identical(result$stderr[1], "Unable to perform conversion due to the following:")
    expect_gt(length(result$stderr), 2)
  }
})

test_that("members of groups name what libSBML's lookups of the model find, along both routes", {
  # A Level 3 Version 2 model whose group members name, by identifier, a compartment, a
  # species, a reaction, a species reference, another group, its list of members and a
  # member of it and, by meta-identifier, a kinetic law, a local parameter, an event
  # assignment, the list of species, the list of groups, a group, a list of members and a
  # member
  groups_model <- function(extra_member) {
    member <- function(attribute, value) sprintf('<groups:member groups:%s="%s"/>', attribute, value)
    paste0(
      '<?xml version="1.0" encoding="UTF-8"?>\n',
      '<sbml xmlns="http://www.sbml.org/sbml/level3/version2/core" level="3" version="2" ',
      'xmlns:groups="http://www.sbml.org/sbml/level3/version1/groups/version1" groups:required="false">',
      '<model id="m"><listOfCompartments>', compartment_xml("C"), '</listOfCompartments>',
      '<listOfSpecies metaid="all_species">', species_xml("S"), species_xml("P"), '</listOfSpecies>',
      '<listOfParameters>', parameter_xml("q", constant = FALSE), '</listOfParameters>',
      '<listOfReactions><reaction id="R" reversible="false">',
      '<listOfReactants><speciesReference id="sr" species="S" stoichiometry="1" constant="true"/></listOfReactants>',
      '<listOfProducts><speciesReference species="P" stoichiometry="1" constant="true"/></listOfProducts>',
      '<kineticLaw metaid="law">', mathml("<apply><times/><ci>k</ci><ci>S</ci></apply>"),
      '<listOfLocalParameters><localParameter id="k" metaid="k_meta" value="0.1"/></listOfLocalParameters>',
      '</kineticLaw></reaction></listOfReactions>',
      '<listOfEvents><event useValuesFromTriggerTime="true"><trigger initialValue="false" persistent="true">',
      mathml(paste0("<apply><gt/>", time_ml, cn(1), "</apply>")), '</trigger>',
      '<listOfEventAssignments><eventAssignment id="ea" metaid="ea_meta" variable="q">', mathml(cn(2)),
      '</eventAssignment></listOfEventAssignments></event></listOfEvents>',
      '<groups:listOfGroups id="groups" metaid="groups_meta">',
      '<groups:group groups:id="g1" groups:kind="collection"><groups:listOfMembers>',
      member("idRef", "C"), member("idRef", "S"), member("idRef", "R"), member("idRef", "sr"),
      member("idRef", "g2"), member("metaIdRef", "law"), member("metaIdRef", "k_meta"),
      member("metaIdRef", "ea_meta"), member("metaIdRef", "all_species"), member("idRef", "g2_members"),
      member("idRef", "g2_member"), member("metaIdRef", "groups_meta"), member("metaIdRef", "g2_meta"),
      member("metaIdRef", "g2_members_meta"), member("metaIdRef", "g2_member_meta"), extra_member,
      '</groups:listOfMembers></groups:group>',
      '<groups:group groups:id="g2" metaid="g2_meta" groups:kind="collection">',
      '<groups:listOfMembers id="g2_members" metaid="g2_members_meta">',
      '<groups:member groups:id="g2_member" metaid="g2_member_meta" groups:idRef="P"/>',
      '</groups:listOfMembers></groups:group></groups:listOfGroups></model></sbml>\n')
  }
  # refused: a name nothing has, and the identifiers that Model::getElementBySId does not
  # look at (the model's own, a local parameter's, an event assignment's, the list of
  # groups')
  refused <- sprintf('<groups:member groups:idRef="%s"/>', c("nowhere", "m", "k", "ea", "groups"))
  input <- tempfile(fileext = ".xml")
  for (extra in c("", refused)) {
    writeLines(groups_model(extra), input, sep = "")
    expect_identical(conversion_routes()$validationVerdicts(input), rep(extra == "", 2), label = extra)
  }
  # libSBML's converters validate again after each conversion and then refuse the model,
  # whose members name a reaction and a species reference that the replacement of
  # reactions removed; the one validation lets it convert
  writeLines(groups_model(""), input, sep = "")
  result <- convert_along_route(input, "R", TRUE)
  expect_true(result$direct)
  expect_identical(result$error, NA_character_)
  expect_identical(convert_along_route(input, "R", FALSE)$error, "Conversion failed.")
})

test_that("glyphs among a layout's additional graphical objects are checked as libSBML's checks visit them", {
  box <- paste0('<layout:boundingBox><layout:position layout:x="0" layout:y="0"/>',
                '<layout:dimensions layout:width="1" layout:height="1"/></layout:boundingBox>')
  glyph <- function(kind, attributes, inner = "", id = kind) {
    sprintf('<layout:%s layout:id="%s" %s>%s%s</layout:%s>', kind, id, attributes, box, inner, kind)
  }
  layout_model <- function(additional) {
    paste0(
      '<?xml version="1.0" encoding="UTF-8"?>\n',
      '<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" level="3" version="1" ',
      'xmlns:layout="http://www.sbml.org/sbml/level3/version1/layout/version1" layout:required="false">',
      '<model id="m"><listOfCompartments>', compartment_xml("C"), '</listOfCompartments>',
      '<listOfSpecies>', species_xml("S"), '</listOfSpecies>',
      '<listOfParameters>', parameter_xml("k"), '</listOfParameters>',
      '<listOfReactions><reaction id="R" reversible="false" fast="false">',
      '<listOfReactants><speciesReference id="sr" species="S" stoichiometry="1" constant="true"/></listOfReactants>',
      '<kineticLaw>', mathml("<apply><times/><ci>k</ci><ci>S</ci></apply>"), '</kineticLaw></reaction></listOfReactions>',
      '<layout:listOfLayouts><layout:layout layout:id="L"><layout:dimensions layout:width="9" layout:height="9"/>',
      '<layout:listOfSpeciesGlyphs><layout:speciesGlyph layout:id="sg" layout:species="S">', box,
      '</layout:speciesGlyph></layout:listOfSpeciesGlyphs><layout:listOfAdditionalGraphicalObjects>', additional,
      '</layout:listOfAdditionalGraphicalObjects></layout:layout></layout:listOfLayouts></model></sbml>\n')
  }
  reference <- function(name) {
    glyph("speciesReferenceGlyph", sprintf('layout:speciesReference="%s" layout:speciesGlyph="sg" layout:role="substrate"', name))
  }
  # Accepted: glyphs of every kind that name what the model has, and a general glyph whose
  # sub-glyph names nothing (libSBML's checks do not visit sub-glyphs). Refused: each kind
  # naming nothing.
  accepted <- paste0(
    glyph("compartmentGlyph", 'layout:compartment="C"'), glyph("speciesGlyph", 'layout:species="S"'),
    glyph("reactionGlyph", 'layout:reaction="R"',
          paste0("<layout:listOfSpeciesReferenceGlyphs>", reference("sr"), "</layout:listOfSpeciesReferenceGlyphs>")),
    glyph("generalGlyph", "", paste0("<layout:listOfSubGlyphs>", glyph("speciesGlyph", 'layout:species="nowhere"',
                                                                        id = "sub"), "</layout:listOfSubGlyphs>")))
  refused <- c(glyph("compartmentGlyph", 'layout:compartment="nowhere"'), glyph("speciesGlyph", 'layout:species="nowhere"'),
               glyph("reactionGlyph", 'layout:reaction="nowhere"'),
               glyph("reactionGlyph", 'layout:reaction="R"',
                     paste0("<layout:listOfSpeciesReferenceGlyphs>", reference("nowhere"), "</layout:listOfSpeciesReferenceGlyphs>")),
               reference("nowhere"))
  input <- tempfile(fileext = ".xml")
  on.exit(unlink(input))
  for (additional in c(accepted, refused)) {
    writeLines(layout_model(additional), input, sep = "")
    expect_identical(conversion_routes()$validationVerdicts(input), rep(identical(additional, accepted), 2),
                     label = additional)
  }
})

test_that("the one validation accepts exactly the models that libSBML's converters accept", {
  # validation-cases.tar.gz: libSBML 5.19.7's own test models (LGPL, from its
  # src/sbml/validator/test/test-data and, for the checks of flux bounds, group members,
  # glyphs and transitions, src/sbml/packages/{fbc,groups,layout,qual}/validator/test/test-data)
  # of every check that the validation makes itself instead of libSBML, of the unknown SBO
  # terms whose warning hides other findings, and of every MathML check, which the
  # validation skips on formulas it finds plain; and of the comp package's checks (those
  # of its src/sbml/packages/comp/validator/test/test-data that libSBML reads without
  # external files), which the validation runs without their unit families; and of the
  # unit checks at Level 1 and Level 2 Versions 1 to 3, where they can refuse a model and
  # the validation runs them on parts of a large model; each fails or passes one check at
  # one level and version
  dir <- tempfile("validation-cases")
  on.exit(unlink(dir, recursive = TRUE))
  untar(test_path("validation-cases.tar.gz"), exdir = dir)
  files <- list.files(file.path(dir, "validation-cases"), full.names = TRUE)
  verdicts <- vapply(files, conversion_routes()$validationVerdicts, logical(2), USE.NAMES = FALSE)
  readable <- !is.na(verdicts[1, ])
  expect_setequal(verdicts[2, readable], c(TRUE, FALSE))
  expect_identical(basename(files)[readable & verdicts[1, ] != verdicts[2, ]], character())
  # The unit checks that can refuse a model (Level 1, Level 2 Versions 1 to 3) find what
  # they find in the whole document also in parts of the model of one element each with
  # what they name; the validation cuts large models into parts.
  units <- vapply(files, conversion_routes()$unitCheckVerdicts, logical(2), USE.NAMES = FALSE)
  expect_setequal(units[1, !is.na(units[1, ])], c(TRUE, FALSE))
  expect_identical(basename(files)[!is.na(units[1, ]) & units[1, ] != units[2, ]], character())
})

test_that("the unit checks on parts of a model work out an exponent with the whole model's values", {
  # A Level 2 Version 3 model whose kinetic law k * S^T has the units substance/time only
  # when T is 1. An assignment rule sets T from x; the value that T declares (5) is not
  # the one that counts. The parts, down to one element each, hold T without its rule.
  model <- function(x) {
    path <- tempfile(fileext = ".xml")
    writeLines(paste0(
      '<?xml version="1.0" encoding="UTF-8"?>\n',
      '<sbml xmlns="http://www.sbml.org/sbml/level2/version3" level="2" version="3"><model id="m">',
      '<listOfUnitDefinitions><unitDefinition id="per_second"><listOfUnits>',
      '<unit kind="second" exponent="-1"/></listOfUnits></unitDefinition></listOfUnitDefinitions>',
      '<listOfCompartments><compartment id="c" size="1"/></listOfCompartments>',
      '<listOfSpecies><species id="S" compartment="c" initialAmount="1" hasOnlySubstanceUnits="true"/>',
      '</listOfSpecies><listOfParameters><parameter id="k" value="1" units="per_second"/>',
      '<parameter id="x" value="', x, '" units="dimensionless"/>',
      '<parameter id="T" value="5" units="dimensionless" constant="false"/></listOfParameters>',
      '<listOfRules><assignmentRule variable="T">', mathml("<ci>x</ci>"), '</assignmentRule></listOfRules>',
      '<listOfReactions><reaction id="J" reversible="false"><listOfReactants><speciesReference species="S"/>',
      '</listOfReactants><kineticLaw>',
      mathml('<apply><times/><ci>k</ci><apply><power/><ci>S</ci><ci>T</ci></apply></apply>'),
      '</kineticLaw></reaction></listOfReactions></model></sbml>'), path)
    path
  }
  for (case in list(list(x = 1, error = FALSE), list(x = 2, error = TRUE))) {
    path <- model(case$x)
    expect_identical(conversion_routes()$unitCheckVerdicts(path), c(case$error, case$error), label = case$x)
    unlink(path)
  }
})
