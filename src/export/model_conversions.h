// libSBML's five conversions of the pipeline ("replaceReactions", "promoteLocalParameters",
// "expandInitialAssignments", "expandFunctionDefinitions", "sortRules"), done without
// libSBML's validation before each one.
//
// Every libSBML converter but the promotion of local parameters validates the whole
// document with every check switched on before it converts, and libSBML 5.19's validators
// look identifiers up by walking lists: five validations of a large model cost minutes,
// and the units checks alone grow with the square of a formula's size. The conversion
// therefore validates once, at the first request whose converter would validate (see
// converter_validation.h), and converts with the functions here, which give the model that libSBML's converters give: the same elements
// in the same order, the same formula trees. A model that the validation refuses, or that
// one of these functions finds it cannot convert as the converter would, goes through
// libSBML's own converters instead, which refuse it in libSBML's words.
#ifndef VELKOR_EXPORT_MODEL_CONVERSIONS_H
#define VELKOR_EXPORT_MODEL_CONVERSIONS_H

#include <sbml/SBMLTypes.h>

#include "export/id_table.h"

#include <string>

LIBSBML_CPP_NAMESPACE_USE

// Whether libSBML's converter for the option validates the document before it converts
// this model.
bool converterValidates(const std::string& option, const Model* model);

// What the conversions of one document pass on to the ones after them.
struct DirectNotes {
    // Set by the caller before reaction replacement: nothing between the replacement and
    // the expansion of function calls changes a call in a kinetic law's copy (no edits of
    // call arguments, no stoichiometries put back into the rate rules).
    bool lawCallsMayBeExpandedFirst = false;
    // Set by reaction replacement, which then expands the calls of every kinetic law
    // before the law makes terms: the rate rules it made of such terms alone (with
    // stoichiometries that are numbers), in which the expansion has nothing left to do.
    ElementSet<SBase> expandedRateRules;
};

// Performs the conversion that the option names as libSBML's converter does once the
// document is valid. False when the converter would fail on this model; the model may
// then be half converted and is to be discarded.
bool convertDirectly(SBMLDocument* document, const std::string& option, DirectNotes& notes);

#endif
