/*
 * Answers the writers' questions about a converted model from one index instead of repeated rule
 * scans. indexModel walks the rules once, recording per variable its first rule, its first rate
 * rule and whether any assignment rule sets it, plus the compartments by id; the lookups below
 * read that index. A DAE writer fills daeVariables and daeVariableIds itself after indexModel and
 * before asking for free parameters, fixed compartments or rate states. valuesAtTimeZero must run
 * before speciesInitialValue, whose compartment sizes it reads.
 */
#include "export/queries.h"

#include "export/algebraic_rules.h"
#include "export/conversion.h"
#include "formula/formula.h"

#include <sbml/SBMLTransforms.h>

#include <cmath>
#include <limits>
#include <vector>

// Each pair is what writeNumber prints for NaN and for infinity, in that order; a negative
// infinity gets a "-" in front, so -Inf in R.
const NumberSpellings rSpellings = {"NaN", "Inf"};
const NumberSpellings cSpellings = {"NAN", "INFINITY"};
const NumberSpellings ubiquitySpellings = {"(0.0/0.0)", "(1.0/0.0)"};

ModelIndex indexModel(const Model* model) {
    ModelIndex index;
    index.rules.reserve(model->getNumRules());
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        // Indexing creates the entry on first sight of a variable, so every entry holds at least
        // its first rule.
        VariableRules& rules = index.rules[rule->getVariable()];
        // the first rule of each kind wins
        const int32_t position = static_cast<int32_t>(i);
        // Example: for x, an assignment rule at position 2 and a rate rule at 5 give first = 2,
        // firstRate = 5, assigned = true; later rules of either kind change neither position.
        if (rules.first < 0) rules.first = position;
        if (rule->isRate() && rules.firstRate < 0) rules.firstRate = position;
        if (rule->isAssignment()) rules.assigned = true;
    }
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        const Compartment* compartment = model->getCompartment(i);
        // A later compartment with the same id does not replace the earlier one.
        index.compartments.emplace(compartment->getIdAttribute(), compartment);
    }
    return index;
}

bool rulesUse(const Model* model, ASTNodeType_t type, bool algebraicRules) {
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (!algebraicRules && rule->isAlgebraic()) continue;
        if (velkor::hasNodeOfType(rule->getMath(), type)) return true;
    }
    return false;
}

bool rulesUsePiecewise(const Model* model) {
    return rulesUse(model, AST_FUNCTION_PIECEWISE);
}

// A set size (or volume) wins; a zero-dimensional compartment without one counts as 1; otherwise
// NaN marks the size as unknown, which valuesAtTimeZero leaves out and speciesInitialValue
// replaces with 1.
double compartmentSize(const Compartment* compartment) {
    if (compartment->isSetSize() || compartment->isSetVolume()) return compartment->getVolume();
    if (compartment->isSetSpatialDimensions() && compartment->getSpatialDimensionsAsDouble() == 0) {
        return 1.0;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

const VariableRules* variableRules(const ModelIndex& index, const std::string& id) {
    auto found = index.rules.find(id);
    return found == index.rules.end() ? nullptr : &found->second;
}

int32_t rateRuleIndex(const ModelIndex& index, const std::string& id) {
    const VariableRules* rules = variableRules(index, id);
    return rules == nullptr ? -1 : rules->firstRate;
}

bool hasAssignmentRule(const ModelIndex& index, const std::string& id) {
    const VariableRules* rules = variableRules(index, id);
    return rules != nullptr && rules->assigned;
}

const Rule* assignmentRuleOf(const Model* model, const ModelIndex& index, const std::string& id) {
    const VariableRules* rules = variableRules(index, id);
    if (rules == nullptr) return nullptr;
    // Only the first rule counts: for x with a rate rule at 1 and an assignment rule at 4, this
    // returns null although hasAssignmentRule is true.
    const Rule* rule = model->getRule(rules->first);
    return rule->isAssignment() ? rule : nullptr;
}

std::vector<uint32_t> algebraicRuleIndices(const Model* model) {
    std::vector<uint32_t> result;
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        if (model->getRule(i)->isAlgebraic()) result.push_back(i);
    }
    return result;
}

std::vector<uint32_t> speciesWithoutAssignmentRule(const Model* model, const ModelIndex& index) {
    std::vector<uint32_t> result;
    for (unsigned int i = 0; i < model->getNumSpecies(); ++i) {
        if (!hasAssignmentRule(index, model->getSpecies(i)->getIdAttribute())) result.push_back(i);
    }
    return result;
}

std::vector<uint32_t> undeterminedSpecies(const Model* model, const ModelIndex& index,
                                          const std::vector<uint32_t>& speciesList) {
    std::vector<uint32_t> result;
    // The results are positions in speciesList, not in the model: with speciesList {0, 3, 7} and
    // only species 3 variable without a rate rule, the result is {1}.
    for (uint32_t k = 0; k < speciesList.size(); ++k) {
        const Species* species = model->getSpecies(speciesList[k]);
        if (!species->getConstant() && rateRuleIndex(index, species->getIdAttribute()) < 0) {
            result.push_back(k);
        }
    }
    return result;
}

std::vector<std::string> assignmentRuleVariables(const Model* model) {
    std::vector<std::string> result;
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (rule->isAssignment()) result.push_back(rule->getVariable());
    }
    return result;
}

