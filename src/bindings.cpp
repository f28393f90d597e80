// The routines that R reaches through .Call. Rcpp's compileAttributes() reads the
// declarations below and generates RcppExports.cpp (the registration table and
// R_init_velkor) and R/RcppExports.R; run it again after changing this file.
#include <Rcpp.h>

// Conversion of an SBML file into a model file.
// [[Rcpp::export]]
void convertReactions(SEXP inputFile, SEXP outputFile, std::string format);

// Model access for R.
