// The one validation that decides whether libSBML's converters would accept a document.
//
// libSBML's converters validate the whole document with every check switched on and refuse
// a model in which the validation finds an error. Here the document is validated once, with
// libSBML's check families in libSBML's order and with its early stops, each family with
// only the checks that can change the verdict at the document's SBML level and version.
// libSBML 5.19's checks look identifiers up by walking the model's lists; twenty-six of them
// do so for every name in every formula or every rule, species and species reference, or
// work out the units of every formula before they read a units attribute, which made one
// validation of a model with 10,000 reactions take half a minute. Those twenty-six are taken
// out of libSBML's validators and made here with lookups by hash, and so are, in documents
// of core elements only, libSBML's identifier checks, which keep ordered maps and walk the
// document once per check. They only tell whether they would report anything; a model in
// which they find something is left to the converters, which refuse or accept it in
// libSBML's words. libSBML's MathML checks, each a walk over every formula, are left out
// when one walk here finds the formulas of kinds on which none of them reports anything.
#ifndef VELKOR_EXPORT_CONVERTER_VALIDATION_H
#define VELKOR_EXPORT_CONVERTER_VALIDATION_H

#include <sbml/SBMLTypes.h>

LIBSBML_CPP_NAMESPACE_USE

// False when libSBML's converters would refuse the model, or may: the validation found an
// error, a call of an undefined function in a model with function definitions (which the
// expansion of function definitions refuses although Level 2 Version 1 rates it a warning),
// or one of the checks made here found something.
bool passesConverterValidation(SBMLDocument* document);

// Whether libSBML's unit checks that can refuse the model find an error: in the whole
// document when elementsPerPart is 0, else in parts of the model of that many elements each
// with what they name (the conversion's validation cuts models into parts of 64).
bool unitChecksFindError(const SBMLDocument& document, unsigned int elementsPerPart);

#endif