// Positions of the elements, among count, whose identifier (idOf of the position) no rate
// rule and no assignment rule drives.
template <class IdOf>
static std::vector<uint32_t> undrivenIndices(unsigned int count, IdOf idOf, const ModelIndex& index) {
    std::vector<uint32_t> result;
    for (unsigned int i = 0; i < count; ++i) {
        const std::string& id = idOf(i);
        // daeVariableIds stays empty unless a DAE writer filled it, so otherwise only the two rule
        // kinds decide.
        if (rateRuleIndex(index, id) < 0 && !hasAssignmentRule(index, id) && index.daeVariableIds.count(id) == 0) {
            result.push_back(i);
        }
    }
    return result;
}

std::vector<uint32_t> freeParameterIndices(const Model* model, const ModelIndex& index) {
    return undrivenIndices(
        model->getNumParameters(),
        [model](unsigned int i) -> const std::string& { return model->getParameter(i)->getIdAttribute(); }, index);
}

std::vector<uint32_t> fixedCompartmentIndices(const Model* model, const ModelIndex& index) {
    return undrivenIndices(
        model->getNumCompartments(),
        [model](unsigned int i) -> const std::string& { return model->getCompartment(i)->getIdAttribute(); }, index);
}

// The rate of the placeholder state: one integer 0, made on first use and kept for the
// life of the process.
static const ASTNode* zeroNode() {
    static ASTNode* zero = nullptr;
    if (zero == nullptr) {
        zero = new ASTNode(AST_INTEGER);
        zero->setValue(static_cast<long>(0));
    }
    return zero;
}

// States come in a fixed order: compartments with rate rules, then parameters with rate rules,
// then DAE variables in the order of daeVariables.
std::vector<RateState> collectRateStates(const Model* model, const ModelIndex& index) {
    std::vector<RateState> states;
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        const Compartment* compartment = model->getCompartment(i);
        int32_t rule = rateRuleIndex(index, compartment->getIdAttribute());
        if (rule < 0) continue;
        states.push_back({compartment->getIdAttribute(), compartmentSize(compartment),
                          model->getRule(rule)->getMath(), "compartment volume"});
    }
    for (unsigned int i = 0; i < model->getNumParameters(); ++i) {
        const Parameter* parameter = model->getParameter(i);
        int32_t rule = rateRuleIndex(index, parameter->getIdAttribute());
        if (rule < 0) continue;
        states.push_back({parameter->getIdAttribute(), parameter->getValue(),
                          model->getRule(rule)->getMath(), "parameter"});
    }
    for (const auto& variable : index.daeVariables) {
        const std::string& id = variable.first;
        const ASTNode* rule = model->getRule(variable.second)->getMath();
        auto compartment = index.compartments.find(id);
        if (compartment != index.compartments.end()) {
            states.push_back({id, compartmentSize(compartment->second), rule, "compartment fixed by an algebraic rule",
                              true});
        } else if (const Parameter* parameter = model->getParameter(id)) {
            states.push_back({id, parameter->getValue(), rule, "parameter fixed by an algebraic rule", true});
        }
    }
    // The placeholder is added only when the model has no other state at all, neither a rate state
    // nor a species left without an assignment rule.
    if (states.empty() && speciesWithoutAssignmentRule(model, index).empty()) {
        states.push_back({"velkor_placeholder", 0.0, zeroNode(),
                          "placeholder state, not in the SBML model"});
    }
    return states;
}

