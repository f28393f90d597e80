# SBML documents that a hostile or careless writer could hand to velkor: nesting far
# deeper, formulas far wider and chains far longer than any real model, recursion,
# cycles and math that parses but has pieces missing. hostile_sbml(kind, n) gives the
# text of one document, n being the size that matters for its kind.

# A formula nested n levels deep: the operator applied to itself n times around p.
hostile_nested <- function(n, open = "<apply><minus/>", close = "</apply>", inner = "<ci>p</ci>") {
  paste0(strrep(open, n), inner, strrep(close, n))
}

# One operator applied to n operands.
hostile_wide <- function(n, operator = "plus") {
  paste0("<apply><", operator, "/>", strrep("<ci>p</ci>", n), "</apply>")
}

# A Level 3 Version 2 model with one compartment, one species, the parameter p, a
# reaction J0 that consumes S and whose kinetic law is `law`, and the pieces given.
hostile_l3 <- function(law = "<ci>p</ci>", functions = "", parameters = "", assignments = "",
                       rules = "", events = "", annotation = "", notes = "", reactions = "") {
  paste0(
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    '<sbml xmlns="http://www.sbml.org/sbml/level3/version2/core" level="3" version="2">\n',
    '<model id="m">', notes, annotation,
    if (nzchar(functions)) paste0("<listOfFunctionDefinitions>", functions, "</listOfFunctionDefinitions>"),
    '<listOfCompartments><compartment id="c" spatialDimensions="3" size="1" constant="true"/></listOfCompartments>',
    '<listOfSpecies><species id="S" compartment="c" initialAmount="1" hasOnlySubstanceUnits="false"',
    ' boundaryCondition="false" constant="false"/></listOfSpecies>',
    '<listOfParameters><parameter id="p" value="1" constant="true"/>', parameters, "</listOfParameters>",
    if (nzchar(assignments)) paste0("<listOfInitialAssignments>", assignments, "</listOfInitialAssignments>"),
    if (nzchar(rules)) paste0("<listOfRules>", rules, "</listOfRules>"),
    '<listOfReactions><reaction id="J0" reversible="false"><listOfReactants>',
    '<speciesReference species="S" stoichiometry="1" constant="true"/></listOfReactants>',
    "<kineticLaw>", mathml(law), "</kineticLaw></reaction>", reactions, "</listOfReactions>",
    if (nzchar(events)) paste0("<listOfEvents>", events, "</listOfEvents>"),
    "</model>\n</sbml>\n")
}

hostile_parameters <- function(ids, constant = FALSE) {
  paste0('<parameter id="', ids, '" value="1" constant="', tolower(constant), '"/>', collapse = "")
}

# Assignment rules (or initial assignments) a1 = a2 + p, a2 = a3 + p, ..., the last one
# naming a1 again when `cycle` holds.
hostile_chain <- function(n, tag = "assignmentRule", attribute = "variable", cycle = FALSE) {
  ids <- paste0("a", seq_len(n))
  nxt <- if (cycle) c(ids[-1], ids[1]) else c(ids[-1], "p")
  paste0("<", tag, " ", attribute, '="', ids, '">',
         mathml(paste0("<apply><plus/><ci>", nxt, "</ci><ci>p</ci></apply>")),
         "</", tag, ">", collapse = "")
}

hostile_function <- function(id, args, body) {
  paste0('<functionDefinition id="', id, '">',
         mathml(paste0("<lambda>", paste0("<bvar><ci>", args, "</ci></bvar>", collapse = ""), body, "</lambda>")),
         "</functionDefinition>")
}

hostile_call <- function(f, ...) paste0("<apply><ci>", f, "</ci>", ..., "</apply>")

