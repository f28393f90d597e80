#include "export/algebraic_rules.h"

#include "export/model_elements.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The targets that constant NaN initial assignments give NaN, found as libSBML's getters
// by identifier find them (a parameter first, then a compartment, a species, a species
// reference), by hash: the lists are gathered at the first target.
class NaNTargets {
public:
    explicit NaNTargets(Model* model) : model_(model), references_(model) {}

    // Gives the target the value NaN; false when no parameter, compartment, species or
    // species reference has that identifier.
    bool set(const std::string& target) {
        if (!gathered_) gather();
        if (Parameter* parameter = findFirst(parameters_, target)) {
            parameter->setValue(notANumber);
        } else if (Compartment* compartment = findFirst(compartments_, target)) {
            compartment->setSize(notANumber);
        } else if (Species* species = findFirst(species_, target)) {
            if (species->getHasOnlySubstanceUnits()) {
                species->setInitialAmount(notANumber);
            } else {
                species->setInitialConcentration(notANumber);
            }
        } else if (SpeciesReference* reference = references_.find(target)) {
            reference->setStoichiometry(notANumber);
        } else {
            return false;
        }
        return true;
    }

private:
    void gather() {
        parameters_ = firstById<Parameter>(model_->getListOfParameters(), idOf);
        compartments_ = firstById<Compartment>(model_->getListOfCompartments(), idOf);
        species_ = firstById<Species>(model_->getListOfSpecies(), idOf);
        gathered_ = true;
    }

    Model* model_;
    bool gathered_ = false;
    FirstById<Parameter> parameters_;
    FirstById<Compartment> compartments_;
    FirstById<Species> species_;
    SpeciesReferenceLookup references_;
};

// A deep copy of tree with every name node x replaced by the number value.
ASTNode* substituted(const ASTNode* tree, const std::string& x, double value) {
    ASTNode* copy = tree->deepCopy();
    ASTNode number(AST_REAL);
    number.setValue(value);
    copy->replaceArgument(x, &number);
    return copy;
}

// The solution x = (-(f0)) / (f1 - f0) of the rule math = 0, linear in x.
ASTNode* solvedFor(const ASTNode* math, const std::string& x) {
    ASTNode* f0 = substituted(math, x, 0);
    ASTNode* f1 = substituted(math, x, 1);
    ASTNode* numerator = new ASTNode(AST_MINUS);
    numerator->addChild(f0);
    ASTNode* denominator = new ASTNode(AST_MINUS);
    denominator->addChild(f1);
    denominator->addChild(f0->deepCopy());
    ASTNode* quotient = new ASTNode(AST_DIVIDE);
    quotient->addChild(numerator);
    quotient->addChild(denominator);
    return quotient;
}

std::set<std::string> undeterminedVariables(const Model* model) {
    std::set<std::string> undetermined;
    for (unsigned int i = 0; i < model->getNumSpecies(); ++i) {
        if (!model->getSpecies(i)->getConstant()) undetermined.insert(model->getSpecies(i)->getIdAttribute());
    }
    for (unsigned int i = 0; i < model->getNumParameters(); ++i) {
        if (!model->getParameter(i)->getConstant()) undetermined.insert(model->getParameter(i)->getIdAttribute());
    }
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        if (!model->getCompartment(i)->getConstant()) undetermined.insert(model->getCompartment(i)->getIdAttribute());
    }
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (!rule->isAlgebraic()) undetermined.erase(rule->getVariable());
    }
    return undetermined;
}

// SBML Level 1 has no constant attribute, and libSBML reads every Level 1 parameter and
// compartment as constant, although a rule may set any of them. The parameters and
// compartments of a Level 1 model that no assignment or rate rule sets; empty for the
// other levels.
std::set<std::string> levelOneVariables(const Model* model) {
    std::set<std::string> variables;
    if (model->getLevel() != 1) return variables;
    for (unsigned int i = 0; i < model->getNumParameters(); ++i) variables.insert(model->getParameter(i)->getIdAttribute());
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        variables.insert(model->getCompartment(i)->getIdAttribute());
    }
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (!rule->isAlgebraic()) variables.erase(rule->getVariable());
    }
    return variables;
}

// How many of names are in candidates; x becomes the last one counted.
int countCandidates(const std::set<std::string>& names, const std::set<std::string>& candidates, std::string& x) {
    int count = 0;
    for (const std::string& name : names) {
        if (candidates.count(name) != 0) {
            ++count;
            x = name;
        }
    }
    return count;
}

