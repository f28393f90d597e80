// Guards in front of libSBML: what a file or a model must not hold for libSBML and the
// passes after it to finish in bounded time and stack.
//
// libSBML reads, validates, expands and frees documents by recursion over their XML
// and formula trees, so a file nested deep enough overflows the stack, and a few
// shapes of model (recursive function definitions, cycles of assignments, formulas
// thousands of levels deep or wide) keep its validation and conversions busy for
// minutes or for ever. These guards refuse such input, before libSBML touches it where
// that is needed, with a message that says what in the input is refused and why.
// Every limit lies far above what real models hold; the README lists them.
//
// Each guard throws a GuardRefusal (a std::runtime_error) whose text is the reason
// alone; the callers add the file and what was not done. The guards call no R API, so
// they are safe to run anywhere, and they walk every tree without recursion.
#ifndef VELKOR_EXPORT_INPUT_GUARDS_H
#define VELKOR_EXPORT_INPUT_GUARDS_H

#include <Rcpp.h>
#include <sbml/SBMLTypes.h>

#include <stdexcept>
#include <string>

LIBSBML_CPP_NAMESPACE_USE

namespace velkor {

// XML elements nested deeper than this anywhere in a file are refused.
const unsigned int maxXmlDepth = 1000;
// Formulas nested deeper than this, counted in MathML elements below <math>, are refused.
const unsigned int maxFormulaDepth = 500;
// One operation with more operands than this is refused.
const unsigned int maxFormulaWidth = 1000;
// libSBML holds a sum or product of many operands (and a Level 1 formula parsed from its
// text) as a chain of operations on two, one level per operand; formula trees deeper than
// this, as read or once function calls are expanded, are refused.
const unsigned int maxTreeDepth = maxFormulaDepth + maxFormulaWidth;
// Calls of function definitions nested deeper than this are refused.
const unsigned int maxCallDepth = 100;
// Assignment rules, initial assignments and kinetic laws that read each other in a chain
// longer than this are refused.
const unsigned int maxDependencyChain = 100;
// A formula that grows past this many nodes when its function calls are expanded is
// refused.
const double maxExpandedNodes = 1e6;
// A species that more reactions than this change is refused: its rate becomes a sum of a
// term per reaction, one level per term, which libSBML copies, writes and frees by
// recursion.
const unsigned int maxReactionsPerSpecies = 20000;
// The comp package's submodels nested deeper than this (counted through external model
// definitions too) are refused.
const unsigned int maxSubmodelDepth = 30;
// A hierarchy of submodels whose instances hold more elements than this is refused.
const double maxInstantiatedElements = 1e5;

// An identifier or path as the guards' reasons quote it.
inline std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

class GuardRefusal : public std::runtime_error {
public:
    explicit GuardRefusal(const std::string& reason) : std::runtime_error(reason) {}
};

// Before libSBML reads the file: the path, when it exists, must name a regular file
// (a FIFO without a writer would block the reader for ever), and the file, read
// through the same decompression that libSBML applies to its name, must keep within
// maxXmlDepth, and its MathML within maxFormulaDepth and maxFormulaWidth. A file that
// is missing, unreadable or not well-formed passes, so that libSBML reports it.
// `misreadMath`, when given, receives the first formula of the model's core elements (those
// of the comp package's model definitions too) whose MathML libSBML reads as a formula of
// another shape, in the words of a refusal, or nothing: an element that SBML's subset of
// MathML does not hold there or holds otherwise (a piecewise without pieces, an empty name,
// a qualifier outside its operator, a <cn> that is not a number of its type, ...). libSBML
// rates some of these an error at some levels or where more of the file follows, so the
// caller refuses it once libSBML's log holds no error.
void guardInputFile(const std::string& path, std::string* misreadMath = nullptr);

// After the read, on the model: every formula tree keeps within maxTreeDepth and
// maxFormulaWidth (Level 1 formulas are parsed from text here, and text that does not parse
// is refused), none is missing a piece that libSBML's own code assumes is there (a lambda's
// body or argument name, the operator of an application, the argument of rateOf), and no
// operator has more arguments than it takes. A formula that is too deep is taken apart
// here without recursion, so that freeing the document stays safe.
void guardModelMath(SBMLDocument& document);

// Everything that the conversion needs: guardModelMath; where libSBML's own checks let a
// name that the model does not define pass (Level 1, Level 2 Version 1), that every name
// and call in a formula is defined in its scope (the model's identifiers and function
// definitions, a kinetic law's local parameters, a function definition's arguments); and,
// on the model, that function definitions call neither themselves nor each other in a
// cycle, nest calls at most maxCallDepth deep and expand to at most maxExpandedNodes nodes
// and maxTreeDepth levels, that assignment rules and initial assignments form no cycle, and
// that no species other than a boundary one is changed by more than
// maxReactionsPerSpecies reactions (counted in reference lists). The same holds for each
// model definition of the comp package, which libSBML's comp checks validate as a model; a
// refusal in one starts "model definition '<id>', ". Linear in the size of the models'
// math and reactions.
void guardModel(SBMLDocument& document);

// Before libSBML's comp checks instantiate the submodels of the document read from `path`:
// every file that an external model definition names, as libSBML's file resolver finds it
// (the document itself when it names `path`), must be a regular file and pass
// guardInputFile, with no formula that libSBML would misread, and guardModel, submodels nest at most maxSubmodelDepth deep, and
// the instances of submodels across the hierarchy hold at most maxInstantiatedElements
// elements. Linear in the sizes of the models and files, each counted once.
void guardSubmodels(SBMLDocument& document, const std::string& path);

// Stops with the R error "Cannot read '<path>': <reason>." followed by `consequence`
// ("Nothing was written.") when given.
[[noreturn]] inline void stopReading(const std::string& path, const std::string& reason,
                                     const std::string& consequence) {
    Rcpp::stop("Cannot read '" + path + "': " + reason + "." + (consequence.empty() ? "" : "  " + consequence));
}

// Runs a guard on the input file at `path`; a refusal stops as stopReading does.
template <class Guard>
void refuseUnlessGuarded(const std::string& path, const std::string& consequence, Guard guard) {
    try {
        guard();
    } catch (const GuardRefusal& refusal) {
        stopReading(path, refusal.what(), consequence);
    }
}

}  // namespace velkor

#endif
