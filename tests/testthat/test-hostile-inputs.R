# Inputs that once crashed or hung the R session, at the sizes that did: every routine
# that reads a file ends, with its normal result or an R error that says what is refused,
# writes nothing, and leaves the session fit for a normal conversion.

# kind and size of the fixture (helper-hostile-inputs.R), the reason given, and which
# routines refuse it: "file" (all four, before libSBML reads it), "math" (the conversion
# and getModel, whose listings print every formula) or "conversion" (the conversion
# alone; the reports and the handle only read and list).
hostile_cases <- list(
  list("annotation", 100000, "file", "line 3, <annotation> in 'm': XML elements nested deeper than 1000 levels"),
  list("notes", 20000, "file", "line 3, <notes> in 'm': XML elements nested deeper than 1000 levels"),
  list("law", 20000, "file", "line 3, <kineticLaw> in 'J0': formula nested deeper than 500 levels"),
  list("law", 500, "file", "line 3, <kineticLaw> in 'J0': formula nested deeper than 500 levels"),
  list("rule", 20000, "file", "line 3, <assignmentRule> 'q': formula nested deeper than 500 levels"),
  list("body", 20000, "file", "line 3, <functionDefinition> 'f': formula nested deeper than 500 levels"),
  list("assignment", 20000, "file", "line 3, <initialAssignment> 'q': formula nested deeper than 500 levels"),
  list("trigger", 20000, "file", "line 3, <trigger> in 'm': formula nested deeper than 500 levels"),
  list("power", 20000, "file", "line 3, <kineticLaw> in 'J0': formula nested deeper than 500 levels"),
  list("piecewise", 5000, "file", "line 3, <kineticLaw> in 'J0': formula nested deeper than 500 levels"),
  list("plus", 2000, "file", "line 3, <kineticLaw> in 'J0': formula nested deeper than 500 levels"),
  list("stoichiometry", 5000, "file", "line 2, <stoichiometryMath> in 'J0': formula nested deeper than 500 levels"),
  list("wide", 100000, "file", "line 3, <kineticLaw> in 'J0': formula with more than 1000 operands in one operation"),
  list("wide", 5000, "file", "line 3, <kineticLaw> in 'J0': formula with more than 1000 operands in one operation"),
  list("hub", 20001, "conversion", "species 'S' is changed by more than 20000 reactions: its rate would be a sum nested that deep"),
  list("level1", 100000, "math", "kinetic law of reaction 'J0': formula nested deeper than 1500 levels"),
  list("level1", 1501, "math", "kinetic law of reaction 'J0': formula nested deeper than 1500 levels"),
  list("no_body", 1, "math", "function definition 'f' has no body"),
  list("empty_bvar", 1, "math", "function definition 'f' has no body"),
  list("no_operator", 1, "math", "kinetic law of reaction 'J0': formula with an operation that has no operator"),
  list("rate_of", 1, "math", "kinetic law of reaction 'J0': formula applies 'rateOf' to 0 argument(s), fewer than it takes"),
  list("rules", 300, "conversion", "assignments depend on each other in a chain longer than 100: a1 -> a2 -> a3 -> ... -> a299 -> a300"),
  list("rules", 20000, "conversion", "assignments depend on each other in a chain longer than 100: a1 -> a2 -> a3 -> ... -> a19999 -> a20000"),
  list("assignments", 20000, "conversion", "assignments depend on each other in a chain longer than 100: a1 -> a2 -> a3 -> ... -> a19999 -> a20000"),
  list("calls", 300, "conversion", "function definitions nest calls deeper than 100 levels: f1 -> f2 -> f3 -> ... -> f300 -> g"),
  list("calls", 3000, "conversion", "function definitions nest calls deeper than 100 levels: f1 -> f2 -> f3 -> ... -> f3000 -> g"),
  list("self", 1, "conversion", "function definition 'f' calls itself"),
  list("mutual", 1, "conversion", "function definitions call each other in a cycle: f -> g -> f"),
  list("doubling", 40, "conversion", "function definition 'f16': formula grows past 1000000 nodes when its function calls are expanded"),
  list("rule_cycle", 2, "conversion", "assignment rules form a cycle: a1 -> a2 -> a1"),
  list("rule_cycle", 500, "conversion", "assignment rules form a cycle: a1 -> a2 -> a3 -> ... -> a500 -> a1"),
  list("assignment_cycle", 500, "conversion", "initial assignments form a cycle: a1 -> a2 -> a3 -> ... -> a500 -> a1"),
  list("submodels", 5, "conversion", "the instances of submodels hold more than 100000 elements"),
  list("submodel_chain", 150, "conversion", "submodels are nested deeper than 30 levels")
)

# Runs one routine on the file; what it returned or the message of its error, and the
# seconds it took.
hostile_run <- function(routine, path, output) {
  result <- NULL
  seconds <- system.time(capture.output(capture.output(
    result <- tryCatch(list(value = switch(routine,
      convertReactions = convertReactions(path, output, "R"),
      getModel = getModel(path),
      echoSBML = echoSBML(path),
      printSBML = printSBML(path))), error = function(e) list(error = conditionMessage(e))),
    type = "message")))[["elapsed"]]
  c(result, seconds = seconds)
}

