# Small SBML fixtures and a runner that records what a conversion prints and raises.

# An SBML Level 3 document (Version 1 unless said otherwise) around the given model
# content, as text; `model` is the opening tag of the model element.
sbml_document <- function(body, version = 1, model = '<model id="m">') {
  paste(c('<?xml version="1.0" encoding="UTF-8"?>',
          sprintf('<sbml xmlns="http://www.sbml.org/sbml/level3/version%d/core" level="3" version="%d">',
                  version, version),
          model, body, '</model>', '</sbml>'), collapse = "\n")
}

# Writes an SBML Level 3 Version 1 document holding the model elements in body to a
# temporary file and returns its path.
sbml_l3_file <- function(body, fileext = ".xml") {
  path <- tempfile(fileext = fileext)
  writeLines(sbml_document(body), path)
  path
}

# MathML for a formula given as content markup.
mathml <- function(content) {
  paste0('<math xmlns="http://www.w3.org/1998/Math/MathML">', content, '</math>')
}

# Runs convertReactions (or another function of the same arguments) and returns the
# console lines, the error-stream lines, the error message (NA when none) and the
# warnings' messages.
run_conversion <- function(input, output, format = "R", convert = convertReactions) {
  error <- NA_character_
  warnings <- character()
  messages_file <- tempfile()
  messages_con <- file(messages_file, open = "wt")
  sink(messages_con, type = "message")
  console <- tryCatch(
    capture.output(withCallingHandlers(
      tryCatch(convert(input, output, format),
               error = function(e) error <<- conditionMessage(e)),
      warning = function(w) {
        warnings <<- c(warnings, conditionMessage(w))
        invokeRestart("muffleWarning")
      })),
    finally = {
      sink(type = "message")
      close(messages_con)
    })
  list(console = console, stderr = readLines(messages_file), error = error, warnings = warnings)
}

# The path of the bundled example model, from the source tree when the tests run on it.
example_model <- function() {
  path <- system.file("extdata", "example.xml", package = "velkor")
  if (!nzchar(path)) path <- file.path(Sys.getenv("VELKOR_SOURCE"), "inst", "extdata", "example.xml")
  path
}

# Sources a generated R/deSolve script into a fresh environment and returns it.
source_model <- function(path) {
  env <- new.env(parent = globalenv())
  suppressPackageStartupMessages(sys.source(path, envir = env))
  env
}

# Fixtures for the ways a conversion stops.

# A reaction without its required attribute 'fast': libSBML reports one error on reading.
model_with_read_error <- function() {
  sbml_l3_file(c(
    '<listOfCompartments><compartment id="c" size="1" constant="true"/></listOfCompartments>',
    '<listOfParameters><parameter id="k" value="1" constant="true"/></listOfParameters>',
    '<listOfReactions><reaction id="r" reversible="false"/></listOfReactions>'))
}

# SBML Level 3 Version 2 allows a document without a model.
document_without_model <- function() {
  path <- tempfile(fileext = ".xml")
  writeLines(c('<?xml version="1.0" encoding="UTF-8"?>',
               '<sbml xmlns="http://www.sbml.org/sbml/level3/version2/core" level="3" version="2"/>'),
             path)
  path
}

# 'ghost' names nothing in the model: the file reads cleanly, but reaction replacement
# refuses the inconsistent model.
model_refused_by_reaction_replacement <- function() {
  sbml_l3_file(c(
    '<listOfCompartments><compartment id="c" size="1" constant="true"/></listOfCompartments>',
    '<listOfSpecies><species id="S" compartment="c" initialAmount="1" hasOnlySubstanceUnits="true"',
    '  boundaryCondition="false" constant="false"/></listOfSpecies>',
    '<listOfReactions><reaction id="r" reversible="false" fast="false">',
    '  <listOfReactants><speciesReference species="S" stoichiometry="1" constant="true"/></listOfReactants>',
    paste0('  <kineticLaw>', mathml('<apply><times/><ci>ghost</ci><ci>S</ci></apply>'), '</kineticLaw>'),
    '</reaction></listOfReactions>'))
}

# A parameter without a value: the writer warns that it receives NaN.
model_with_undefined_parameter <- function() {
  sbml_l3_file('<listOfParameters><parameter id="k" constant="true"/></listOfParameters>')
}
