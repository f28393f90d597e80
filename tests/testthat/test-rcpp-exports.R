# The export layer that Rcpp generates from src/bindings.cpp must be committed up to date.

test_that("src/RcppExports.cpp and R/RcppExports.R are not stale", {
  tree <- source_tree()
  copy <- tempfile("velkor-source-")
  dir.create(copy)
  on.exit(unlink(copy, recursive = TRUE), add = TRUE)
  file.copy(file.path(tree, c("DESCRIPTION", "NAMESPACE", "R", "src")), copy, recursive = TRUE)
  unlink(file.path(copy, c("src/RcppExports.cpp", "R/RcppExports.R")))
  Rcpp::compileAttributes(copy)
  for (generated in c("src/RcppExports.cpp", "R/RcppExports.R")) {
    expect_identical(readLines(file.path(copy, generated)),
                     readLines(file.path(tree, generated)),
                     info = paste(generated, "differs from what compileAttributes generates"))
  }
})
