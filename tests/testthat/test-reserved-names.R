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
    # keywords of C: C89's everywhere C is compiled, C99's restrict in C only
    list("compartment", "default", c("nlmixr2", "rxode2", "mrgsolve", "ubiquity", "Ubiquity")),
    list("parameter", "auto", c("nlmixr2", "rxode2", "mrgsolve", "ubiquity", "Ubiquity")),
    list("parameter", "restrict", c("nlmixr2", "rxode2", "ubiquity", "Ubiquity")),
    list("parameter", "exp", c("mrgsolve", "MATLAB", "matlab", "Julia", "julia", "ubiquity", "Ubiquity")),
    list("parameter", "InitialAmounts", c("R", "deSolve")),
    list("parameter", "M_PI", c("nlmixr2", "rxode2", "mrgsolve", "ubiquity", "Ubiquity")),
    list("parameter", "massbalances", c("Julia", "julia")),
    list("parameter", "y", c("MATLAB", "matlab", "ubiquity", "Ubiquity")),
    list("species", "N", c("ubiquity", "Ubiquity")),
    # names of C's math header: macros break every C target, functions and the like only
    # mrgsolve's C++, where they are declared in the global namespace; special functions such
    # as beta are not
    list("parameter", "true", setdiff(formats, c("R", "deSolve"))),
    list("parameter", "FP_NAN", c("nlmixr2", "rxode2", "mrgsolve", "ubiquity", "Ubiquity")),
    list("parameter", "isnan", c("nlmixr2", "rxode2", "mrgsolve")),
    list("parameter", "M_LN2l", "mrgsolve"),
    list("parameter", "gamma", "mrgsolve"),
    list("parameter", "y0", c("mrgsolve", "MATLAB", "matlab")),
    list("parameter", "significand", "mrgsolve"),
    list("parameter", "float_t", "mrgsolve"),
    list("parameter", "beta", character()),
    # macros of the headers that the generated files include, each reserved where it breaks
    # the build: of the C library (all three), of <errno.h> (mrgsolve and rxode2), of R's
    # headers (ubiquity and rxode2), of mrgsolve's and of rxode2's alone; then mrgsolve's own
    # list of names that it refuses
    list("parameter", "RAND_MAX", c("nlmixr2", "rxode2", "mrgsolve", "ubiquity", "Ubiquity")),
    list("parameter", "EXIT_SUCCESS", c("nlmixr2", "rxode2", "mrgsolve", "ubiquity", "Ubiquity")),
    list("parameter", "errno", c("nlmixr2", "rxode2", "mrgsolve")),
    list("parameter", "DBL_MAX", c("nlmixr2", "rxode2", "ubiquity", "Ubiquity")),
    list("parameter", "CLOCK_REALTIME", "mrgsolve"),
    list("species", "stdin", c("mrgsolve", "ubiquity", "Ubiquity")),
    list("parameter", "pred_V4", "mrgsolve"),
    list("parameter", "REALSXP", c("nlmixr2", "rxode2")),
    list("parameter", "pred_CL", c("mrgsolve", "ubiquity", "Ubiquity")),
    # what the other headers that mrgsolve's file includes declare in the global namespace:
    # the C library's functions and types, the rest of the math header's, mrgsolve's own; only
    # mrgsolve declares model names outside its functions. rxode2's parser refuses printf
    list("compartment", "rand", "mrgsolve"),
    list("parameter", "free", "mrgsolve"),
    list("species", "size_t", "mrgsolve"),
    list("parameter", "llround", "mrgsolve"),
    list("parameter", "databox", "mrgsolve"),
    list("parameter", "printf", c("nlmixr2", "rxode2", "mrgsolve")),
    list("parameter", "int", setdiff(formats, c("R", "deSolve", "MATLAB", "matlab", "Julia", "julia")))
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

