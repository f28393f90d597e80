// Test harness: one conversion through the installed library along either route, with the
// converted model as SBML text. Compiled by the tests with Rcpp::sourceCpp and linked
// against the package's own shared library, so that it runs the installed code.
#include <Rcpp.h>

#include "export/conversion.h"

// The converted model's SBML text, with the attribute "direct": whether the direct route
// converted it (a model that it hands back is converted through libSBML's converters).
// [[Rcpp::export]]
Rcpp::CharacterVector convertAlongRoute(std::string input, std::string output, std::string format, bool direct) {
    std::string converted;
    ConversionRoute route = runConversion(
        input, output, format, direct ? ConversionRoute::Direct : ConversionRoute::Converters, &converted);
    Rcpp::CharacterVector result = Rcpp::CharacterVector::create(converted);
    result.attr("direct") = route == ConversionRoute::Direct;
    return result;
}