# The limit on time below guards against a hang, not against a slowdown, which is the
# benchmark's to measure: it is 400 times the seconds that this process takes to convert a
# plain model of 4000 reactions, so that it follows the speed of the machine, its load and
# the build (the sanitizers' is several times slower). The slowest conversion below, of the
# layout of 16000 reactions, takes some 20 to 40 times as long as that model.
hang_limit <- local({
  seconds <- NULL
  function() {
    if (is.null(seconds)) {
      path <- tempfile("reference", fileext = ".xml")
      output <- tempfile("reference", fileext = ".R")
      on.exit(unlink(c(path, output)))
      writeLines(hostile_own_species(4000, ' stoichiometry="1" constant="true"'), path, sep = "")
      runs <- replicate(3, hostile_run("convertReactions", path, output), simplify = FALSE)
      for (run in runs) stopifnot(is.null(run$error))
      seconds <<- stats::median(vapply(runs, `[[`, 0, "seconds"))
    }
    400 * seconds
  }
})

refusal <- function(routine, path, reason) {
  sprintf("Cannot read '%s': %s.%s", path, reason, switch(routine,
    convertReactions = "  Nothing was written.", getModel = "  The model was not loaded.", ""))
}

test_that("every routine ends on hostile input, refusing what it cannot read safely", {
  dir <- tempfile("hostile")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  output <- file.path(dir, "model.R")
  routines <- c("convertReactions", "getModel", "echoSBML", "printSBML")
  time_bound <- hang_limit()
  refusing <- list(file = routines, math = routines[1:2], conversion = routines[1])

  for (case in hostile_cases) {
    path <- file.path(dir, sprintf("%s-%d.xml", case[[1]], case[[2]]))
    writeLines(hostile_sbml(case[[1]], case[[2]]), path, sep = "")
    for (routine in routines) {
      label <- sprintf("%s on %s", routine, basename(path))
      run <- hostile_run(routine, path, output)
      expect_lt(run$seconds, time_bound, label = label)
      if (routine %in% refusing[[case[[3]]]]) {
        expect_identical(run$error, refusal(routine, path, case[[4]]), label = label)
      } else {
        expect_null(run$error, label = label)
      }
      expect_false(file.exists(output), label = label)
    }
    unlink(path)
  }

  # Compressed files are scanned through the decompression that libSBML applies.
  text <- hostile_sbml("annotation", 100000)
  for (compressed in list(gzfile, bzfile)) {
    path <- file.path(dir, if (identical(compressed, gzfile)) "deep.xml.gz" else "deep.xml.bz2")
    connection <- compressed(path, "w")
    writeLines(text, connection, sep = "")
    close(connection)
    for (routine in routines) {
      run <- hostile_run(routine, path, output)
      expect_identical(run$error, refusal(routine, path,
        "line 3, <annotation> in 'm': XML elements nested deeper than 1000 levels"), label = path)
    }
  }

  # A FIFO without a writer would block libSBML's reader for ever; so would a device.
  fifo <- file.path(dir, "model.xml")
  expect_identical(system2("mkfifo", shQuote(fifo)), 0L)
  for (path in c(fifo, dir)) {
    for (routine in routines) {
      run <- hostile_run(routine, path, output)
      expect_identical(run$error, refusal(routine, path, "input is not a regular file"))
    }
  }
  expect_false(file.exists(output))

  # The files that external model definitions name, which the conversion's checks of
  # submodels read, pass the same guards: a FIFO, and a file nested too deep, named by the
  # relative path that libSBML resolves next to the model.
  writeLines(hostile_sbml("annotation", 100000), file.path(dir, "deep.xml"), sep = "")
  for (case in list(list("model.xml", sprintf("external model definition 'ext' names '%s', which is not a regular file", fifo)),
                    list("deep.xml", sprintf("external model file '%s': line 3, <annotation> in 'm': XML elements nested deeper than 1000 levels",
                                             file.path(dir, "deep.xml"))))) {
    path <- file.path(dir, "hierarchy.xml")
    writeLines(hostile_comp(1, 1, external = case[[1]]), path, sep = "")
    for (routine in routines) {
      run <- hostile_run(routine, path, output)
      expect_lt(run$seconds, time_bound, label = routine)
      if (routine == "convertReactions") {
        expect_identical(run$error, refusal(routine, path, case[[2]]))
      } else {
        expect_null(run$error, label = routine)
      }
    }
  }
  expect_false(file.exists(output))

  # The session goes on: a normal conversion succeeds.
  example <- system.file("extdata", "example.xml", package = "velkor")
  expect_output(convertReactions(example, output, "R"), "Conversion completed.")
  expect_true(file.exists(output))
})

