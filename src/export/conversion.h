// Shared declarations of the conversion: its file-scope tables and the writers that
// the dispatch reaches. The tables are defined in convert.cpp.
#ifndef VELKOR_EXPORT_CONVERSION_H
#define VELKOR_EXPORT_CONVERSION_H

#include <sbml/SBMLTypes.h>

#include <map>
#include <memory>
#include <set>
#include <string>

LIBSBML_CPP_NAMESPACE_USE

// Species that the input model drives by a rate rule with math, as the input spells them.
extern std::set<std::string> rateRuleSpecies;

// What the writers say of the input model's reactions, counted before the reactions were
// replaced: those marked fast, which get their kinetic laws like any other reaction, and
// those without a kinetic law (or without its formula), which get no rate at all.
struct ReplacedReactions {
    unsigned int fast = 0;
    unsigned int withoutLaw = 0;
};
extern ReplacedReactions replacedReactions;

// Identifiers renamed for the target: new identifier -> the identifier it replaced.
extern std::map<std::string, std::string> renameMap;

// Compartment identifier -> time derivative of its size, for compartments whose size an
// assignment rule defines; a null tree stands for a derivative that is identically zero.
extern std::map<std::string, std::unique_ptr<ASTNode>> compartmentRates;

// The two ways to libSBML's five conversions: through libSBML's converters, each of which
// validates the whole document before it converts, or directly after one validation
// (converter_validation.h, model_conversions.h), which gives the same model.
enum class ConversionRoute { Converters, Direct };

// One whole conversion after the argument checks: reading, the model passes along the
// route given, renaming, the summary and the writer. A model that the direct route hands
// back is read again and converted through libSBML's converters, which refuse it in their
// own words. When convertedModel is given it receives the converted document as SBML
// text, as it stands when the writer gets it. Returns the route that converted the model.
ConversionRoute runConversion(const std::string& input, const std::string& output, const std::string& format,
                   ConversionRoute route, std::string* convertedModel = nullptr);

// The writers. Each borrows the converted document and writes the file at the path.
void writeFileR(SBMLDocument* document, std::string outputFile);
void writeFileMrgsolve(SBMLDocument* document, std::string outputFile);
void writeFileNlmixr2(SBMLDocument* document, std::string outputFile);
void writeFileMatlab(SBMLDocument* document, std::string outputFile);
void writeFileJulia(SBMLDocument* document, std::string outputFile);
void writeFileUbiquity(SBMLDocument* document, std::string outputFile);

#endif