// An algebraic rule of the model with math, and the names of its formula.
struct UnsolvedRule {
    const Rule* rule;
    std::set<std::string> names;
};

// Solves the first of the algebraic rules (in the model's order) that can be solved, and
// replaces it in the model by an assignment rule at the end of the list; false when none
// can. A rule of a Level 1 model that names no undetermined variable is solved for the one
// Level 1 parameter or compartment that it names, if it names exactly one.
bool solveOneRule(Model* model, std::vector<UnsolvedRule>& rules, std::set<std::string>& undetermined,
                  std::set<std::string>& levelOne) {
    for (auto candidate = rules.begin(); candidate != rules.end(); ++candidate) {
        const ASTNode* math = candidate->rule->getMath();
        std::string x;
        int count = countCandidates(candidate->names, undetermined, x);
        if (count == 0) count = countCandidates(candidate->names, levelOne, x);
        if (count != 1 || linearityIn(math, x) != 1) continue;
        std::unique_ptr<ASTNode> solution(solvedFor(math, x));
        const SBase* solved = candidate->rule;
        rules.erase(candidate);
        unsigned int position = 0;
        while (model->getListOfRules()->get(position) != solved) ++position;
        delete model->removeRule(position);
        AssignmentRule* assignment = model->createAssignmentRule();
        assignment->setVariable(x);
        assignment->setMath(solution.get());
        undetermined.erase(x);
        levelOne.erase(x);
        return true;
    }
    return false;
}

// Rewrites, in place below and at node, the piecewise conditions that return no boolean;
// true when it changed anything.
bool makeConditionsBoolean(ASTNode* node, const Model* model) {
    bool changed = false;
    for (unsigned int i = 0; i < node->getNumChildren(); ++i) {
        if (makeConditionsBoolean(node->getChild(i), model)) changed = true;
    }
    if (node->getType() != AST_FUNCTION_PIECEWISE) return changed;
    // The conditions are the children at odd positions; an otherwise-value, when there
    // is one, stands at the even position last.
    for (unsigned int i = 1; i < node->getNumChildren(); i += 2) {
        const ASTNode* condition = node->getChild(i);
        // A call of a function definition or a piecewise may return a boolean that cannot
        // be told apart here; such a condition stays as it is.
        const ASTNodeType_t type = condition->getType();
        if (condition->returnsBoolean(model) || type == AST_FUNCTION || type == AST_FUNCTION_PIECEWISE ||
            type == AST_LAMBDA) {
            continue;
        }
        ASTNode* replacement;
        if (condition->isNumber()) {
            replacement = new ASTNode(condition->getValue() != 0 ? AST_CONSTANT_TRUE : AST_CONSTANT_FALSE);
        } else {
            replacement = new ASTNode(AST_RELATIONAL_NEQ);
            replacement->addChild(condition->deepCopy());
            ASTNode* zero = new ASTNode(AST_INTEGER);
            zero->setValue(static_cast<long>(0));
            replacement->addChild(zero);
        }
        node->replaceChild(i, replacement, true);
        changed = true;
    }
    return changed;
}

}  // namespace

std::unique_ptr<ASTNode> withBooleanConditions(const ASTNode* tree, const Model* model) {
    if (tree == nullptr) return nullptr;
    std::unique_ptr<ASTNode> copy(tree->deepCopy());
    makeConditionsBoolean(copy.get(), model);
    return copy;
}

// Gives element the formula with boolean conditions when that differs from its own, which
// saved then keeps under position n.
template <class Element>
static void swapInBooleanConditions(Element* element, unsigned int n, const Model* model,
                                    std::vector<std::pair<unsigned int, std::unique_ptr<ASTNode>>>& saved) {
    if (!element->isSetMath()) return;
    std::unique_ptr<ASTNode> math(element->getMath()->deepCopy());
    if (!makeConditionsBoolean(math.get(), model)) return;
    saved.emplace_back(n, std::unique_ptr<ASTNode>(element->getMath()->deepCopy()));
    element->setMath(math.get());
}

