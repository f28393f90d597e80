// The species equations that every writer writes, the decision between the ordinary and
// the differential-algebraic form, and the warnings about what a generated file cannot
// honour.
#ifndef VELKOR_EXPORT_EQUATIONS_H
#define VELKOR_EXPORT_EQUATIONS_H

#include "export/queries.h"

#include <sbml/SBMLTypes.h>

#include <map>
#include <string>
#include <vector>

LIBSBML_CPP_NAMESPACE_USE

// Text of a formula tree in one target's syntax.
typedef std::string (*FormulaWriter)(const ASTNode*);

// The formula tree of id's time derivative (its rate rule, or the derivative of a
// compartment size that an assignment rule defines), borrowed; null when there is none.
const ASTNode* variableRate(const Model* model, const ModelIndex& index, const std::string& id);

// The species' compartment when its concentration is diluted by a changing size, else "".
std::string dilutionCompartment(const Model* model, const ModelIndex& index, const Species* species);

// Right-hand side of the species' time derivative, dilution included.
std::string speciesRateExpression(const Model* model, const ModelIndex& index, const Species* species,
                                  FormulaWriter writeFormula);

// The state species, the algebraic rules and the undetermined species (positions among
// the state species), the compartments and parameters that the rules may fix, and whether
// the rules make the model a DAE.
//
// In the DAE form each undetermined species that has neither a rate rule nor a dilution
// term takes the next algebraic rule, in rule order, and the compartments and parameters
// that the rules may fix take the rules left, so the rules form a DAE when they are exactly
// as many as those: then every rule is written once.
struct AlgebraicLayout {
    std::vector<uint32_t> stateSpecies;
    std::vector<uint32_t> algebraicRules;
    std::vector<uint32_t> undetermined;
    size_t speciesTakingRules;               // undetermined species without rate or dilution
    std::vector<std::string> ruleVariables;  // non-constant compartments, then parameters, that no
                                             // rule drives and an algebraic rule names
    bool formsDae;
};

AlgebraicLayout algebraicLayout(const Model* model, const ModelIndex& index);

void warnUndefinedValues(const Model* model, const ModelIndex& index, const std::string& target);

// withoutDaeForm: the target cannot write a DAE at all (the count is then named).
void warnAlgebraicRules(const std::string& target, unsigned int ruleCount, bool withoutDaeForm);

// timeZero is valuesAtTimeZero of the same model.
void warnCompartmentRules(const Model* model, const ModelIndex& index,
                          const std::map<std::string, double>& timeZero, const std::string& target);

// What a writer reads of the converted model, gathered once before it writes anything.
struct WriterModel {
    const Model* model;
    ModelIndex index;
    AlgebraicLayout layout;
    // valuesAtTimeZero of the model where an assignment rule sizes a compartment (only
    // such compartments' values are read); empty otherwise
    std::map<std::string, double> timeZero;
};

// Gathers the writer's view of the document's model and raises, in their order, the
// warnings due before the file is written: for a target with a DAE form the algebraic-rule
// warning when the rules do not form a DAE, then the compartment warnings, the undefined
// values, and one warning for each construct of the model that the file leaves out or
// cannot run (events, fast reactions, reactions without a kinetic law, calls of delay and
// rateOf, constraints, submodels).
// Stops when the document holds no model.
WriterModel prepareWriterModel(SBMLDocument* document, const std::string& target, bool hasDaeForm);

#endif
