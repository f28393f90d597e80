# Documents of the comp package whose model definitions hold what the guards refuse in a
# model. libSBML's comp checks validate every model definition as a model and flatten the
# ones that submodels name, reading the files of external model definitions; there these
# shapes ended the R session (a missing formula dereferenced, function calls expanded
# without end) or kept it busy for good (a long chain of assignment rules). The conversion
# refuses them along both routes before libSBML's checks see them; getModel, which neither
# validates nor flattens, reads them.

# The content of the model of a hostile_l3 document, without its <model> element.
model_content <- function(document) sub('(?s).*<model id="m">(.*)</model>.*', "\\1", document, perl = TRUE)

# A Level 3 Version 2 document of the comp package: hostile_l3's plain model with a
# submodel of `ref`, and the model definition M1 holding the model of `definition` (a
# hostile_l3 document). `external` names a file and the model in it of the external model
# definition "ext".
comp_document <- function(definition, ref = "M1", external = NULL) {
  paste0(
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    '<sbml xmlns="http://www.sbml.org/sbml/level3/version2/core" level="3" version="2"',
    ' xmlns:comp="http://www.sbml.org/sbml/level3/version1/comp/version1" comp:required="true">\n',
    '<model id="m">', model_content(hostile_l3()),
    '<comp:listOfSubmodels><comp:submodel comp:id="sub" comp:modelRef="', ref, '"/></comp:listOfSubmodels>',
    "</model>\n",
    if (!is.null(external)) {
      paste0('<comp:listOfExternalModelDefinitions><comp:externalModelDefinition comp:id="ext" comp:source="',
             external[[1]], '" comp:modelRef="', external[[2]], '"/></comp:listOfExternalModelDefinitions>')
    },
    '<comp:listOfModelDefinitions><comp:modelDefinition id="M1">', model_content(definition),
    "</comp:modelDefinition></comp:listOfModelDefinitions>\n</sbml>\n")
}

# The model definition (a hostile_l3 document, or hostile_sbml's kind and size) and the
# reason of the refusal, one row for each guard of a model.
comp_guard_cases <- list(
  list(hostile_l3(law = ""),
       "kinetic law of reaction 'J0': formula with an operation that has no operator"),
  list(hostile_l3(parameters = hostile_parameters("q"),
                  rules = paste0('<assignmentRule variable="q">', mathml("<apply/>"), "</assignmentRule>")),
       "assignment rule for 'q': formula with an operation that has no operator"),
  list(hostile_l3(parameters = hostile_parameters("q", constant = TRUE),
                  assignments = paste0('<initialAssignment symbol="q">', mathml("<apply><quotient/></apply>"),
                                       "</initialAssignment>")),
       "initial assignment to 'q': formula applies 'quotient' to 0 argument(s), fewer than it takes"),
  list(list("no_body", 1), "function definition 'f' has no body"),
  list(list("empty_bvar", 1), "function definition 'f' has no body"),
  list(list("self", 1), "function definition 'f' calls itself"),
  list(list("mutual", 1), "function definitions call each other in a cycle: f -> g -> f"),
  list(list("calls", 150), "function definitions nest calls deeper than 100 levels: f1 -> f2 -> f3 -> ... -> f150 -> g"),
  list(list("rule_cycle", 2), "assignment rules form a cycle: a1 -> a2 -> a1"),
  list(list("rules", 300),
       "assignments depend on each other in a chain longer than 100: a1 -> a2 -> a3 -> ... -> a299 -> a300"),
  list(list("hub", 20001),
       "species 'S' is changed by more than 20000 reactions: its rate would be a sum nested that deep")
)

test_that("comp model definitions that the guards refuse in a model are refused along both routes", {
  dir <- tempfile("comp")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  input <- file.path(dir, "model.xml")
  external <- file.path(dir, "external.xml")
  output <- file.path(dir, "model.R")
  refused <- function(label, reason) {
    refusal <- sprintf("Cannot read '%s': %s.  Nothing was written.", input, reason)
    expect_identical(run_conversion(input, output)$error, refusal, label = label)
    expect_identical(convert_along_route(input, "R", direct = FALSE)$error, refusal, label = label)
    expect_false(file.exists(output), label = label)
    # the handle reads the file as it stands
    expect_null(access_console(getModel(input))$error, label = label)
  }

  for (case in comp_guard_cases) {
    definition <- if (is.list(case[[1]])) hostile_sbml(case[[1]][[1]], case[[1]][[2]]) else case[[1]]
    writeLines(comp_document(definition), input, sep = "")
    refused(case[[2]], paste0("model definition 'M1', ", case[[2]]))
  }

  # An external model file: its model and its model definitions alike, and its MathML held
  # to its shape as the document's is.
  misread <- comp_document(hostile_l3(law = "<apply><times/><ci/><ci>p</ci></apply>"))
  for (case in list(list(hostile_sbml("rules", 300), "m", "assignments depend on each other in a chain longer than 100: a1 -> a2 -> a3 -> ... -> a299 -> a300"),
                    list(comp_document(hostile_sbml("self", 1)), "M1", "model definition 'M1', function definition 'f' calls itself"),
                    list(misread, "M1", "line 4, <kineticLaw> in 'J0': formula with an empty <ci>, not a name"))) {
    writeLines(case[[1]], external, sep = "")
    writeLines(comp_document(hostile_l3(), ref = "ext", external = list(basename(external), case[[2]])), input, sep = "")
    refused(case[[3]], sprintf("external model file '%s': %s", external, case[[3]]))
  }

  # The well-formed neighbours convert along both routes, to the same file.
  writeLines(comp_document(hostile_l3()), external, sep = "")
  for (sbml in list(comp_document(hostile_l3()),
                    comp_document(hostile_l3(), ref = "ext", external = list(basename(external), "M1")))) {
    writeLines(sbml, input, sep = "")
    direct <- convert_along_route(input, "R", direct = TRUE)
    converters <- convert_along_route(input, "R", direct = FALSE)
    expect_identical(direct$error, NA_character_)
    expect_true(direct$direct)
    expect_identical(converters[c("error", "text", "warnings")], direct[c("error", "text", "warnings")])
  }
})