# A Level 3 Version 2 model of n reactions J1, J2, ..., each making a species of its own
# (S1, S2, ...) at the rate p, with the attributes `references` on the species references
# (one for each, or one for all) and the pieces given: `package` names a package whose
# namespace the document declares, `packaged` its elements at the end of the model and
# `outside` those after the model.
hostile_own_species <- function(n, references, parameters = "", rules = "", events = "", package = "",
                                packaged = "", outside = "") {
  k <- seq_len(n)
  namespace <- if (nzchar(package)) {
    # (the comp package changes what the model means, so a document must declare it required)
    sprintf(' xmlns:%s="http://www.sbml.org/sbml/level3/version1/%s/version1" %s:required="%s"',
            package, package, package, if (package == "comp") "true" else "false")
  }
  paste0(
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    '<sbml xmlns="http://www.sbml.org/sbml/level3/version2/core" level="3" version="2"', namespace, '><model id="m">',
    '<listOfCompartments><compartment id="c" spatialDimensions="3" size="1" constant="true"/></listOfCompartments>',
    "<listOfSpecies>",
    paste0('<species id="S', k, '" compartment="c" initialAmount="1" hasOnlySubstanceUnits="false"',
           ' boundaryCondition="false" constant="false"/>', collapse = ""),
    "</listOfSpecies>",
    '<listOfParameters><parameter id="p" value="1" constant="true"/>', parameters, "</listOfParameters>",
    if (nzchar(rules)) paste0("<listOfRules>", rules, "</listOfRules>"),
    "<listOfReactions>",
    paste0('<reaction id="J', k, '" reversible="false"><listOfProducts><speciesReference species="S', k, '"',
           references, "/></listOfProducts><kineticLaw>", mathml("<ci>p</ci>"), "</kineticLaw></reaction>",
           collapse = ""),
    "</listOfReactions>",
    if (nzchar(events)) paste0("<listOfEvents>", events, "</listOfEvents>"),
    packaged, "</model>", outside, "</sbml>\n")
}

# A Level 3 model of the comp package whose model has `width` submodels of the model
# definition d1, each definition d<k> below `levels` of them `width` submodels of d<k+1>;
# `external` adds an external model definition of that source, a submodel of the model.
hostile_comp <- function(levels, width, external = "") {
  submodels <- function(ref, count) {
    if (count == 0) return("")
    paste0("<comp:listOfSubmodels>",
           paste0('<comp:submodel comp:id="s', seq_len(count), '" comp:modelRef="', ref, '"/>', collapse = ""),
           if (nzchar(external) && ref == "d1") '<comp:submodel comp:id="x" comp:modelRef="ext"/>',
           "</comp:listOfSubmodels>")
  }
  k <- seq_len(levels)
  paste0(
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    '<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" level="3" version="1"',
    ' xmlns:comp="http://www.sbml.org/sbml/level3/version1/comp/version1" comp:required="true"><model id="m">',
    '<listOfParameters><parameter id="p" value="1" constant="true"/></listOfParameters>', submodels("d1", width),
    "</model>",
    if (nzchar(external)) paste0('<comp:listOfExternalModelDefinitions><comp:externalModelDefinition comp:id="ext"',
                                 ' comp:source="', external, '"/></comp:listOfExternalModelDefinitions>'),
    "<comp:listOfModelDefinitions>",
    paste0('<comp:modelDefinition id="d', k, '"><listOfParameters><parameter id="p" value="1" constant="true"/>',
           "</listOfParameters>", vapply(k, function(i) submodels(paste0("d", i + 1), if (i < levels) width else 0), ""),
           "</comp:modelDefinition>", collapse = ""),
    "</comp:listOfModelDefinitions></sbml>\n")
}

