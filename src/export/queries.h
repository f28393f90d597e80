// What the writers ask of the converted model: which species are states, which
// parameters are free, which variables rules drive, what compartments and parameters
// are worth at t = 0, and how numbers are spelled in the target.
//
// The writers ask these questions once per species and per parameter. So that a whole
// writer stays linear in the size of the model, a writer walks the rules once into a
// ModelIndex and asks the indexed forms; rateRuleIndex and hasAssignmentRule also keep
// a form that takes the model alone and scans its rules, for the passes that ask once.
#ifndef VELKOR_EXPORT_QUERIES_H
#define VELKOR_EXPORT_QUERIES_H

#include <sbml/SBMLTypes.h>

#include "export/id_table.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

LIBSBML_CPP_NAMESPACE_USE

// A state that is not a species: a compartment or parameter driven by a rate rule, or
// the placeholder that keeps the state vector from being empty; in the DAE form also a
// compartment or parameter that an algebraic rule fixes, whose math is then that rule's
// (0 = math) and not a rate.
struct RateState {
    std::string id;
    double initialValue;
    const ASTNode* rateMath;  // owned by the model (or the process-wide zero node)
    const char* kindLabel;
    bool algebraic = false;
};

// What the comment beside a state's equation says: the state and its kind, or, for a
// variable that an algebraic rule fixes, that rule.
inline std::string rateStateComment(const RateState& state) {
    return state.algebraic ? "algebraic rule fixing " + state.id : state.id + " (" + state.kindLabel + ")";
}

// How a target spells the two special numbers.
struct NumberSpellings {
    const char* notANumber;
    const char* infinity;
};

extern const NumberSpellings rSpellings;
extern const NumberSpellings cSpellings;
extern const NumberSpellings ubiquitySpellings;

// The rules of one variable: the positions, among all rules, of its first rule of any kind
// and of its first rate rule (-1: none), and whether an assignment rule sets it.
struct VariableRules {
    int32_t first = -1;
    int32_t firstRate = -1;
    bool assigned = false;
};

// The model's rules and compartments by identifier, gathered in one walk.
struct ModelIndex {
    IdTable<VariableRules> rules;              // by variable; every entry has a first rule
    IdTable<const Compartment*> compartments;  // first with each id
    // Filled only for a writer that writes the DAE form: the compartments and parameters
    // that algebraic rules fix, each with the index of its rule among all rules. They are
    // states then, neither fixed compartments nor free parameters.
    std::vector<std::pair<std::string, uint32_t>> daeVariables;
    std::unordered_set<std::string> daeVariableIds;
};

ModelIndex indexModel(const Model* model);

// Whether the formula of any rule holds a node of the type somewhere; with algebraicRules
// false, of any rule but the algebraic ones (which a file may write as comments only).
bool rulesUse(const Model* model, ASTNodeType_t type, bool algebraicRules = true);

// Whether the formula of any rule holds a piecewise somewhere (a writer then defines its
// conditional function).
bool rulesUsePiecewise(const Model* model);

double compartmentSize(const Compartment* compartment);

// The rules of the variable id; null when no rule sets it.
const VariableRules* variableRules(const ModelIndex& index, const std::string& id);

// Index of the first rate rule for id in the model's list of all rules, or -1.
int32_t rateRuleIndex(const ModelIndex& index, const std::string& id);

bool hasAssignmentRule(const ModelIndex& index, const std::string& id);

// The first rule of the model for id when it is an assignment rule, else null: the rule
// that libSBML's getAssignmentRule finds.
const Rule* assignmentRuleOf(const Model* model, const ModelIndex& index, const std::string& id);

std::vector<uint32_t> algebraicRuleIndices(const Model* model);

// The state species: every species that no assignment rule sets, in model order.
std::vector<uint32_t> speciesWithoutAssignmentRule(const Model* model, const ModelIndex& index);

// Positions within speciesList of the species that are not constant and have no rate rule.
std::vector<uint32_t> undeterminedSpecies(const Model* model, const ModelIndex& index,
                                          const std::vector<uint32_t>& speciesList);

std::vector<std::string> assignmentRuleVariables(const Model* model);

// Parameters that no rate rule and no assignment rule drives and that are not DAE
// variables, in model order.
std::vector<uint32_t> freeParameterIndices(const Model* model, const ModelIndex& index);

// Compartments that no rate rule and no assignment rule drives and that are not DAE
// variables, in model order: their size is a fixed value of the generated file.
std::vector<uint32_t> fixedCompartmentIndices(const Model* model, const ModelIndex& index);

std::vector<RateState> collectRateStates(const Model* model, const ModelIndex& index);

// Values of the compartments and parameters at t = 0, as far as they can be known.
std::map<std::string, double> valuesAtTimeZero(const Model* model, const ModelIndex& index);

// A species' initial value in its own units (an amount when it has only substance units,
// else a concentration); timeZero is valuesAtTimeZero of the same model.
double speciesInitialValue(const Model* model, const ModelIndex& index,
                           const std::map<std::string, double>& timeZero, const Species* species);

// The identifier that id replaced when the conversion renamed it for the target, else id.
std::string sourceName(const std::string& id);

std::ostream& writeNumber(std::ostream& out, double value, const NumberSpellings& spellings);

#endif
