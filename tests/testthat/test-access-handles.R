# The model handle: what the check refuses, and the finalizer's release of the document.

handle_routines <- list(
  getCmtNames = getCmtNames, getCmtSizes = getCmtSizes, getNumSpecies = getNumSpecies,
  getSpeciesNames = getSpeciesNames, getSpeciesIC = getSpeciesIC,
  getParameterTable = getParameterTable, getReactionTable = getReactionTable,
  getSpeciesTable = getSpeciesTable, getRuleMath = getRuleMath,
  getReactionMath = getReactionMath, getFunctionDefinition = getFunctionDefinition,
  getEventMath = getEventMath)

test_that("every query refuses what is not a live model handle, before it prints", {
  restored <- tempfile(fileext = ".rds")
  on.exit(unlink(restored))
  saveRDS(access_model("rich"), restored)
  foreign_message <- "Expecting a model handle made by getModel()."
  cases <- list(
    list("rich.xml", "Expecting an external pointer: [type=character]."),
    list(NULL, "Expecting an external pointer: [type=NULL]."),
    list(1, "Expecting an external pointer: [type=double]."),
    # External pointers that other code made: one with an address, one without.
    list(getNativeSymbolInfo("_velkor_getModel", "velkor")$address, foreign_message),
    list(new("externalptr"), foreign_message),
    list(readRDS(restored), "external pointer is not valid"),
    list(access_model("no_model"), "external pointer is not valid"))
  for (name in names(handle_routines)) {
    for (case in cases) {
      run <- access_console(handle_routines[[name]](case[[1]]))
      expect_identical(c(name, run$error), c(name, case[[2]]))
      expect_identical(run$output, character())
    }
  }
})

test_that("handles are released once by the garbage collector, on every way out, without invalid access", {
  path <- function(name) deparse(access_fixture(name))
  routines <- paste0(names(handle_routines), "(h)", collapse = "; ")
  result <- run_under_valgrind(c(
    # A query of every kind on live handles, each handle then dropped and collected.
    sprintf("for (i in 1:4) { h <- getModel(%s)", path("rich")),
    sprintf("  invisible(capture.output({ %s }))", routines),
    "  rm(h); invisible(gc()) }",
    # A handle of a file that warned, and one of a document without a model.
    sprintf("h <- suppressWarnings(getModel(%s)); rm(h); invisible(gc())", path("one_warning")),
    sprintf("h <- getModel(%s); try(getNumSpecies(h), silent = TRUE); rm(h)", path("no_model")),
    # The warning of getModel turned into an error: the document must still be released.
    "options(warn = 2)",
    sprintf("try(getModel(%s), silent = TRUE)", path("one_warning")),
    "options(warn = 0)",
    # A file with errors, and the reports.
    sprintf("try(getModel(%s), silent = TRUE)", path("errors_and_warnings")),
    sprintf("invisible(printSBML(%s)); invisible(echoSBML(%s))", path("rich"), path("rich")),
    sprintf("invisible(printSBML(%s))", path("no_model")),
    # Failed checks and empty-model stops.
    sprintf("h <- getModel(%s)", path("compartments_only")),
    sprintf("for (f in list(%s)) try(f(h), silent = TRUE)", paste(names(handle_routines), collapse = ", ")),
    "try(getNumSpecies(new('externalptr')), silent = TRUE)",
    "rm(h); invisible(gc())",
    # R's collector leaves the address in the freed cell of a handle; new cells overwrite
    # it, so that a document whose finalizer did not run shows as lost.
    "junk <- as.pairlist(as.list(seq_len(1e6))); rm(junk); invisible(gc())"))
  expect_valgrind_clean(result)
})