test_that("models just within the limits are read and converted", {
  dir <- tempfile("limits")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  output <- file.path(dir, "model.R")
  # A formula 500 levels deep; chains of 30 assignments and of 30 nested calls (at the
  # chain limits libSBML's validation alone takes seconds).
  for (case in list(c("law", 499), c("rules", 30), c("calls", 30))) {
    path <- file.path(dir, paste0(case[[1]], ".xml"))
    writeLines(hostile_sbml(case[[1]], as.integer(case[[2]])), path, sep = "")
    run <- hostile_run("convertReactions", path, output)
    expect_null(run$error, label = path)
    expect_true(file.exists(output), label = path)
    unlink(output)
  }
  # 10000 stoichiometries that rules set are carried across the replacement of reactions,
  # and 15000 event assignments, 10000 members of groups, the glyphs of 16000 reactions, a
  # model of 4000 reactions with a submodel and the units of 5000 powers in a Level 2
  # Version 3 model validated (they took some 40, 25, 19, 16, 28 and 36 s while each one
  # searched the model's lists, the comp checks' copies of the model copied the units of
  # every formula, or the units of each power were worked out with the values of the whole
  # model). The sanitizers' build, several times slower, converts a fifth of each.
  sanitized <- nzchar(Sys.getenv("VELKOR_SANITIZER"))
  for (case in list(list("stoichiometry_rules", 10000), list("events", 15000), list("groups", 10000),
                    list("layout", 16000), list("comp", 4000), list("powers", 5000))) {
    kind <- case[[1]]
    n <- if (sanitized) case[[2]] %/% 5 else case[[2]]
    path <- file.path(dir, paste0(kind, ".xml"))
    writeLines(hostile_sbml(kind, n), path, sep = "")
    warned <- character()
    run <- withCallingHandlers(hostile_run("convertReactions", path, output), warning = function(w) {
      warned <<- c(warned, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    expect_null(run$error, label = kind)
    expect_lt(run$seconds, hang_limit(), label = kind)
    expect_true(file.exists(output), label = kind)
    # the file leaves out the events and the submodel, and the conversion says so
    expect_identical(warned, switch(kind,
      events = paste0("The model has ", n, " event(s), which deSolve does not carry out: the generated file ",
                      "leaves them out, so it simulates the model as if no event ever fired."),
      comp = paste("The model has 1 submodel(s) of the comp package, which velkor does not flatten: the",
                   "generated file for deSolve leaves them out, so it simulates the top-level model alone."),
      character()), label = kind)
    unlink(output)
  }
  # A species changed by 20000 reactions: its rate is a sum 20000 additions deep, which
  # every writer writes. The sanitizers' redzones make each frame of a recursion (libSBML's
  # and the writers') several times larger, so their build writes a sum of 2000 in the
  # formats that libSBML's writer writes; ubiquity, whose writer walks the sum without
  # recursion, writes the whole sum in both builds, flat.
  terms <- if (nzchar(Sys.getenv("VELKOR_SANITIZER"))) 2000L else 20000L
  for (format in c("R", "mrgsolve", "nlmixr2", "MATLAB", "Julia", "ubiquity")) {
    n <- if (format == "ubiquity") 20000L else terms
    path <- file.path(dir, paste0("hub-", n, ".xml"))
    if (!file.exists(path)) writeLines(hostile_sbml("hub", n), path, sep = "")
    expect_identical(run_conversion(path, output, format)$error, NA_character_, label = format)
    expect_true(file.exists(output), label = format)
    if (format == "ubiquity") {
      expect_identical(grep("^<ODE:S>", readLines(output), value = TRUE),
                       paste0("<ODE:S> (", paste(rep("((-1.0)*(p/c))", n), collapse = "+"), ")"))
    }
    unlink(output)
  }
  # ubiquity lifts an operand out of the deepest term of that sum, as deep as it is long
  path <- file.path(dir, "hub-abs.xml")
  writeLines(sub("<ci>p</ci>", "<apply><abs/><apply><minus/><ci>p</ci><cn>2</cn></apply></apply>",
                 hostile_sbml("hub", 20000L), fixed = TRUE), path, sep = "")
  expect_identical(run_conversion(path, output, "ubiquity")$error, NA_character_)
  lines <- readLines(output)
  expect_identical(grep("velkor_op", lines, value = TRUE)[1], "<Ad> velkor_op1 = (p-2.0)   # operand of abs")
  expect_identical(grep("^<ODE:S>", lines, value = TRUE),
                   paste0("<ODE:S> (((-1.0)*((((2.0*(SIMINT_GE[velkor_op1][0.0]))-1.0)*velkor_op1)/c))+",
                          paste(rep("((-1.0)*(p/c))", 19999), collapse = "+"), ")"))
  unlink(output)
  # libSBML holds a sum of 1500 terms as a chain of 1500 additions: the listing of a
  # handle recurses that deep.
  path <- file.path(dir, "level1.xml")
  writeLines(hostile_sbml("level1", 1500), path, sep = "")
  capture.output(model <- getModel(path))
  listing <- capture.output(result <- getReactionMath(model))
  expect_identical(listing, paste0("Reaction 0, formula: ", paste(rep("p", 1500), collapse = " + ")))
})