test_that("identifiers that a target cannot take for their underscores or its own prefix get a letter in front", {
  h <- export_harness()
  julia <- c("Julia", "julia")
  # identifier, the identifiers already in the model, its new name, the formats that rename it
  cases <- list(
    list("_J0_k1", character(), "x_J0_k1", setdiff(formats, julia)),
    list("_", character(), "x_", formats),
    list("__", character(), "x__", formats),
    list("_k", c("x_k", "x_k_"), "x_k__", setdiff(formats, julia)),
    list("k_", character(), "k_", character()),
    list("SIMINT_p", character(), "xSIMINT_p", c("ubiquity", "Ubiquity"))
  )
  for (case in cases) {
    id <- case[[1]]
    model <- sbml_model(parameters = paste0(parameter_xml(id), paste(vapply(case[[2]], parameter_xml, ""), collapse = "")))
    for (format in c(formats, "r")) {
      renamed <- format %in% case[[4]]
      expected_id <- if (renamed) case[[3]] else id
      lines <- capture.output(result <- h$renameInModel(model, format))
      expect_equal(result$ids, paste("parameter", c(expected_id, case[[2]])), info = paste(id, format))
      expect_equal(lines, if (renamed) {
        sprintf("Renamed %s to %s: the name is reserved in %s.", id, expected_id, format)
      } else character(), info = paste(id, format))
    }
  }
})

test_that("identifiers equal to a name that the mrgsolve or ubiquity file makes of a state or variable are renamed", {
  h <- export_harness()
  made_names <- function(prefixes, suffixes, id) c(paste0(prefixes, id), paste0(id, suffixes))
  mrgsolve_made <- function(id) made_names(c("N_", "F_", "R_", "D_", "ALAG_", "dxdt_"), "_0", id)
  rename_lines <- function(old, new, format) sprintf("Renamed %s to %s: the name is reserved in %s.", old, new, format)
  # P is a state species, B follows an assignment rule and g a rate rule: mrgsolve makes names
  # of the states P and g, ubiquity names an output after each of P, g and B
  model <- sbml_model(
    compartments = compartment_xml("C"),
    species = paste0(species_xml("P"), species_xml("B")),
    parameters = paste0(parameter_xml("g", constant = FALSE),
                        paste(vapply(c(mrgsolve_made("P"), "N_B", "D_g", "P_out", "B_out", "g_out", "Q_P"),
                                     parameter_xml, ""), collapse = "")),
    rules = paste0(assignment_rule_xml("B", ci("g")), rate_rule_xml("g", cn(1))))
  renamed <- list(mrgsolve = c(mrgsolve_made("P"), "D_g"), ubiquity = c("P_out", "B_out", "g_out"))
  for (format in c(formats, "r")) {
    old <- if (tolower(format) %in% names(renamed)) renamed[[tolower(format)]] else character()
    new <- sub("$", "_", old)
    lines <- capture.output(result <- h$renameInModel(model, format))
    expect_equal(lines, rename_lines(old, new, format), info = format)
    expect_equal(result$renameMap[sort(names(result$renameMap))], stats::setNames(old, new)[sort(new)], info = format)
  }

  # The made names follow the renames: the species if becomes if_, so N_if stays and N_if_
  # moves on. The species N_A is a state whose name mrgsolve makes of the species A: it
  # becomes N_A_, and N_N_A, made of N_A before, stays.
  model <- sbml_model(
    compartments = compartment_xml("C"),
    species = paste0(species_xml("if"), species_xml("A"), species_xml("N_A")),
    parameters = paste0(parameter_xml("N_if"), parameter_xml("N_if_"), parameter_xml("N_N_A"),
                        parameter_xml("if_out"), parameter_xml("if__out")))
  lines <- capture.output(result <- h$renameInModel(model, "mrgsolve"))
  expect_equal(lines, rename_lines(c("if", "N_A", "N_if_"), c("if_", "N_A_", "N_if__"), "mrgsolve"))
  expect_equal(result$ids, c("compartment C", "species if_", "species A", "species N_A_", "parameter N_if",
                             "parameter N_if__", "parameter N_N_A", "parameter if_out", "parameter if__out"))
  lines <- capture.output(result <- h$renameInModel(model, "ubiquity"))
  expect_equal(lines, rename_lines(c("if", "if__out"), c("if_", "if__out_"), "ubiquity"))
})

