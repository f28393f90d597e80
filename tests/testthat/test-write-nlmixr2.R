# The nlmixr2/rxode2 writer: whole generated files for small models, the warnings, and
# the shared SBML cases, whose generated files must parse as R.

nlmixr_file_start <- c("## Automatically generated nlmixr2/rxode model file by velkor", "",
                       "model <- function() {", "  ini({")

# The writer's warnings about values without a definition and about one algebraic rule.
nlmixr_undefined_warning <- function(ids) {
  paste0("No value is defined for ", ids, ", so rxode2 receives NaN for it. If an algebraic rule ",
         "determines it, velkor could not solve that rule for it: only a rule linear in a single ",
         "undetermined variable is solved.")
}
nlmixr_algebraic_warning <- paste(
  "rxode2 cannot enforce the 1 algebraic rule(s) in this model. They are written out as",
  "comments, and the species they constrain are left at a zero derivative, so the generated",
  "code runs but does not honour the constraint.")

test_that("an ODE model is written with ini and model blocks, the same for nlmixr2 and rxode2", {
  result <- convert_sbml_text(writer_ode_model, "nlmixr2")
  expect_identical(result$warnings, character())
  expect_true("Renamed amt to amt_: the name is reserved in nlmixr2." %in% result$console)
  expect_identical(result$text, as_file_text(c(
    nlmixr_file_start,
    "    k1 <- 0.666666666666667",
    "    amt_ <- 2",
    "  })",
    "  model({",
    "    end <- 1e-07 # not in ini: no equation reads it",
    "    cell <- 2",
    "    A(0) <- 5",
    "    N(0) <- 10",
    "    K(0) <- 1.5",
    "",
    "    y <- ifelse(A > 1, k1, 0)",
    "    d/dt(A) <- -1 * (k1 * A * cell * amt_ / cell)",
    "    d/dt(N) <- 1 * (k1 * A * cell * amt_)",
    "    d/dt(K) <- 0 # K has no rate rule and is held constant",
    "  })",
    "}")))
  expect_silent(parse(text = result$text))

  rxode <- convert_sbml_text(writer_ode_model, "rxode2")
  expect_identical(rxode$text, result$text)
  expect_identical(rxode$warnings, result$warnings)
})

test_that("a model without states gets the placeholder and an empty ini block", {
  result <- convert_sbml_text(writer_rules_model, "rxode2")
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    nlmixr_file_start,
    "  })",
    "  model({",
    "    c <- 1",
    "    velkor_placeholder(0) <- 0",
    "",
    "    S1 <- 3 + time",
    "    S2 <- S1 * 2",
    "    d/dt(velkor_placeholder) <- 0 # placeholder state, not in the SBML model",
    "  })",
    "}")))
  expect_silent(parse(text = result$text))
})

test_that("compartments and parameters with rate rules are states, and concentrations are diluted", {
  result <- convert_sbml_text(writer_dilution_model, "nlmixr2")
  expect_identical(result$warnings, character())
  expect_identical(result$text, as_file_text(c(
    nlmixr_file_start,
    "    g <- 0.5",
    "    kp <- 0.25",
    "  })",
    "  model({",
    "    C(0) <- 1",
    "    D(0) <- 2",
    "    Am(0) <- 3",
    "    R(0) <- 4",
    "    V(0) <- 1",
    "    q(0) <- 1",
    "",
    "    W <- 2 * g",
    "    d/dt(C) <- (1 * (kp / V)) - C * (g) / V # includes dilution by the changing volume",
    "    d/dt(D) <- -D * (g) / V # includes dilution by the changing volume",
    "    d/dt(Am) <- 0 # Am has no rate rule and is held constant",
    "    d/dt(R) <- 1",
    "    d/dt(V) <- g # compartment volume",
    "    d/dt(q) <- -q # parameter",
    "  })",
    "}")))
  expect_silent(parse(text = result$text))
})

