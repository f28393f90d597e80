# Small SBML Level 3 models written inline, and converting them to model files.

# An SBML Level 3 Version 1 document around the given model content.
sbml_l3 <- function(...) {
  paste0('<?xml version="1.0" encoding="UTF-8"?>\n',
         '<sbml xmlns="http://www.sbml.org/sbml/level3/version1/core" level="3" version="1">\n',
         '<model id="m">\n', paste(..., sep = "\n"), '\n</model>\n</sbml>\n')
}

# A reaction with one reactant (or none) and one product (or none) and the given rate.
sbml_reaction <- function(id, reactant = NULL, product = NULL, rate) {
  ref <- function(s) sprintf('<speciesReference species="%s" stoichiometry="1" constant="true"/>', s)
  paste0('<reaction id="', id, '" reversible="false" fast="false">',
         if (!is.null(reactant)) paste0('<listOfReactants>', ref(reactant), '</listOfReactants>'),
         if (!is.null(product)) paste0('<listOfProducts>', ref(product), '</listOfProducts>'),
         '<kineticLaw>', mathml(rate), '</kineticLaw></reaction>')
}

# Converts the SBML file at input to the format with run_conversion(); adds the generated
# file's exact text (NULL when no file is there) and its path.
convert_file_to <- function(input, format, output = tempfile()) {
  result <- run_conversion(input, output, format)
  result$text <- if (file_test("-f", output)) readChar(output, file.size(output), useBytes = TRUE)
  result$path <- output
  result
}

# Converts an SBML text to the R format, as convert_file_to() does.
convert_sbml_to_r <- function(sbml, output = tempfile(fileext = ".R")) {
  input <- tempfile(fileext = ".xml")
  writeLines(sbml, input)
  on.exit(unlink(input))
  convert_file_to(input, "R", output)
}

# The lines as one text, each ended by a newline, as the writers write them.
as_file_text <- function(lines) paste0(lines, "\n", collapse = "")
