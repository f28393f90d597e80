# Small SBML Level 3 models written from R, for tests that need a model built for one
# behaviour. Formulas are R expressions turned into MathML by `mathml_content`.

mathml_operators <- c("+" = "plus", "-" = "minus", "*" = "times", "/" = "divide", "^" = "power",
                      sin = "sin", cos = "cos", exp = "exp", log = "ln", abs = "abs")

# MathML content of an R expression (without the enclosing <math> element). Names are
# identifiers, except `time`, the time csymbol; calls of unknown functions become calls of
# user-defined functions.
mathml_content <- function(e) {
  if (is.numeric(e)) return(sprintf("<cn>%s</cn>", format(e, digits = 17)))
  if (is.name(e)) {
    name <- as.character(e)
    if (name == "time") {
      return("<csymbol encoding=\"text\" definitionURL=\"http://www.sbml.org/sbml/symbols/time\">time</csymbol>")
    }
    return(sprintf("<ci>%s</ci>", name))
  }
  f <- as.character(e[[1]])
  args <- vapply(as.list(e)[-1], mathml_content, "")
  if (f == "(") return(args[[1]])
  head <- if (f %in% names(mathml_operators)) sprintf("<%s/>", mathml_operators[[f]]) else sprintf("<ci>%s</ci>", f)
  sprintf("<apply>%s%s</apply>", head, paste(args, collapse = ""))
}

math <- function(e) mathml(mathml_content(e))

attrs <- function(...) {
  a <- list(...)
  a <- a[!vapply(a, is.null, TRUE)]
  if (length(a) == 0) return("")
  values <- vapply(a, function(v) if (is.logical(v)) tolower(as.character(v)) else format(v, digits = 17), "")
  paste0(" ", paste0(names(a), "=\"", values, "\"", collapse = " "))
}

sbml_compartment <- function(id, size = 1, constant = TRUE, dimensions = 3) {
  sprintf("<compartment%s/>", attrs(id = id, spatialDimensions = dimensions, size = size, constant = constant))
}

sbml_species <- function(id, amount = NULL, concentration = NULL, compartment = "c",
                         substance_units = FALSE, boundary = FALSE, constant = FALSE, factor = NULL) {
  sprintf("<species%s/>", attrs(id = id, compartment = compartment, initialAmount = amount,
                                initialConcentration = concentration, hasOnlySubstanceUnits = substance_units,
                                boundaryCondition = boundary, constant = constant, conversionFactor = factor))
}

sbml_parameter <- function(id, value = NULL, constant = TRUE) {
  sprintf("<parameter%s/>", attrs(id = id, value = value, constant = constant))
}

# A species reference of a reaction; constant defaults to true without an identifier.
sbml_ref <- function(species, stoichiometry = 1, id = NULL, constant = is.null(id)) {
  sprintf("<speciesReference%s/>", attrs(id = id, species = species, stoichiometry = stoichiometry,
                                         constant = constant))
}

sbml_reaction_refs <- function(id, reactants = character(), products = character(), law = NULL,
                          local = numeric()) {
  list_of <- function(tag, refs) if (length(refs)) sprintf("<%s>%s</%s>", tag, paste(refs, collapse = ""), tag) else ""
  locals <- if (length(local)) {
    sprintf("<listOfLocalParameters>%s</listOfLocalParameters>",
            paste(sprintf("<localParameter id=\"%s\" value=\"%s\"/>", names(local), format(local, digits = 17)), collapse = ""))
  } else ""
  kinetic <- if (is.null(law)) "" else sprintf("<kineticLaw>%s%s</kineticLaw>", math(law), locals)
  sprintf("<reaction%s>%s%s%s</reaction>", attrs(id = id, reversible = FALSE, fast = FALSE),
          list_of("listOfReactants", reactants), list_of("listOfProducts", products), kinetic)
}

# A function definition: arguments are names, body an R expression over them.
sbml_function <- function(id, arguments, body) {
  bvars <- paste(sprintf("<bvar><ci>%s</ci></bvar>", arguments), collapse = "")
  sprintf("<functionDefinition id=\"%s\">%s</functionDefinition>", id,
          mathml(sprintf("<lambda>%s%s</lambda>", bvars, mathml_content(body))))
}

sbml_assignment_rule <- function(variable, e) sprintf("<assignmentRule variable=\"%s\">%s</assignmentRule>", variable, math(e))
sbml_rate_rule <- function(variable, e) sprintf("<rateRule variable=\"%s\">%s</rateRule>", variable, math(e))
sbml_algebraic_rule <- function(e) sprintf("<algebraicRule>%s</algebraicRule>", math(e))
sbml_initial_assignment <- function(symbol, e) sprintf("<initialAssignment symbol=\"%s\">%s</initialAssignment>", symbol, math(e))

# Writes an SBML Level 3 file (Version 1 unless said otherwise) with the given elements and
# returns its path.
sbml_file <- function(compartments = sbml_compartment("c"), species = character(), parameters = character(),
                      functions = character(),
                      initial = character(), rules = character(), reactions = character(),
                      factor = NULL, path = tempfile(fileext = ".xml"), version = 1) {
  list_of <- function(tag, items) if (length(items)) sprintf("<%s>%s</%s>", tag, paste(items, collapse = "\n"), tag) else ""
  body <- paste(list_of("listOfFunctionDefinitions", functions), list_of("listOfCompartments", compartments), list_of("listOfSpecies", species),
                list_of("listOfParameters", parameters), list_of("listOfInitialAssignments", initial),
                list_of("listOfRules", rules), list_of("listOfReactions", reactions), sep = "\n")
  writeLines(sbml_document(body, version = version,
                           model = sprintf("<model%s>", attrs(id = "m", conversionFactor = factor))), path)
  path
}

# Converts an SBML file to an R/deSolve script and sources it: returns the script's
# environment, with the script's lines in `lines` and the conversion's warnings in
# `warnings`. A conversion that stops fails the calling test with libSBML's listing.
converted <- function(path) {
  out <- tempfile(fileext = ".R")
  run <- run_conversion(path, out)
  if (!is.na(run$error)) stop("conversion failed: ", run$error, "\n", paste(run$stderr, collapse = "\n"))
  env <- source_model(out)
  env$lines <- readLines(out)
  env$warnings <- run$warnings
  env
}

# The derivatives (named by state) and the assignment-rule outputs of a converted model at
# time t and its initial state.
rates_at <- function(env, t = 0) {
  result <- env$massBalances(t, env$InitialAmounts, env$parameters)
  derivatives <- setNames(result[[1]], names(env$InitialAmounts))
  c(derivatives, if (length(result) > 1) result[[2]])
}

# Solves a converted ODE model with deSolve at the given times.
solved <- function(env, times) {
  as.data.frame(deSolve::ode(env$InitialAmounts, times, env$massBalances, env$parameters,
                             rtol = 1e-10, atol = 1e-12))
}
