test_that("differentiate follows its rules, drops zero terms and simplifies nothing else", {
  h <- export_harness()
  # formula, variable ("time" is the csymbol time), derivative in R's syntax (NA: cannot be formed)
  cases <- matrix(ncol = 3, byrow = TRUE, c(
    "1 + 0.1 * time", "time", "1 * 0.1",
    "3", "x", "0",
    "y + 2", "x", "0",
    "x", "x", "1",
    "x + y + x", "x", "1 + 1",
    "2 * x", "x", "1 * 2",
    "x * y * x", "x", "1 * y * x + 1 * x * y",
    "-x", "x", "-1",
    "x - y", "x", "1",
    "y - x", "x", "-1",
    "x - x", "x", "1 - 1",
    "x / y", "x", "1 / y",
    "y / x", "x", "(0 - y * 1) / x^2",
    "x / x", "x", "(1 * x - x * 1) / x^2",
    "x^2", "x", "2 * x^(2 - 1) * 1",
    "2^x", "x", "2^x * log(2) * 1",
    "sqrt(x)", "x", "(1 / 2) * x^(1 / 2 - 1) * 1",
    "root(3, x)", "x", "(1 / 3) * x^(1 / 3 - 1) * 1",
    "sin(x)", "x", "cos(x) * 1",
    "cos(2 * x)", "x", "-sin(2 * x) * (1 * 2)",
    "tan(x)", "x", "cos(x)^-2 * 1",
    "sinh(x)", "x", "cosh(x) * 1",
    "cosh(x)", "x", "sinh(x) * 1",
    "tanh(x)", "x", "cosh(x)^-2 * 1",
    "exp(2 * x)", "x", "1 * 2 * exp(2 * x)",
    "ln(x)", "x", "1 / x",
    "log10(x)", "x", "1 / (x * log(10))",
    "log(2, x)", "x", "1 / (x * log(2))",
    "log(x, 2)", "x", NA,
    "floor(time)", "time", NA,
    "abs(x)", "x", NA,
    "max(x, 1)", "x", NA,
    "piecewise(1, x < 5, 2)", "x", NA,
    "asin(x)", "x", NA,
    "x + floor(x)", "x", NA,
    "floor(y) * x", "x", "1 * floor(y)",
    "abs(x)", "y", "0"
  ))
  got <- vapply(seq_len(nrow(cases)), function(i) h$derivativeText(cases[i, 1], cases[i, 2]), "")
  expect_equal(got, cases[, 3], label = paste("derivatives of", paste(cases[, 1], collapse = "; ")))
})

test_that("buildCompartmentRates substitutes rules, applies the chain rule and refuses what it cannot form", {
  h <- export_harness()
  # One compartment per case; p has the rate rule dp/dt = r, q the assignment rule q = 3 * time,
  # S is a species without a rule, S2 a species that an assignment rule sets, a and b a cycle.
  cases <- list(
    linear   = apply_ml("plus", cn(1), apply_ml("times", cn(0.1), time_ml)),
    constant = cn(2),
    fixed    = ci("k"),
    scaled   = apply_ml("times", cn(2), ci("p")),
    squared  = apply_ml("power", ci("p"), cn(2)),
    chained  = apply_ml("plus", ci("q"), cn(1)),
    species  = apply_ml("times", cn(2), ci("S")),
    assigned = apply_ml("times", cn(2), ci("S2")),
    switched = sprintf("<piecewise><piece>%s%s</piece><otherwise>%s</otherwise></piecewise>",
                       cn(1), apply_ml("lt", time_ml, cn(5)), cn(2)),
    floored  = apply_ml("floor", time_ml),
    absolute = apply_ml("abs", ci("p")),
    maximum  = apply_ml("max", ci("p"), cn(1)),
    absfixed = apply_ml("abs", ci("k")),
    inside   = apply_ml("times", time_ml,
                        sprintf("<piecewise><piece>%s%s</piece><otherwise>%s</otherwise></piecewise>",
                                cn(1), apply_ml("gt", ci("k"), cn(0)), cn(2))),
    cycle    = ci("a")
  )
  model <- sbml_model(
    compartments = paste0(compartment_xml("C"), compartment_xml("grown", constant = FALSE),
                          paste(vapply(names(cases), compartment_xml, "", constant = FALSE), collapse = "")),
    species = paste0(species_xml("S"), species_xml("S2")),
    parameters = paste0(parameter_xml("p", constant = FALSE), parameter_xml("q", constant = FALSE),
                        parameter_xml("k"), parameter_xml("r"),
                        parameter_xml("a", constant = FALSE), parameter_xml("b", constant = FALSE)),
    rules = paste0(rate_rule_xml("p", ci("r")),
                   assignment_rule_xml("q", apply_ml("times", cn(3), time_ml)),
                   assignment_rule_xml("S2", time_ml),
                   assignment_rule_xml("a", apply_ml("plus", ci("b"), cn(1))),
                   assignment_rule_xml("b", apply_ml("plus", ci("a"), cn(1))),
                   rate_rule_xml("grown", cn(1)),
                   paste(mapply(assignment_rule_xml, names(cases), cases), collapse = "")))
  expect_equal(h$compartmentRateTexts(model), c(
    absfixed = NA,
    assigned = "1 * 2",
    chained = "1 * 3",
    constant = NA,
    fixed = NA,
    linear = "1 * 0.1",
    scaled = "1 * 2 * r",
    squared = "2 * p^(2 - 1) * 1 * r"
  ))
})

