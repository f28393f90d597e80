# Compiles a harness file of the tests with Rcpp::sourceCpp against the source tree in
# VELKOR_SOURCE and libSBML (and the further libraries given) and returns the environment
# that holds its functions.
compile_harness <- function(file, libraries = character()) {
  src <- normalizePath(file.path(source_tree(), "src"))
  skip_unless_available(nzchar(Sys.which("pkg-config")), "pkg-config is not installed")
  cflags <- system2("pkg-config", c("--cflags", "libsbml"), stdout = TRUE)
  libs <- system2("pkg-config", c("--libs", "libsbml"), stdout = TRUE)
  old <- Sys.getenv(c("PKG_CPPFLAGS", "PKG_LIBS"), unset = NA)
  on.exit(for (name in names(old)) {
    if (is.na(old[[name]])) Sys.unsetenv(name) else do.call(Sys.setenv, as.list(old[name]))
  })
  Sys.setenv(PKG_CPPFLAGS = paste0("-I", src, " ", paste(cflags, collapse = " ")),
             PKG_LIBS = paste(c(shQuote(libraries), libs), collapse = " "))
  env <- new.env()
  Rcpp::sourceCpp(test_path(file), env = env, cacheDir = tempfile("harness"),
                  showOutput = FALSE, verbose = FALSE)
  env
}

# The harness of export-harness.cpp, compiled once per test run.
export_harness <- local({
  harness <- NULL
  function() {
    if (is.null(harness)) harness <<- compile_harness("export-harness.cpp")
    harness
  }
})

# An SBML Level 3 Version 2 model around the given element lists (each a string of XML),
# as text; Version 2 for max and min.
sbml_model <- function(compartments = "", species = "", parameters = "", rules = "",
                       events = "", units = "") {
  section <- function(tag, body) if (nzchar(body)) sprintf("<%s>%s</%s>", tag, body, tag) else ""
  sbml_document(paste0(section("listOfUnitDefinitions", units),
                       section("listOfCompartments", compartments),
                       section("listOfSpecies", species),
                       section("listOfParameters", parameters),
                       section("listOfRules", rules),
                       section("listOfEvents", events)),
                version = 2)
}

compartment_xml <- function(id, size = 1, constant = TRUE) {
  sprintf('<compartment id="%s" size="%s" constant="%s"/>', id, size, tolower(constant))
}

species_xml <- function(id, compartment = "C", amount = 1, only_substance = FALSE) {
  sprintf(paste0('<species id="%s" compartment="%s" initialAmount="%s" hasOnlySubstanceUnits="%s"',
                 ' boundaryCondition="false" constant="false"/>'),
          id, compartment, amount, tolower(only_substance))
}

parameter_xml <- function(id, value = 1, constant = TRUE) {
  sprintf('<parameter id="%s" value="%s" constant="%s"/>', id, value, tolower(constant))
}

# Rules take their formula as MathML content (the inside of <math>; mathml() wraps it).
assignment_rule_xml <- function(variable, content) {
  sprintf('<assignmentRule variable="%s">%s</assignmentRule>', variable, mathml(content))
}

rate_rule_xml <- function(variable, content) {
  sprintf('<rateRule variable="%s">%s</rateRule>', variable, mathml(content))
}

# MathML pieces for the formulas of the tests.
ci <- function(id) sprintf("<ci>%s</ci>", id)
cn <- function(value) sprintf("<cn>%s</cn>", value)
apply_ml <- function(op, ...) sprintf("<apply><%s/>%s</apply>", op, paste0(..., collapse = ""))
time_ml <- '<csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/time">t</csymbol>'

# The first lines of every R file: the header and the model summary with the given counts.
r_file_header <- function(compartments, species, parameters, rules) {
  c("## Automatically generated model file by velkor at ",
    "## Writing the model ODEs for solving in R",
    "## Solving the model requires desolve package ",
    "",
    "## Model Summary ",
    "## functionDefinitions: 0",
    "##     unitDefinitions: 0",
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
    "",
    "## Units Definitions",
    "")
}
