# Small SBML Level 3 models written inline, and converting them to model files.

# An SBML Level 3 Version 1 document around the given model content.
sbml_l3 <- function(...) sbml_document(paste(..., sep = "\n"))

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

# The same for an SBML text.
convert_sbml_text <- function(sbml, format, output = tempfile()) {
  input <- tempfile(fileext = ".xml")
  writeLines(sbml, input)
  on.exit(unlink(input))
  convert_file_to(input, format, output)
}

convert_sbml_to_r <- function(sbml, output = tempfile(fileext = ".R")) {
  convert_sbml_text(sbml, "R", output)
}

# The lines as one text, each ended by a newline, as the writers write them.
as_file_text <- function(lines) paste0(lines, "\n", collapse = "")
