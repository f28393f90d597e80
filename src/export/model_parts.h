// A model cut into small documents for libSBML's unit checks.
//
// Each of libSBML's unit checks looks at one element and what it names: the units of the
// compartments, species, parameters, reactions and functions its formulas name and the
// definitions of those units; and where a formula holds a power or a root, the values of
// what its exponents name, which come from the rules and initial assignments that set them.
// In libSBML 5.19 working out the units of a power walks the whole model
// (SBMLTransforms::getComponentValuesForModel, which looks up a rule and an initial
// assignment for every compartment, species, parameter and species reference), so one
// validation of a model with thousands of powers took minutes. A part holds a few of the
// model's elements with everything they name, closed over names; a parameter whose value a
// rule or an initial assignment gives takes, in a part, the value that libSBML works out for
// it in the whole model instead of the formulas behind it. The checks find in a part what
// they find on those elements in the whole model.
#ifndef VELKOR_EXPORT_MODEL_PARTS_H
#define VELKOR_EXPORT_MODEL_PARTS_H

#include <sbml/SBMLTypes.h>

#include <functional>

LIBSBML_CPP_NAMESPACE_USE

enum class PartsOutcome {
    Found,      // a part in which the check found something
    NoneFound,  // every part checked, nothing found
    NotSplit    // the model is not cut: too small, or its parts would weigh more than twice the model
};

// Cuts the document's model into parts of elementsPerPart of its elements each (in the
// model's order), with what they name, and runs finds on each part until it returns true.
PartsOutcome forEachModelPart(const SBMLDocument& document, unsigned int elementsPerPart,
                              const std::function<bool(const SBMLDocument&)>& finds);

#endif
