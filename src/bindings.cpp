// The routines that R reaches through .Call. Rcpp's compileAttributes() reads the
// declarations below and generates RcppExports.cpp (the registration table and
// R_init_velkor) and R/RcppExports.R; run it again after changing this file.
#include <Rcpp.h>

// Conversion of an SBML file into a model file.
// [[Rcpp::export]]
void convertReactions(SEXP inputFile, SEXP outputFile, std::string format);

// Model access for R.

// [[Rcpp::export]]
SEXP getModel(SEXP file);

// [[Rcpp::export]]
int echoSBML(SEXP file);

// [[Rcpp::export]]
int printSBML(SEXP file);

// [[Rcpp::export]]
Rcpp::CharacterVector getCmtNames(SEXP model);

// [[Rcpp::export]]
Rcpp::NumericVector getCmtSizes(SEXP model);

// [[Rcpp::export]]
int getNumSpecies(SEXP model);

// [[Rcpp::export]]
Rcpp::CharacterVector getSpeciesNames(SEXP model);

// [[Rcpp::export]]
Rcpp::NumericVector getSpeciesIC(SEXP model);

// [[Rcpp::export]]
Rcpp::DataFrame getParameterTable(SEXP model);

// [[Rcpp::export]]
Rcpp::DataFrame getReactionTable(SEXP model);

// [[Rcpp::export]]
Rcpp::DataFrame getSpeciesTable(SEXP model);

// [[Rcpp::export]]
int getRuleMath(SEXP model);

// [[Rcpp::export]]
int getReactionMath(SEXP model);

// [[Rcpp::export]]
int getFunctionDefinition(SEXP model);

// [[Rcpp::export]]
int getEventMath(SEXP model);