hostile_sbml <- function(kind, n) {
  switch(kind,
    annotation = hostile_l3(annotation = paste0("<annotation>", hostile_nested(n, "<a>", "</a>", ""), "</annotation>")),
    notes = hostile_l3(notes = paste0('<notes><body xmlns="http://www.w3.org/1999/xhtml">',
                                      hostile_nested(n, "<div>", "</div>", "x"), "</body></notes>")),
    law = hostile_l3(law = hostile_nested(n)),
    rule = hostile_l3(parameters = hostile_parameters("q"),
                      rules = paste0('<assignmentRule variable="q">', mathml(hostile_nested(n)), "</assignmentRule>")),
    body = hostile_l3(functions = hostile_function("f", "x", hostile_nested(n, inner = "<ci>x</ci>")),
                      law = hostile_call("f", "<ci>p</ci>")),
    assignment = hostile_l3(parameters = hostile_parameters("q"),
                            assignments = paste0('<initialAssignment symbol="q">', mathml(hostile_nested(n)),
                                                 "</initialAssignment>")),
    trigger = hostile_l3(events = paste0('<event useValuesFromTriggerTime="true"><trigger initialValue="false" persistent="true">',
                                         mathml(paste0("<apply><gt/>", hostile_nested(n, "<apply><abs/>"), "<cn>1</cn></apply>")),
                                         "</trigger></event>")),
    power = hostile_l3(law = hostile_nested(n, "<apply><power/><ci>p</ci>")),
    piecewise = hostile_l3(law = hostile_nested(n, "<piecewise><piece><ci>p</ci><apply><lt/><ci>p</ci><cn>1</cn></apply></piece><otherwise>",
                                                "</otherwise></piecewise>")),
    plus = hostile_l3(law = hostile_nested(n, "<apply><plus/><ci>p</ci>")),
    wide = hostile_l3(law = hostile_wide(n)),
    # S is consumed by n reactions: its rate is a sum of n terms.
    hub = hostile_l3(reactions = paste0('<reaction id="J', seq_len(n - 1), '" reversible="false"><listOfReactants>',
                                        '<speciesReference species="S" stoichiometry="1" constant="true"/></listOfReactants>',
                                        "<kineticLaw>", mathml("<ci>p</ci>"), "</kineticLaw></reaction>", collapse = "")),
    level1 = paste0(
      '<?xml version="1.0" encoding="UTF-8"?>\n',
      '<sbml xmlns="http://www.sbml.org/sbml/level1" level="1" version="2"><model name="m">',
      '<listOfCompartments><compartment name="c" volume="1"/></listOfCompartments>',
      '<listOfSpecies><species name="S" compartment="c" initialAmount="1"/></listOfSpecies>',
      '<listOfParameters><parameter name="p" value="1"/></listOfParameters>',
      '<listOfReactions><reaction name="J0" reversible="false"><listOfReactants>',
      '<speciesReference species="S"/></listOfReactants>',
      '<kineticLaw formula="', paste(rep("p", n), collapse = " + "), '"/></reaction></listOfReactions>',
      "</model></sbml>\n"),
    rules = hostile_l3(parameters = hostile_parameters(paste0("a", seq_len(n))), rules = hostile_chain(n),
                       law = "<ci>a1</ci>"),
    assignments = hostile_l3(parameters = hostile_parameters(paste0("a", seq_len(n)), constant = TRUE),
                             assignments = hostile_chain(n, "initialAssignment", "symbol")),
    calls = hostile_l3(functions = paste0(hostile_function(paste0("f", seq_len(n)), "x",
                                                           hostile_call(c(paste0("f", seq_len(n)[-1]), "g"), "<ci>x</ci>")),
                                          collapse = "") |> paste0(hostile_function("g", "x", "<ci>x</ci>")),
                       law = hostile_call("f1", "<ci>p</ci>")),
    self = hostile_l3(functions = hostile_function("f", "x", hostile_call("f", "<ci>x</ci>")),
                      law = hostile_call("f", "<ci>p</ci>")),
    mutual = hostile_l3(functions = paste0(hostile_function("f", "x", hostile_call("g", "<ci>x</ci>")),
                                           hostile_function("g", "x", hostile_call("f", "<ci>x</ci>"))),
                        law = hostile_call("f", "<ci>p</ci>")),
    # f0(x) = x, fk(x) = f(k-1)(x) + f(k-1)(x): the expansion of fn doubles n times.
    doubling = local({
      previous <- hostile_call(paste0("f", seq_len(n) - 1), "<ci>x</ci>")
      hostile_l3(functions = paste0(c(hostile_function("f0", "x", "<ci>x</ci>"),
                                      hostile_function(paste0("f", seq_len(n)), "x",
                                                       paste0("<apply><plus/>", previous, previous, "</apply>"))),
                                    collapse = ""),
                 law = hostile_call(paste0("f", n), "<ci>p</ci>"))
    }),
    rule_cycle = hostile_l3(parameters = hostile_parameters(paste0("a", seq_len(n))), rules = hostile_chain(n, cycle = TRUE)),
    assignment_cycle = hostile_l3(parameters = hostile_parameters(paste0("a", seq_len(n)), constant = TRUE),
                                  assignments = hostile_chain(n, "initialAssignment", "symbol", cycle = TRUE)),
    no_body = hostile_l3(functions = '<functionDefinition id="f"><math xmlns="http://www.w3.org/1998/Math/MathML"><lambda><bvar><ci>x</ci></bvar></lambda></math></functionDefinition>',
                         law = hostile_call("f", "<ci>p</ci>")),
    empty_bvar = hostile_l3(functions = '<functionDefinition id="f"><math xmlns="http://www.w3.org/1998/Math/MathML"><lambda><bvar/><ci>p</ci></lambda></math></functionDefinition>',
                            law = hostile_call("f", "<ci>p</ci>")),
    no_operator = hostile_l3(law = "<apply/>"),
    rate_of = hostile_l3(law = '<apply><csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/rateOf">rateOf</csymbol></apply>'),
    stoichiometry = paste0(
      '<?xml version="1.0" encoding="UTF-8"?>\n',
      '<sbml xmlns="http://www.sbml.org/sbml/level2/version4" level="2" version="4"><model id="m">',
      '<listOfCompartments><compartment id="c" size="1"/></listOfCompartments>',
      '<listOfSpecies><species id="S" compartment="c" initialAmount="1"/></listOfSpecies>',
      '<listOfParameters><parameter id="p" value="1"/></listOfParameters>',
      '<listOfReactions><reaction id="J0" reversible="false"><listOfReactants>',
      '<speciesReference species="S"><stoichiometryMath>',
      mathml(hostile_nested(n, "<apply><divide/><cn>1</cn>", inner = "<cn>0</cn>")),
      "</stoichiometryMath></speciesReference></listOfReactants>",
      "<kineticLaw>", mathml("<ci>p</ci>"), "</kineticLaw></reaction></listOfReactions>",
      "</model></sbml>\n"),
    # A Level 2 Version 3 model of n reactions, each consuming a species of its own at the
    # rate p * S^2, whose units libSBML's checks work out (they can refuse a model at that
    # level and version).
    powers = local({
      k <- seq_len(n)
      paste0(
        '<?xml version="1.0" encoding="UTF-8"?>\n',
        '<sbml xmlns="http://www.sbml.org/sbml/level2/version3" level="2" version="3"><model id="m">',
        '<listOfCompartments><compartment id="c" size="1"/></listOfCompartments><listOfSpecies>',
        paste0('<species id="S', k, '" compartment="c" initialAmount="1"/>', collapse = ""),
        '</listOfSpecies><listOfParameters><parameter id="p" value="1"/></listOfParameters><listOfReactions>',
        paste0('<reaction id="J', k, '" reversible="false"><listOfReactants><speciesReference species="S', k,
               '"/></listOfReactants><kineticLaw>',
               mathml(paste0('<apply><times/><ci>p</ci><apply><power/><ci>S', k, '</ci><cn type="integer">2</cn>',
                             '</apply></apply>')),
               "</kineticLaw></reaction>", collapse = ""),
        "</listOfReactions></model></sbml>\n")
    }),
    # n reactions, each making a species of its own in an amount that a rule sets: a rate
    # rule (from 1) for every odd reference, an assignment rule for every even one.
    stoichiometry_rules = local({
      k <- seq_len(n)
      rule <- ifelse(k %% 2 == 1, "rateRule", "assignmentRule")
      hostile_own_species(n, references = paste0(' id="r', k, '"', ifelse(k %% 2 == 1, ' stoichiometry="1"', ""),
                                                  ' constant="false"'),
                          rules = paste0("<", rule, ' variable="r', k, '">', mathml("<ci>p</ci>"), "</", rule, ">",
                                         collapse = ""))
    }),
    # n reactions, each making a species of its own, and n events, each setting a
    # parameter of its own.
    events = hostile_own_species(n, references = ' stoichiometry="1" constant="true"',
                                 parameters = hostile_parameters(paste0("x", seq_len(n))),
                                 events = paste0('<event id="E', seq_len(n), '" useValuesFromTriggerTime="true">',
                                                 '<trigger initialValue="false" persistent="true">',
                                                 mathml(paste0('<apply><gt/><csymbol encoding="text" definitionURL=',
                                                               '"http://www.sbml.org/sbml/symbols/time">t</csymbol><cn>',
                                                               seq_len(n), "</cn></apply>")),
                                                 '</trigger><listOfEventAssignments><eventAssignment variable="x',
                                                 seq_len(n), '">', mathml("<cn>2</cn>"),
                                                 "</eventAssignment></listOfEventAssignments></event>", collapse = "")),
    # n reactions in groups of a hundred
    groups = hostile_own_species(n, references = ' stoichiometry="1" constant="true"', package = "groups",
                                 packaged = paste0("<groups:listOfGroups>", paste0(
                                   '<groups:group groups:kind="collection"><groups:listOfMembers>',
                                   tapply(paste0('<groups:member groups:idRef="J', seq_len(n), '"/>'),
                                          (seq_len(n) - 1) %/% 100, paste, collapse = ""),
                                   "</groups:listOfMembers></groups:group>", collapse = ""),
                                   "</groups:listOfGroups>")),
    # n levels of model definitions, each with ten submodels of the next; a chain of n
    submodels = hostile_comp(n, 10),
    submodel_chain = hostile_comp(n, 1),
    # n reactions, and a submodel of a model definition that a parameter of the model
    # replaces
    comp = hostile_own_species(n, references = ' stoichiometry="1" constant="true"', package = "comp",
                               parameters = paste0('<parameter id="q" value="1" constant="true"><comp:listOfReplacedElements>',
                                                   '<comp:replacedElement comp:submodelRef="sub" comp:idRef="p"/>',
                                                   "</comp:listOfReplacedElements></parameter>"),
                               packaged = '<comp:listOfSubmodels><comp:submodel comp:id="sub" comp:modelRef="def"/></comp:listOfSubmodels>',
                               outside = paste0('<comp:listOfModelDefinitions><comp:modelDefinition id="def">',
                                                '<listOfParameters><parameter id="p" value="1" constant="true"/>',
                                                "</listOfParameters></comp:modelDefinition></comp:listOfModelDefinitions>")),
    # n reactions in a layout with a glyph for each species, reaction and species reference
    layout = local({
      k <- seq_len(n)
      box <- paste0('<layout:boundingBox><layout:position layout:x="0" layout:y="0"/>',
                    '<layout:dimensions layout:width="1" layout:height="1"/></layout:boundingBox>')
      hostile_own_species(n, references = paste0(' id="r', k, '" stoichiometry="1" constant="true"'),
                          package = "layout", packaged = paste0(
        '<layout:listOfLayouts><layout:layout layout:id="L">',
        '<layout:dimensions layout:width="100" layout:height="100"/><layout:listOfSpeciesGlyphs>',
        paste0('<layout:speciesGlyph layout:id="sg', k, '" layout:species="S', k, '">', box,
               "</layout:speciesGlyph>", collapse = ""),
        "</layout:listOfSpeciesGlyphs><layout:listOfReactionGlyphs>",
        paste0('<layout:reactionGlyph layout:id="rg', k, '" layout:reaction="J', k, '">', box,
               '<layout:listOfSpeciesReferenceGlyphs><layout:speciesReferenceGlyph layout:id="srg', k,
               '" layout:speciesReference="r', k, '" layout:speciesGlyph="sg', k, '" layout:role="product">', box,
               "</layout:speciesReferenceGlyph></layout:listOfSpeciesReferenceGlyphs></layout:reactionGlyph>",
               collapse = ""),
        "</layout:listOfReactionGlyphs></layout:layout></layout:listOfLayouts>"))
    }),
    stop("unknown kind ", kind))
}