BooleanConditionsForEvaluation::BooleanConditionsForEvaluation(Model* model) : model_(model) {
    // Only SBML Level 3 Version 2 and later let a condition be a number; in the earlier
    // levels libSBML's validation refuses such a formula, so it must see it as written.
    if (model == nullptr || model->getLevel() < 3 || (model->getLevel() == 3 && model->getVersion() < 2)) return;
    std::vector<std::pair<unsigned int, std::unique_ptr<ASTNode>>> assignmentMath;  // not given back
    for (unsigned int n = 0; n < model->getNumInitialAssignments(); ++n) {
        swapInBooleanConditions(model->getInitialAssignment(n), n, model, assignmentMath);
    }
    for (unsigned int n = 0; n < model->getNumRules(); ++n) {
        swapInBooleanConditions(model->getRule(n), n, model, ruleMath_);
    }
}

BooleanConditionsForEvaluation::~BooleanConditionsForEvaluation() {
    for (const auto& entry : ruleMath_) {
        if (Rule* rule = model_->getRule(entry.first)) rule->setMath(entry.second.get());
    }
}

void collectNames(const ASTNode* tree, std::set<std::string>& names) {
    if (tree == nullptr) return;
    if (tree->getType() == AST_NAME && tree->getName() != nullptr) names.insert(tree->getName());
    for (unsigned int i = 0; i < tree->getNumChildren(); ++i) collectNames(tree->getChild(i), names);
}

bool isConstantFormula(const ASTNode* tree) {
    if (tree == nullptr) return true;
    if (tree->isName() || tree->getType() == AST_FUNCTION) return false;
    for (unsigned int i = 0; i < tree->getNumChildren(); ++i) {
        if (!isConstantFormula(tree->getChild(i))) return false;
    }
    return true;
}

int linearityIn(const ASTNode* tree, const std::string& variable) {
    if (tree == nullptr) return 0;
    if (tree->getType() == AST_NAME) return tree->getName() != nullptr && variable == tree->getName() ? 1 : 0;
    const unsigned int count = tree->getNumChildren();
    if (count == 0) return 0;
    unsigned int linear = 0;
    int last = 0;
    for (unsigned int i = 0; i < count; ++i) {
        last = linearityIn(tree->getChild(i), variable);
        if (last < 0) return -1;
        if (last == 1) ++linear;
    }
    if (linear == 0) return 0;
    switch (tree->getType()) {
    case AST_PLUS:
    case AST_MINUS:
        return 1;
    case AST_TIMES:
        return linear == 1 ? 1 : -1;
    case AST_DIVIDE:
        return count == 2 && last == 0 ? 1 : -1;
    default:
        return -1;
    }
}

bool isNaNConstantAssignment(const InitialAssignment* assignment, const Model* model) {
    if (assignment == nullptr || !assignment->isSetMath() || !isConstantFormula(assignment->getMath())) return false;
    // A constant formula names nothing, so it is evaluated without the model's values,
    // which libSBML would otherwise copy for every evaluation.
    static const std::map<std::string, double> noValues;
    return std::isnan(
        SBMLTransforms::evaluateASTNode(withBooleanConditions(assignment->getMath(), model).get(), noValues, model));
}

void removeNaNInitialAssignments(Model* model) {
    if (model == nullptr) return;
    // libSBML keeps the component values of the last model it evaluated against.
    SBMLTransforms::clearComponentValues();
    // the assignments that give their targets NaN leave the list in one pass at the end
    ListOfInitialAssignments* assignments = model->getListOfInitialAssignments();
    std::vector<bool> removed(assignments->size(), false);
    NaNTargets targets(model);
    for (unsigned int n = assignments->size(); n-- > 0;) {
        const InitialAssignment* assignment = assignments->get(n);
        if (!isNaNConstantAssignment(assignment, model)) continue;
        removed[n] = targets.set(assignment->getSymbol());
    }
    deleteFromList(assignments, removed);
    SBMLTransforms::clearComponentValues();
}

void solveLinearAlgebraicRules(Model* model) {
    if (model == nullptr) return;
    // The rules are looked at in the model's order, from the first again after each rule
    // solved; only the algebraic rules, each with the names of its formula found once.
    std::vector<UnsolvedRule> rules;
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (!rule->isAlgebraic() || !rule->isSetMath()) continue;
        rules.push_back({rule, {}});
        collectNames(rule->getMath(), rules.back().names);
    }
    if (rules.empty()) return;
    std::set<std::string> undetermined = undeterminedVariables(model);
    std::set<std::string> levelOne = levelOneVariables(model);
    while (solveOneRule(model, rules, undetermined, levelOne)) {
    }
}