test_that("the R file dilutes by the derivative and warns about the compartments without one", {
  # V reads a species, W uses floor, in (renamed to in_) grows linearly in time.
  model <- sbml_model(
    compartments = paste0(compartment_xml("C"), compartment_xml("V", constant = FALSE),
                          compartment_xml("W", constant = FALSE), compartment_xml("in", constant = FALSE)),
    species = paste0(species_xml("S", "C"), species_xml("X", "V"), species_xml("Y", "W"), species_xml("Z", "in")),
    rules = paste0(assignment_rule_xml("V", apply_ml("times", cn(2), ci("S"))),
                   assignment_rule_xml("W", apply_ml("plus", apply_ml("floor", time_ml), cn(1))),
                   assignment_rule_xml("in", apply_ml("plus", cn(1), apply_ml("times", cn(0.1), time_ml)))))
  result <- convert_to_r(model)
  expect_equal(result$error, NA_character_)
  expect_equal(result$console, c("Renamed in to in_: the name is reserved in R.",
                                 "Conversion completed.", "Number of ODEs - 3"))
  expect_equal(result$warnings, c(
    paste("Compartment(s) V, W follow an assignment rule, so deSolve receives the right volume but no",
          "dilution term for the species inside them. d[S]/dt is missing -[S]*(dV/dt)/V: the rule could",
          "not be differentiated (it reads a species, or uses piecewise, min, max, abs or another function",
          "velkor does not differentiate)."),
    paste("The assignment rule for compartment(s) V could not be evaluated at t = 0, so species initial",
          "values inside them were converted with the declared size instead.")))
  expect_equal(result$lines, c(
    r_file_header(4, 4, 0, 3),
    "## Compartments ",
    "C = 1",
    "",
    "## Initial Amounts",
    "InitialAmounts <- c(",
    "         S = 1,",
    "         X = 1,",
    "         Y = 1,",
    "         Z = 1",
    "                    )",
    "",
    "## Parameters",
    "parameters <- c(",
    "               )",
    "",
    "## Reactions ",
    "",
    "## Mass-Balances (ODEs)",
    "massBalances <- function(time, states, params){",
    "",
    "   ## Get States Names ",
    "   S = states[[\"S\"]]",
    "   X = states[[\"X\"]]",
    "   Y = states[[\"Y\"]]",
    "   Z = states[[\"Z\"]]",
    "",
    "   ## Get Parameter Names ",
    "",
    "   ## Assignment Rules",
    "   in_ = 1 + 0.1 * time",
    "   W = floor(time) + 1",
    "   V = 2 * S",
    "",
    "   ## Mass Balances",
    "   dS_dt = 0  ## S has no rate rule and is held constant",
    "   dX_dt = 0  ## X has no rate rule and is held constant",
    "   dY_dt = 0  ## Y has no rate rule and is held constant",
    "   dZ_dt = -Z * (1 * 0.1) / in_  ## includes dilution by the changing volume",
    "",
    "   ## Make a list of Mass Balances",
    "   MassBalances <- c(",
    "     dS_dt ,",
    "     dX_dt ,",
    "     dY_dt ,",
    "     dZ_dt",
    "   )",
    "   return(list(MassBalances, c(`in` = in_, W = W, V = V)))",
    "",
    "}",
    ""
  ))
})

test_that("repeated conversions leave no derivative tree behind", {
  # in grows in time, V's derivative holds a piecewise, W reads a species: a tree kept, one
  # built and dropped, one abandoned half-way, in every conversion.
  model <- sbml_model(
    compartments = paste0(compartment_xml("C"), compartment_xml("in", constant = FALSE),
                          compartment_xml("V", constant = FALSE), compartment_xml("W", constant = FALSE)),
    species = paste0(species_xml("S", "C"), species_xml("X", "in")),
    parameters = parameter_xml("k"),
    rules = paste0(assignment_rule_xml("in", apply_ml("plus", cn(1), apply_ml("times", cn(0.1), time_ml))),
                   assignment_rule_xml("V", apply_ml("times", time_ml,
                     sprintf("<piecewise><piece>%s%s</piece><otherwise>%s</otherwise></piecewise>",
                             cn(1), apply_ml("gt", ci("k"), cn(0)), cn(2)))),
                   assignment_rule_xml("W", apply_ml("plus", apply_ml("times", cn(2), time_ml), ci("S")))))
  input <- tempfile(fileext = ".xml")
  on.exit(unlink(input))
  writeLines(model, input)
  result <- run_under_valgrind(sprintf(paste(
    "for (i in 1:5) suppressWarnings(invisible(capture.output(",
    "  convertReactions(%s, tempfile(fileext = \".R\"), \"R\"))))"), deparse(input)))
  expect_valgrind_clean(result)
})