test_that("algebraic rules are comments, and the warnings name rxode2 in their order", {
  result <- convert_sbml_text(writer_warning_model, "nlmixr2")
  expect_identical(result$warnings, c(
    paste("Compartment(s) W follow an assignment rule, so rxode2 receives the right volume but no",
          "dilution term for the species inside them. d[S]/dt is missing -[S]*(dV/dt)/V: the rule",
          "could not be differentiated (it reads a species, or uses piecewise, min, max, abs or",
          "another function velkor does not differentiate)."),
    paste("The assignment rule for compartment(s) W could not be evaluated at t = 0, so species",
          "initial values inside them were converted with the declared size instead."),
    nlmixr_undefined_warning("nosize, p"),
    nlmixr_algebraic_warning))
  expect_identical(result$text, as_file_text(c(
    nlmixr_file_start,
    "  })",
    "  model({",
    "    p <- NaN # not in ini: no equation reads it",
    "    up <- Inf # not in ini: no equation reads it",
    "    down <- -Inf # not in ini: no equation reads it",
    "    c <- 1",
    "    nosize <- NaN",
    "    B(0) <- 1",
    "    C(0) <- 1",
    "",
    "    W <- B * 2",
    "    d/dt(B) <- 0 # B has no rate rule and is held constant",
    "    d/dt(C) <- 0 # C has no rate rule and is held constant",
    "    # Algebraic rule, NOT enforced here: 0 = B * B + C * C - 2",
    "  })",
    "}")))
  expect_silent(parse(text = result$text))

  # all of them, the algebraic one too, come before a file that cannot be written
  output <- file.path(tempfile("missing"), "model.R")
  unwritable <- convert_sbml_text(writer_warning_model, "rxode2", output)
  expect_identical(unwritable$warnings, result$warnings)
  expect_identical(unwritable$error,
                   paste0("Cannot write the model file '", output, "': No such file or directory. Nothing was written."))
})

# Parameters that rxode2 refuses in ini: u, which no equation reads, a, which only an
# algebraic rule (a comment in the file) names, and k, which the reaction reads but which
# has no value. kr is read only by the rate rule of the parameter q.
nlmixr_ini_model <- listed_model(
  compartments = sbml_compartment("c"),
  species = c(sbml_species("S", amount = 1), sbml_species("X", amount = 0)),
  parameters = c('<parameter id="k" constant="true"/>', sbml_parameter("kr", 0.5),
                 sbml_parameter("q", 0, constant = FALSE), sbml_parameter("u", 2), sbml_parameter("a", 3)),
  rules = c(sbml_rate_rule("q", quote(kr)), sbml_algebraic_rule(quote(X * X - a))),
  reactions = sbml_reaction_refs("r", reactants = sbml_ref("S"), law = quote(k * S)))

test_that("ini holds only parameters that equations read and that have a finite value", {
  result <- convert_sbml_text(nlmixr_ini_model, "rxode2")
  expect_identical(result$warnings, c(
    nlmixr_undefined_warning("k"),
    nlmixr_algebraic_warning))
  expect_identical(result$text, as_file_text(c(
    nlmixr_file_start,
    "    kr <- 0.5",
    "  })",
    "  model({",
    "    k <- NaN # not in ini: its value is not finite",
    "    u <- 2 # not in ini: no equation reads it",
    "    a <- 3 # not in ini: no equation reads it",
    "    c <- 1",
    "    S(0) <- 1",
    "    X(0) <- 0",
    "    q(0) <- 0",
    "",
    "    d/dt(S) <- -1 * (k * S / c)",
    "    d/dt(X) <- 0 # X has no rate rule and is held constant",
    "    d/dt(q) <- kr # parameter",
    "    # Algebraic rule, NOT enforced here: 0 = X * X - a",
    "  })",
    "}")))
})

# The statements of the ini or the model block of a generated file.
nlmixr_statements <- function(path, name) {
  blocks <- as.list(parse(path)[[1]][[3]][[3]])[-1]
  block <- Filter(function(e) is.call(e) && identical(e[[1]], as.name(name)), blocks)
  as.list(block[[1]][[2]])[-1]
}

# A compartment whose size grows at a rate of 150 terms, with a concentration in it, whose
# dilution term reads that rate.
nlmixr_growing_model <- listed_model(
  compartments = sbml_compartment("c", size = 2, constant = FALSE),
  species = sbml_species("S", concentration = 3),
  parameters = c(sbml_parameter("k", 0.5), vapply(1:150, function(i) sbml_parameter(paste0("q", i), i / 1000), "")),
  rules = sbml_rate_rule("c", Reduce(function(a, b) call("+", a, b), lapply(paste0("q", 1:150), as.name))),
  reactions = sbml_reaction_refs("r", reactants = sbml_ref("S"), law = quote(k * S)))