std::map<std::string, double> valuesAtTimeZero(const Model* model, const ModelIndex& index) {
    // The evaluator's own table type: its overload for a plain map copies the map on
    // every call, which would make this pass quadratic.
    SBMLTransforms::IdValueMap values;
    auto enter = [&values](const std::string& id, double value) {
        values.emplace(id, SBMLTransforms::ValueSet(value, true));
    };
    std::unordered_set<std::string> assignedParameters;
    for (unsigned int i = 0; i < model->getNumParameters(); ++i) {
        const Parameter* parameter = model->getParameter(i);
        const std::string& id = parameter->getIdAttribute();
        // assignedParameters holds every parameter with any assignment rule, even one whose first
        // rule is a rate rule; such a parameter still gets its own value below.
        if (hasAssignmentRule(index, id)) assignedParameters.insert(id);
        // A parameter whose first rule is an assignment takes its value from the rule passes, not
        // from its value attribute; a NaN value is left out.
        if (!std::isnan(parameter->getValue()) && assignmentRuleOf(model, index, id) == nullptr) {
            enter(id, parameter->getValue());
        }
    }
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        const Compartment* compartment = model->getCompartment(i);
        const std::string& id = compartment->getIdAttribute();
        if (!std::isnan(compartmentSize(compartment)) && !hasAssignmentRule(index, id)) {
            enter(id, compartmentSize(compartment));
        }
    }
    // The assignment rules of parameters and compartments, in the model's order, are
    // evaluated in passes until a pass enters no new value; the rules are gathered once.
    std::vector<const Rule*> rules;
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (!rule->isAssignment()) continue;
        const std::string& variable = rule->getVariable();
        // Only rules whose variable may still lack a value are kept, so each pass does not rescan
        // every rule.
        if (assignedParameters.count(variable) > 0 || index.compartments.count(variable) > 0) rules.push_back(rule);
    }
    bool progress = true;
    while (progress) {
        progress = false;
        for (const Rule* rule : rules) {
            const std::string& variable = rule->getVariable();
            // Variables already entered, from their own attribute or an earlier pass, are not
            // evaluated again.
            if (values.count(variable) != 0) continue;
            double value = SBMLTransforms::evaluateASTNode(withBooleanConditions(rule->getMath(), model).get(),
                                                           values, model);
            // A non-finite result enters nothing, and the rule is tried again in the next pass,
            // once other rules may have entered values it reads. Each pass that continues enters
            // at least one new variable from a finite list, so the loop ends.
            if (std::isfinite(value)) {
                enter(variable, value);
                progress = true;
            }
        }
    }
    std::map<std::string, double> result;
    // The hint at the end costs least when the entries arrive in key order.
    for (const auto& entry : values) result.emplace_hint(result.end(), entry.first, entry.second.first);
    return result;
}

double speciesInitialValue(const Model* model, const ModelIndex& index,
                           const std::map<std::string, double>& timeZero, const Species* species) {
    double factor = 1.0;
    auto found = index.compartments.find(species->getCompartment());
    const Compartment* compartment = found == index.compartments.end() ? nullptr : found->second;
    // The size scales only in a compartment with dimensions or a set size; otherwise factor stays
    // 1.
    if (compartment != nullptr &&
        (compartment->getSpatialDimensions() != 0 || compartment->isSetSize())) {
        const std::string& id = compartment->getIdAttribute();
        // For a compartment whose first rule is an assignment, the value the rule passes found is
        // used, and its own size only when they found none.
        if (assignmentRuleOf(model, index, id) != nullptr) {
            auto value = timeZero.find(id);
            factor = value != timeZero.end() ? value->second : compartmentSize(compartment);
        } else {
            factor = compartmentSize(compartment);
        }
        // An unknown or zero size counts as 1, so dividing by factor cannot give an infinity or
        // NaN.
        if (!std::isfinite(factor) || factor == 0) factor = 1.0;
    }
    bool onlySubstance = species->getHasOnlySubstanceUnits();
    // Example: in a compartment of size 4, an initial amount of 2 without only substance units
    // gives 2 / 4 = 0.5; an initial concentration of 3 with only substance units gives 3 * 4 = 12.
    // A species with neither set starts at 0.
    if (species->isSetInitialConcentration()) {
        double concentration = species->getInitialConcentration();
        return onlySubstance ? concentration * factor : concentration;
    }
    if (species->isSetInitialAmount()) {
        double amount = species->getInitialAmount();
        return onlySubstance ? amount : amount / factor;
    }
    return 0.0;
}

std::string sourceName(const std::string& id) {
    auto found = renameMap.find(id);
    return found == renameMap.end() ? id : found->second;
}

std::ostream& writeNumber(std::ostream& out, double value, const NumberSpellings& spellings) {
    if (std::isnan(value)) return out << spellings.notANumber;
    if (std::isinf(value)) {
        if (value < 0) out << "-";
        return out << spellings.infinity;
    }
    // Finite values follow the stream's own formatting, such as its precision.
    return out << value;
}
