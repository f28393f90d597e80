# The harness of conversion-routes.cpp, compiled once per test run and linked against the
# installed package's shared library, so that it runs the installed code.
conversion_routes <- local({
  harness <- NULL
  function() {
    if (is.null(harness)) {
      library_path <- system.file("libs", paste0("velkor", .Platform$dynlib.ext), package = "velkor")
      harness <<- compile_harness("conversion-routes.cpp", library_path)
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
