# Small SBML Level 3 models written inline, converted to R/deSolve files.

# An SBML Level 3 Version 1 document around the given model content.
sbml_l3 <- function(...) {
  paste0('<?xml version="1.0" encoding="UTF-8"?>\n',
         '<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" level="3" version="1">\n',
         '<model id="m">\n', paste(..., sep = "\n"), '\n</model>\n</sbml>\n')
}

# MathML for a formula written in prefix form, e.g. mathml("<apply><times/><ci>k</ci><ci>A</ci></apply>").
mathml <- function(content) paste0('<math xmlns="http://www.w3.org/1998/Math/MathML">', content, '</math>')

# A reaction with one reactant (or none) and one product (or none) and the given rate.
sbml_reaction <- function(id, reactant = NULL, product = NULL, rate) {
  ref <- function(s) sprintf('<speciesReference species="%s" stoichiometry="1" constant="true"/>', s)
  paste0('<reaction id="', id, '" reversible="false" fast="false">',
         if (!is.null(reactant)) paste0('<listOfReactants>', ref(reactant), '</listOfReactants>'),
         if (!is.null(product)) paste0('<listOfProducts>', ref(product), '</listOfProducts>'),
         '<kineticLaw>', mathml(rate), '</kineticLaw></reaction>')
}

# Converts an SBML text to the R format. Returns the generated file's text (NULL when no
# file was written), the warnings' messages in order and the console output.
convert_sbml_to_r <- function(sbml, output = tempfile(fileext = ".R")) {
  input <- tempfile(fileext = ".xml")
  writeLines(sbml, input)
  on.exit(unlink(input))
  warnings <- character()
  console <- capture.output(withCallingHandlers(
    convertReactions(input, output, "R"),
    warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    }))
  text <- if (file.exists(output)) readChar(output, file.size(output), useBytes = TRUE)
  list(text = text, warnings = warnings, console = console, path = output)
}

# The lines as one text, each ended by a newline, as the writers write them.
as_file_text <- function(lines) paste0(lines, "\n", collapse = "")

# The generated file's fixed opening: the header, the model summary with the given
# counts of the converted model, and the loading of deSolve.
r_file_header <- function(compartments = 0, species = 0, parameters = 0, rules = 0,
                          unitDefinitions = 0, functionDefinitions = 0) {
  c("## Automatically generated model file by velkor at ",
    "## Writing the model ODEs for solving in R",
    "## Solving the model requires desolve package ",
    "",
    "## Model Summary ",
    paste0("## functionDefinitions: ", functionDefinitions),
    paste0("##     unitDefinitions: ", unitDefinitions),
    "##    compartmentTypes: 0",
    "##        speciesTypes: 0",
    paste0("##        compartments: ", compartments),
    paste0("##             species: ", species),
    paste0("##          parameters: ", parameters),
    "##  initialAssignments: 0",
    paste0("##               rules: ", rules),
    "##         constraints: 0",
    "##           reactions: 0",
    "##              events: 0",
    "",
    "## Load required packages",
    "library(deSolve)",
    "")
}
