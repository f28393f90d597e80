formats <- c("R", "deSolve", "nlmixr2", "rxode2", "mrgsolve", "MATLAB", "matlab", "Julia", "julia",
             "ubiquity", "Ubiquity")

test_that("each format reserves its own words, matched exactly", {
  h <- export_harness()
  # element, identifier, and the formats that rename it
  cases <- list(
    list("species", "time", formats),
    list("species", "if", formats),
    list("parameter", "pi", c("nlmixr2", "rxode2", "MATLAB", "matlab", "Julia", "julia")),
    list("parameter", "Time", c("nlmixr2", "rxode2")),
    list("parameter", "If", character()),
    list("compartment", "default", c("mrgsolve", "ubiquity", "Ubiquity")),
    list("parameter", "exp", c("mrgsolve", "MATLAB", "matlab", "Julia", "julia", "ubiquity", "Ubiquity")),
    list("parameter", "InitialAmounts", c("R", "deSolve")),
    list("parameter", "M_PI", c("nlmixr2", "rxode2", "mrgsolve", "ubiquity", "Ubiquity")),
    list("parameter", "massbalances", c("Julia", "julia"))
  )
  for (case in cases) {
    kind <- case[[1]]
    id <- case[[2]]
    model <- switch(kind,
      species = sbml_model(compartments = compartment_xml("C"), species = species_xml(id)),
      parameter = sbml_model(parameters = parameter_xml(id)),
      compartment = sbml_model(compartments = compartment_xml(id)))
    for (format in c(formats, "r", "Matlab")) {
      renamed <- format %in% case[[3]]
      expected_id <- if (renamed) paste0(id, "_") else id
      lines <- capture.output(result <- h$renameInModel(model, format))
      expect_equal(grep(paste0("^", kind, " "), result$ids, value = TRUE),
                   paste(kind, expected_id), info = paste(id, format))
      expect_equal(lines, if (renamed) {
        sprintf("Renamed %s to %s: the name is reserved in %s.", id, expected_id, format)
      } else character(), info = paste(id, format))
      expect_equal(result$renameMap,
                   if (renamed) stats::setNames(id, expected_id) else stats::setNames(character(), character()),
                   info = paste(id, format))
    }
  }
})

test_that("references follow the renamed identifiers; other kinds keep their identifiers but block them", {
  h <- export_harness()
  event <- paste0(
    '<event id="if" useValuesFromTriggerTime="true">',
    '<trigger initialValue="true" persistent="true">', mathml(apply_ml("lt", ci("time"), ci("next"))), "</trigger>",
    '<listOfEventAssignments><eventAssignment variable="time">', mathml(ci("next")), "</eventAssignment>",
    "</listOfEventAssignments></event>")
  units <- paste0(
    '<unitDefinition id="time"><listOfUnits><unit kind="second" exponent="1" scale="0" multiplier="1"/></listOfUnits></unitDefinition>',
    '<unitDefinition id="time_"><listOfUnits><unit kind="second" exponent="1" scale="0" multiplier="1"/></listOfUnits></unitDefinition>')
  model <- sbml_model(
    units = units,
    compartments = compartment_xml("C"),
    species = species_xml("time"),
    parameters = paste0(parameter_xml("next", constant = FALSE), parameter_xml("next_")),
    rules = paste0(assignment_rule_xml("next", apply_ml("times", cn(2), sub(">t<", ">time<", time_ml))),
                   rate_rule_xml("time", apply_ml("times", cn(-1), ci("next"), ci("time")))),
    events = event)
  lines <- capture.output(result <- h$renameInModel(model, "R"))
  expect_equal(lines, c("Renamed time to time__: the name is reserved in R.",
                        "Renamed next to next__: the name is reserved in R."))
  expect_equal(result$ids, c("unitDefinition time", "unitDefinition time_", "compartment C",
                             "species time__", "parameter next__", "parameter next_", "event if"))
  # The csymbol time is no reference to the species time and stays as it is.
  expect_equal(result$math, c("next__ = 2 * time",
                              "time__ = -1 * next__ * time__",
                              "when time__ < next__",
                              "time__ = next__"))
  expect_equal(result$renameMap, c(next__ = "next", time__ = "time"))
})

test_that("a model without reserved identifiers renames nothing", {
  h <- export_harness()
  model <- sbml_model(compartments = compartment_xml("cell"), species = species_xml("A", "cell"))
  lines <- capture.output(result <- h$renameInModel(model, "R"))
  expect_equal(lines, character())
  expect_equal(result$ids, c("compartment cell", "species A"))
  expect_length(result$renameMap, 0)
})
