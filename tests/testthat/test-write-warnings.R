# What a generated file cannot honour is said in one R warning per construct, after the
# warnings that every writer raises before it writes: small models, each with one such
# construct, converted to every format, with the whole texts of the warnings.

warning_targets <- c(R = "deSolve", mrgsolve = "mrgsolve", nlmixr2 = "rxode2", MATLAB = "MATLAB",
                     Julia = "Julia", ubiquity = "ubiquity")

# S -> P at the rate k * S (or the given rate, MathML content) in compartment c, with the
# further lists of the model given as XML in `extra`; Level 3 Version 1 unless said otherwise.
unhonoured_model <- function(extra = "", rate = "<apply><times/><ci>k</ci><ci>S</ci></apply>",
                             fast = FALSE, parameters = "", version = 1, comp = FALSE) {
  reaction <- sbml_reaction("r", reactant = "S", product = "P", rate = rate)
  if (version == 2) reaction <- sub(' fast="false"', "", reaction, fixed = TRUE)
  if (fast) reaction <- sub('fast="false"', 'fast="true"', reaction, fixed = TRUE)
  text <- sbml_document(paste0(
    '<listOfCompartments><compartment id="c" spatialDimensions="3" size="1" constant="true"/></listOfCompartments>',
    '<listOfSpecies>',
    '<species id="S" compartment="c" initialAmount="10" hasOnlySubstanceUnits="true" boundaryCondition="false" constant="false"/>',
    '<species id="P" compartment="c" initialAmount="0" hasOnlySubstanceUnits="true" boundaryCondition="false" constant="false"/>',
    '</listOfSpecies>',
    '<listOfParameters><parameter id="k" value="0.5" constant="true"/>', parameters, '</listOfParameters>',
    extra, '<listOfReactions>', reaction, '</listOfReactions>'), version = version)
  if (!comp) return(text)
  sub(' level="3" version="1">',
      ' xmlns:comp="http://www.sbml.org/sbml/level3/version1/comp/version1" level="3" version="1" comp:required="true">',
      sub("</model>", paste0(
        '<comp:listOfSubmodels><comp:submodel comp:id="inner" comp:modelRef="decay"/></comp:listOfSubmodels></model>',
        '<comp:listOfModelDefinitions><comp:modelDefinition id="decay">',
        '<listOfParameters><parameter id="q" value="1" constant="false"/></listOfParameters>',
        '<listOfRules><rateRule variable="q">', mathml("<apply><minus/><ci>q</ci></apply>"), '</rateRule></listOfRules>',
        '</comp:modelDefinition></comp:listOfModelDefinitions>'), text, fixed = TRUE), fixed = TRUE)
}

delay_of <- function(x) {
  paste0('<apply><csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/delay">delay</csymbol>',
         x, '<cn>0.5</cn></apply>')
}
event_setting_s <- function(at, value) {
  paste0('<event useValuesFromTriggerTime="true"><trigger initialValue="false" persistent="true">',
         mathml(paste0("<apply><gt/>", time_ml, "<cn>", at, "</cn></apply>")), '</trigger>',
         '<listOfEventAssignments><eventAssignment variable="S">', mathml(paste0("<cn>", value, "</cn>")),
         '</eventAssignment></listOfEventAssignments></event>')
}
# A reaction P -> S with the given kinetic law (XML; "" for none), for a model of the
# given Level 3 version, added to a model's reactions.
reaction_without_rate <- function(law, version = 1) {
  paste0('<reaction id="back" reversible="false"', if (version == 1) ' fast="false"', '><listOfReactants>',
         '<speciesReference species="P" stoichiometry="1" constant="true"/></listOfReactants><listOfProducts>',
         '<speciesReference species="S" stoichiometry="1" constant="true"/></listOfProducts>', law, '</reaction>')
}
with_reaction <- function(model, reaction) {
  sub("</listOfReactions>", paste0(reaction, "</listOfReactions>"), model, fixed = TRUE)
}
two_events <- paste0("<listOfEvents>", event_setting_s(1, 10), event_setting_s(2, 5), "</listOfEvents>")
one_constraint <- paste0("<listOfConstraints><constraint>", mathml("<apply><lt/><ci>S</ci><cn>100</cn></apply>"),
                         "</constraint></listOfConstraints>")