test_that("the nlmixr2 file names no macro of C's math header, which rxode2's generated C would expand", {
  # the macros as the C compiler of R defines them here, without those that begin with "_"
  compiler <- strsplit(trimws(system2(file.path(R.home("bin"), "R"), c("CMD", "config", "CC"), stdout = TRUE)), " +")[[1]]
  skip_unless_available(nzchar(Sys.which(compiler[1])), "R's C compiler is not at hand")
  definitions <- suppressWarnings(system2(compiler[1], c(compiler[-1], "-E", "-dM", "-x", "c", "-"),
                                          input = c("#include <math.h>", "#include <stdbool.h>"), stdout = TRUE))
  skip_unless_available(is.null(attr(definitions, "status")), "R's C compiler does not list the macros")
  macros <- sort(unique(sub("^#define ([A-Za-z]\\w*).*$", "\\1", grep("^#define [A-Za-z]", definitions, value = TRUE))))
  expect_true(all(c("true", "false", "NAN", "INFINITY", "HUGE_VAL", "M_PI", "isnan") %in% macros))
  # a parameter of each name, all of them in the rate of S
  model <- sbml_model(
    compartments = compartment_xml("C"), species = species_xml("S"),
    parameters = paste(vapply(macros, parameter_xml, ""), collapse = ""),
    rules = rate_rule_xml("S", apply_ml("times", cn(-1), ci("S"), apply_ml("plus", paste(ci(macros), collapse = "")))))
  for (format in c("nlmixr2", "rxode2")) {
    result <- convert_sbml_text(model, format)
    expect_equal(result$error, NA_character_)
    expect_equal(grep("^Renamed ", result$console, value = TRUE),
                 sprintf("Renamed %s to %s_: the name is reserved in %s.", macros, macros, format))
    names <- unique(unlist(regmatches(result$text, gregexpr("[A-Za-z_][A-Za-z0-9_]*", result$text))))
    expect_equal(intersect(names, macros), character())
    assigned <- sub("^ +(\\S+) <- .*$", "\\1", grep("^ +\\S+ <- ", strsplit(result$text, "\n")[[1]], value = TRUE))
    parameters <- setdiff(assigned, c("C", "S(0)", "d/dt(S)"))
    expect_true(all(grepl("^[A-Za-z][A-Za-z0-9_]*$", parameters)))
    expect_setequal(parameters, paste0(macros, "_"))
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

test_that("the R file names renamed identifiers as the input does, and runs in daspk", {
  # A DAE: dB/dt = time * if with the algebraic rule if * if - B = 0; both "if" and the
  # parameter "time" are reserved in R. Then if = 1 + t / 4 and B = if^2.
  model <- sbml_model(
    compartments = compartment_xml("C"),
    species = paste0(species_xml("if"), species_xml("B")),
    parameters = parameter_xml("time", 0.5),
    rules = paste0(rate_rule_xml("B", apply_ml("times", ci("time"), ci("if"))),
                   "<algebraicRule>", mathml(apply_ml("minus", apply_ml("times", ci("if"), ci("if")), ci("B"))),
                   "</algebraicRule>"))
  result <- convert_sbml_to_r(model)
  expect_equal(result$error, NA_character_)
  expect_equal(result$warnings, character())
  expect_equal(result$console, c("Renamed if to if_: the name is reserved in R.",
                                 "Renamed time to time_: the name is reserved in R.",
                                 "Conversion completed.", "Number of ODEs - 2"))
  expect_identical(result$text, as_file_text(c(
    r_file_header(1, 2, 1, 2),
    "## Compartments ",
    "C = 1",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         `if` = 1,",
    "         B = 1",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "         `time` = 0.5",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Consistent initial derivatives for daspk.  The components for",
    "## states fixed by an algebraic rule are not read.",
    "InitialDerivatives <- with(as.list(c(InitialAmounts, parameters)), {",
    "   if_ = `if`",
    "   time_ = `time`",
    "   time = 0",
    "   c(",
    "         `if` = 0,",
    "         B = time_ * if_",
    "   )})",
    "",
    "## Solve with:",
    "##   solution <- daspk(y = InitialAmounts, dy = InitialDerivatives,",
    "##                     times = seq(0, 10, by = 0.1),",
    "##                     res = massBalances, parms = parameters)",
    "",
    "## Mass-Balances (ODEs)",
    "## This model carries algebraic rules, so it is a DAE: massBalances is",
    "## a residual function for daspk, not a derivative function for ode.",
    "massBalances <- function(time, states, derivs, params){",
    "",
    "   ## Get States Names ",
    "   if_ = states[[\"if\"]]",
    "   B = states[[\"B\"]]",
    "",
    "   ## Get Parameter Names ",
    "   time_ = params[[\"time\"]]",
    "",
    "   ## Residuals: 0 = d<state>/dt - f() for an integrated state,",
    "   ##            0 = g()               for one fixed by an algebraic rule",
    "   res_if_ = if_ * if_ - B  ## algebraic rule fixing if_",
    "   res_B = derivs[[\"B\"]] - (time_ * if_)",
    "",
    "   ## Make a list of Residuals",
    "   Residuals <- c(",
    "     res_if_ ,",
    "     res_B",
    "   )",
    "   return(list(Residuals))",
    "",
    "",
    "}",
    "")))

  skip_unless_package("deSolve")
  generated <- source_model(result$path)
  solution <- with(generated, deSolve::daspk(y = InitialAmounts, dy = InitialDerivatives, times = c(0, 1, 2),
                                             res = massBalances, parms = parameters))
  expect_equal(colnames(solution), c("time", "if", "B"))
  expect_equal(unname(solution[, "if"]), 1 + c(0, 1, 2) / 4, tolerance = 1e-4)
  expect_equal(unname(solution[, "B"]), (1 + c(0, 1, 2) / 4)^2, tolerance = 1e-4)
})

test_that("many renamed identifiers are followed in every reference, and the R file runs", {
  # thirty species that R refuses for their leading underscore, in the compartment "in" (an
  # R word), each decaying at the rate "next" (another), d_Sn/dt = -next * _Sn
  ids <- sprintf("_S%d", 1:30)
  model <- sbml_model(
    compartments = compartment_xml("in", size = 2),
    species = paste0(vapply(ids, species_xml, "", compartment = "in"), collapse = ""),
    parameters = parameter_xml("next", 0.5),
    rules = paste0(vapply(ids, function(id) rate_rule_xml(id, apply_ml("times", cn(-1), ci("next"), ci(id))), ""),
                   collapse = ""))
  capture.output(renamed <- export_harness()$renameInModel(model, "R"))
  expect_equal(renamed$references, sprintf("x%s in in_", ids))
  expect_equal(renamed$math, sprintf("x%s = -1 * next_ * x%s", ids, ids))
  result <- convert_sbml_to_r(model)
  expect_equal(result$error, NA_character_)
  expect_equal(result$warnings, character())
  expect_equal(result$console, c("Renamed in to in_: the name is reserved in R.",
                                 sprintf("Renamed %s to x%s: the name is reserved in R.", ids, ids),
                                 "Renamed next to next_: the name is reserved in R.",
                                 "Conversion completed.", "Number of ODEs - 30"))
  skip_unless_package("deSolve")
  generated <- source_model(result$path)
  solution <- with(generated, deSolve::ode(InitialAmounts, c(0, 2), massBalances, parameters,
                                           rtol = 1e-10, atol = 1e-12))
  expect_equal(colnames(solution), c("time", ids))
  expect_equal(unname(solution[2, ids] / solution[1, ids]), rep(exp(-1), 30), tolerance = 1e-6)
})
