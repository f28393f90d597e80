// Test harness: one conversion through the installed library along either route, with the
// converted model as SBML text; and the verdict of the conversion's validation beside the
// converters' own. Compiled by the tests with Rcpp::sourceCpp and linked
// against the package's own shared library, so that it runs the installed code.
#include <Rcpp.h>
#include <sbml/SBMLTypes.h>
#include <sbml/conversion/ConversionProperties.h>

#include "export/conversion.h"
#include "export/converter_validation.h"

#include <memory>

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

// Whether the conversion's one validation and libSBML's converters accept the file's model:
// c(direct, converters), the converters' verdict being whether the reaction converter (and,
// in a model with function definitions, their converter) does not refuse the document as
// invalid. NA for a file that libSBML cannot read without errors.
// [[Rcpp::export]]
Rcpp::LogicalVector validationVerdicts(std::string input) {
    auto read = [&] { return std::unique_ptr<SBMLDocument>(readSBMLFromFile(input.c_str())); };
    std::unique_ptr<SBMLDocument> document = read();
    if (document->getNumErrors(LIBSBML_SEV_ERROR) + document->getNumErrors(LIBSBML_SEV_FATAL) > 0 ||
        document->getModel() == nullptr) {
        return Rcpp::LogicalVector::create(NA_LOGICAL, NA_LOGICAL);
    }
    bool direct = passesConverterValidation(document.get());
    auto acceptedBy = [&](const char* option) {
        std::unique_ptr<SBMLDocument> fresh = read();
        ConversionProperties properties;
        properties.addOption(option, true);
        return fresh->convert(properties) != LIBSBML_CONV_INVALID_SRC_DOCUMENT;
    };
    bool converters = acceptedBy("replaceReactions") &&
                      (document->getModel()->getNumFunctionDefinitions() == 0 || acceptedBy("expandFunctionDefinitions"));
    return Rcpp::LogicalVector::create(direct, converters);
}

// Whether libSBML's unit checks that can refuse the model find an error, in the whole
// document and in parts of the model of one element each with what they name:
// c(whole, parts). NA for a file that libSBML cannot read without errors.
// [[Rcpp::export]]
Rcpp::LogicalVector unitCheckVerdicts(std::string input) {
    std::unique_ptr<SBMLDocument> document(readSBMLFromFile(input.c_str()));
    if (document->getNumErrors(LIBSBML_SEV_ERROR) + document->getNumErrors(LIBSBML_SEV_FATAL) > 0 ||
        document->getModel() == nullptr) {
        return Rcpp::LogicalVector::create(NA_LOGICAL, NA_LOGICAL);
    }
    return Rcpp::LogicalVector::create(unitChecksFindError(*document, 0), unitChecksFindError(*document, 1));
}