# The warnings' texts, for a target.
events_left_out <- function(target, n) {
  paste0("The model has ", n, " event(s), which ", target, " does not carry out: the generated file leaves ",
         "them out, so it simulates the model as if no event ever fired.")
}
fast_reactions_integrated <- function(target, n) {
  paste0("The model has ", n, " fast reaction(s), which ", target, " does not hold at equilibrium: the ",
         "generated file integrates their kinetic laws like those of any other reaction, so the species they ",
         "change approach equilibrium at the pace of those laws rather than at once.")
}
no_function_for <- function(target, name) {
  paste0("The model calls ", name, ", which ", target, " has no function for: the generated file writes the ",
         "calls as they stand, and ", target, " stops with an error on them.")
}
without_kinetic_law <- function(target, n) {
  paste0("The model has ", n, " reaction(s) without a kinetic law: the generated file for ", target,
         " gives them no rate, so they change none of their species.")
}
constraints_left_out <- function(target, n) {
  paste0("The model has ", n, " constraint(s), which ", target, " does not check: the generated file leaves ",
         "them out, so a simulation that breaks them runs on without a word.")
}
submodels_left_out <- function(target, n) {
  paste0("The model has ", n, " submodel(s) of the comp package, which velkor does not flatten: the ",
         "generated file for ", target, " leaves them out, so it simulates the top-level model alone.")
}
ubiquity_delay <- paste("ubiquity has no equivalent for: delay. They were written out unchanged and the system",
                        "file will not build until they are replaced.")
algebraic_not_enforced <- function(target) {
  paste(target, "cannot enforce the 1 algebraic rule(s) in this model. They are written out as comments, and",
        "the species they constrain are left at a zero derivative, so the generated code runs but does not",
        "honour the constraint.")
}
without_dae <- c("mrgsolve", "rxode2", "ubiquity")

# Each case: the model, its warnings for a target, and the same model without what the file
# cannot honour (NULL where there is none): the files of the two may differ only in the
# header lines that count the model's events and constraints.
unhonoured_cases <- list(
  events = list(
    model = unhonoured_model(two_events), plain = unhonoured_model(),
    warnings = function(target) events_left_out(target, 2)),
  fast = list(
    model = unhonoured_model(fast = TRUE), plain = unhonoured_model(),
    warnings = function(target) fast_reactions_integrated(target, 1)),
  # P -> S without a kinetic law
  without_law = list(
    model = with_reaction(unhonoured_model(), reaction_without_rate("")), plain = unhonoured_model(),
    warnings = function(target) without_kinetic_law(target, 1)),
  # and, at Level 3 Version 2, where its formula is optional, with a kinetic law that has none
  law_without_math = list(
    model = with_reaction(unhonoured_model(version = 2), reaction_without_rate(paste0(
      '<kineticLaw><listOfLocalParameters><localParameter id="kb" value="1"/></listOfLocalParameters>',
      '</kineticLaw>'), version = 2)),
    warnings = function(target) without_kinetic_law(target, 1)),
  constraint = list(
    model = unhonoured_model(one_constraint), plain = unhonoured_model(),
    warnings = function(target) constraints_left_out(target, 1)),
  submodel = list(
    model = unhonoured_model(comp = TRUE), plain = unhonoured_model(),
    warnings = function(target) submodels_left_out(target, 1)),
  # rxode2 has a delay of its own for states; ubiquity names delay in its own warning
  delay = list(
    model = unhonoured_model(rate = paste0("<apply><times/><ci>k</ci>", delay_of("<ci>S</ci>"), "</apply>")),
    warnings = function(target) switch(target, rxode2 = character(), ubiquity = ubiquity_delay,
                                       no_function_for(target, "delay"))),
  rate_of = list(
    model = unhonoured_model(version = 2, parameters = '<parameter id="v" value="0" constant="false"/>',
                             extra = paste0('<listOfRules><assignmentRule variable="v">', mathml(paste0(
                               '<apply><csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/',
                               'symbols/rateOf">rateOf</csymbol><ci>S</ci></apply>')), '</assignmentRule></listOfRules>')),
    warnings = function(target) if (target == "rxode2") character() else no_function_for(target, "rateOf")),
  # a rule that the file writes as a comment calls nothing: only the DAE form writes it
  delay_in_algebraic_rule = list(
    model = unhonoured_model(parameters = '<parameter id="v" value="1" constant="false"/>',
                             extra = paste0('<listOfRules><algebraicRule>', mathml(paste0(
                               '<apply><minus/><apply><times/><ci>v</ci><ci>v</ci></apply>', delay_of("<ci>S</ci>"),
                               '</apply>')), '</algebraicRule></listOfRules>')),
    warnings = function(target) {
      if (!target %in% without_dae) return(no_function_for(target, "delay"))
      c(if (target == "ubiquity") ubiquity_delay, algebraic_not_enforced(target))
    }),
  # after the warnings raised before: one for each construct, in this order
  several = list(
    model = unhonoured_model(paste0(one_constraint, two_events), fast = TRUE,
                             parameters = '<parameter id="w" constant="true"/>'),
    warnings = function(target) c(
      paste0("No value is defined for w, so ", target, " receives NaN for it. If an algebraic rule determines ",
             "it, velkor could not solve that rule for it: only a rule linear in a single undetermined variable ",
             "is solved."),
      events_left_out(target, 2), fast_reactions_integrated(target, 1), constraints_left_out(target, 1)))
)

