# Compiles conversion-routes.cpp against the source tree's headers and the installed
# package's shared library (once per test run) and returns the environment that holds
# convertAlongRoute().
conversion_routes <- local({
  harness <- NULL
  function() {
    source_dir <- Sys.getenv("VELKOR_SOURCE")
    skip_if(source_dir == "", "VELKOR_SOURCE is not set, so the source tree is not at hand")
    if (is.null(harness)) {
      library_path <- system.file("libs", paste0("velkor", .Platform$dynlib.ext), package = "velkor")
      src <- normalizePath(file.path(source_dir, "src"))
      cflags <- system2("pkg-config", c("--cflags", "libsbml"), stdout = TRUE)
      libs <- system2("pkg-config", c("--libs", "libsbml"), stdout = TRUE)
      old <- Sys.getenv(c("PKG_CPPFLAGS", "PKG_LIBS"), unset = NA)
      on.exit(for (name in names(old)) {
        if (is.na(old[[name]])) Sys.unsetenv(name) else do.call(Sys.setenv, as.list(old[name]))
      })
      Sys.setenv(PKG_CPPFLAGS = paste0("-I", src, " ", paste(cflags, collapse = " ")),
                 PKG_LIBS = paste(shQuote(library_path), paste(libs, collapse = " ")))
      env <- new.env()
      Rcpp::sourceCpp(test_path("conversion-routes.cpp"), env = env, cacheDir = tempfile("routes"),
                      showOutput = FALSE, verbose = FALSE)
      harness <<- env
    }
    harness
  }
})

# Converts input along one route (direct = TRUE: validated once, converted directly;
# FALSE: through libSBML's converters). The run_conversion() record, with the file's
# text, the converted model's SBML text (NULL when the conversion stopped first) and
# whether the direct route converted it.
convert_along_route <- function(input, format, direct) {
  output <- tempfile()
  on.exit(unlink(output))
  model <- NULL
  convert <- function(input, output, format) {
    model <<- conversion_routes()$convertAlongRoute(input, output, format, direct)
  }
  result <- run_conversion(input, output, format, convert)
  result$model <- as.vector(model)
  result$direct <- isTRUE(attr(model, "direct"))
  result$text <- if (file_test("-f", output)) readChar(output, file.size(output), useBytes = TRUE)
  result
}