test_that("a sum of more than 100 terms is written as partial sums of at most 100 that give the same rates", {
  # rxode2's parser stops on a sum of 150 terms at its default C stack. The model's parameter
  # velkor_S_sum1 keeps its name, and the first partial sum takes another; the partial sums
  # of a compartment's rate come before the rate of a species that it dilutes.
  cases <- list(
    list(model = hub_model(200), partial = c("velkor_S_sum1_", "velkor_S_sum2"), last = "d/dt(S)", sums = c(100, 100, 2)),
    list(model = nlmixr_growing_model, partial = "velkor_c_sum1", last = "d/dt(c)", sums = c(100, 51)))
  terms <- function(e) if (is.call(e) && identical(e[[1]], as.name("+")) && length(e) == 3) terms(e[[2]]) + 1 else 1
  for (case in cases) {
    path <- tempfile(fileext = ".xml")
    writeLines(case$model, path)
    result <- convert_file_to(path, "nlmixr2")
    expect_identical(result$warnings, character())
    ini <- nlmixr_statements(result$path, "ini")
    model <- nlmixr_statements(result$path, "model")
    target <- vapply(model, function(e) deparse(e[[2]]), "")
    sums <- vapply(model, function(e) terms(e[[3]]), 0)
    partial <- which(startsWith(target, "velkor_"))
    expect_identical(target[partial], case$partial)
    expect_identical(sums[c(partial, match(case$last, target))], case$sums)
    expect_lte(max(sums), 100)

    # The statements, read in order in plain R, give the deSolve file's derivatives at a
    # state of the model.
    env <- converted(path)
    states <- env$InitialAmounts * runif(length(env$InitialAmounts), 0.5, 2)
    values <- list2env(as.list(states), parent = baseenv())
    for (e in ini) eval(e, values)
    derivatives <- c()
    for (i in seq_along(model)) {
      if (startsWith(target[i], "d/dt(")) {
        derivatives[sub("^d/dt\\((.*)\\)$", "\\1", target[i])] <- eval(model[[i]][[3]], values)
      } else if (!endsWith(target[i], "(0)")) {
        eval(model[[i]], values)
      }
    }
    expect_equal(unname(derivatives[names(states)]), unname(env$massBalances(0, states, env$parameters)[[1]]),
                 tolerance = 1e-14)
  }
})

# Cases whose generated file is known not to parse, with the reason.
nlmixr_unparsable_cases <- character()

# What rxode2 refuses in the ini block of a generated file: a parameter that no statement of
# the model block reads, and a value that is not finite.
nlmixr_ini_faults <- function(path) {
  statements <- function(name) nlmixr_statements(path, name)
  ini <- statements("ini")
  ids <- vapply(ini, function(e) deparse(e[[2]]), "")
  values <- vapply(ini, function(e) eval(e[[3]], baseenv()), 0)
  read <- unlist(lapply(statements("model"), function(e) all.vars(e[[3]])))
  c(sprintf("%s is in ini but the model block does not read it", setdiff(ids, read)),
    sprintf("%s has the value %s in ini", ids[!is.finite(values)], values[!is.finite(values)]))
}

test_that("every shared SBML case converts to an nlmixr2 file that parses as R, with an ini block rxode2 takes", {
  expect_shared_cases_convert("nlmixr2", ".R", check = function(output, case) {
    parses <- !inherits(tryCatch(parse(output), error = identity), "error")
    if (case %in% names(nlmixr_unparsable_cases)) {
      expect(!parses, sprintf("case %s parses but is listed as not parsing (%s)", case,
                              nlmixr_unparsable_cases[[case]]))
    } else {
      expect(parses, sprintf("case %s does not parse", case))
    }
    if (parses) {
      faults <- nlmixr_ini_faults(output)
      expect(length(faults) == 0, sprintf("case %s: %s", case, paste(faults, collapse = "; ")))
    }
  })
})