# The files of a model and of the same model without some construct differ at most in the
# lines of the header that count events and constraints.
expect_same_but_counts <- function(text, plain, label) {
  lines <- strsplit(text, "\n", fixed = TRUE)[[1]]
  plain_lines <- strsplit(plain, "\n", fixed = TRUE)[[1]]
  expect_identical(length(lines), length(plain_lines), label = label)
  if (length(lines) != length(plain_lines)) return(invisible())
  differing <- lines[lines != plain_lines]
  expect_true(all(grepl("^(##|%|#) +(events|constraints): [0-9]+$", differing)), label = label)
}

test_that("each writer warns about what its file leaves out or cannot run, and writes the same file", {
  for (name in names(unhonoured_cases)) {
    case <- unhonoured_cases[[name]]
    for (format in names(warning_targets)) {
      label <- sprintf("%s to %s", name, format)
      # the same output path for both, which the MATLAB file names its function after
      output <- tempfile()
      result <- convert_sbml_text(case$model, format, output)
      expect_identical(result$error, NA_character_, label = label)
      expect_true("Conversion completed." %in% result$console, label = label)
      expect_identical(result$warnings, case$warnings(warning_targets[[format]]), label = label)
      if (!is.null(case$plain)) {
        plain <- convert_sbml_text(case$plain, format, output)
        expect_identical(plain$warnings, character(), label = label)
        expect_same_but_counts(result$text, plain$text, label)
      }
    }
  }
})

test_that("the calls of delay and rateOf that deSolve has no function for stop its solver", {
  for (name in c("delay", "rate_of")) {
    result <- convert_sbml_text(unhonoured_cases[[name]]$model, "R", tempfile(fileext = ".R"))
    model <- source_model(result$path)
    expect_error(deSolve::ode(model$InitialAmounts, c(0, 1), model$massBalances, model$parameters),
                 sprintf('could not find function "%s"', if (name == "delay") "delay" else "rateOf"), fixed = TRUE)
  }
})

test_that("fast reactions are counted alike along the direct route and through libSBML's converters", {
  # Level 2 Version 4, where fast is optional: one fast reaction of two
  reaction <- function(id, fast, reactant, product = NULL) {
    ref <- function(species) sprintf('<speciesReference species="%s"/>', species)
    paste0('<reaction id="', id, '" reversible="false"', if (fast) ' fast="true"', '>',
           '<listOfReactants>', ref(reactant), '</listOfReactants>',
           if (!is.null(product)) paste0('<listOfProducts>', ref(product), '</listOfProducts>'),
           '<kineticLaw>', mathml(sprintf("<apply><times/><ci>k</ci><ci>%s</ci></apply>", reactant)),
           '</kineticLaw></reaction>')
  }
  input <- tempfile(fileext = ".xml")
  writeLines(c(
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<sbml xmlns="http://www.sbml.org/sbml/level2/version4" level="2" version="4"><model id="m">',
    '<listOfCompartments><compartment id="c" size="1"/></listOfCompartments>',
    '<listOfSpecies><species id="S" compartment="c" initialAmount="10"/>',
    '<species id="P" compartment="c" initialAmount="0"/></listOfSpecies>',
    '<listOfParameters><parameter id="k" value="0.5"/></listOfParameters>',
    '<listOfReactions>', reaction("r1", TRUE, "S", "P"), reaction("r2", FALSE, "P"), '</listOfReactions>',
    '</model></sbml>'), input)
  for (direct in c(TRUE, FALSE)) {
    label <- paste("direct:", direct)
    result <- convert_along_route(input, "mrgsolve", direct)
    expect_identical(result$error, NA_character_, label = label)
    expect_identical(result$direct, direct, label = label)
    expect_identical(result$warnings, fast_reactions_integrated("mrgsolve", 1), label = label)
  }
})
