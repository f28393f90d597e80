#include "export/compartment_rates.h"

#include "export/algebraic_rules.h"
#include "export/conversion.h"
#include "export/queries.h"
#include "formula/formula.h"

#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

const std::string timeKey = std::string(1, '\x01') + "time";

namespace {

using Node = std::unique_ptr<ASTNode>;

Node copyOf(const ASTNode* tree) {
    return Node(tree->deepCopy());
}

// A sum of the nonzero terms: null when there is none, the term itself when there is one.
Node sumOf(std::vector<Node> terms) {
    std::vector<Node> nonzero;
    for (Node& term : terms) {
        if (term) nonzero.push_back(std::move(term));
    }
    if (nonzero.empty()) return nullptr;
    if (nonzero.size() == 1) return std::move(nonzero.front());
    Node sum(new ASTNode(AST_PLUS));
    for (Node& term : nonzero) sum->addChild(term.release());
    return sum;
}

// d(b^e) = e * b^(e - 1) * db + b^e * ln(b) * de, the zero terms left out.
Node powerDerivative(const ASTNode* base, const ASTNode* exponent, const std::string& variable,
                     bool& ok) {
    Node db = differentiate(base, variable, ok);
    Node de = differentiate(exponent, variable, ok);
    if (!ok) return nullptr;
    std::vector<Node> terms;
    if (db) {
        Node lowered = binaryNode(AST_POWER, copyOf(base),
                                  binaryNode(AST_MINUS, copyOf(exponent), numberNode(1)));
        terms.push_back(binaryNode(AST_TIMES, binaryNode(AST_TIMES, copyOf(exponent), std::move(lowered)),
                                   std::move(db)));
    }
    if (de) {
        Node logBase = unaryNode(AST_FUNCTION_LN, copyOf(base));
        terms.push_back(binaryNode(AST_TIMES,
                                   binaryNode(AST_TIMES, binaryNode(AST_POWER, copyOf(base), copyOf(exponent)),
                                              std::move(logBase)),
                                   std::move(de)));
    }
    return sumOf(std::move(terms));
}

// Outer derivatives of the circular and hyperbolic functions: d f(u) = g(u) * du, with g the
// named function of u, negated or raised to the power -2 where marked.
struct TrigRule {
    ASTNodeType_t function;
    ASTNodeType_t derivative;
    bool negated;
    bool inverseSquare;
};

const TrigRule trigRules[] = {
    {AST_FUNCTION_SIN, AST_FUNCTION_COS, false, false},
    {AST_FUNCTION_COS, AST_FUNCTION_SIN, true, false},
    {AST_FUNCTION_TAN, AST_FUNCTION_COS, false, true},
    {AST_FUNCTION_SINH, AST_FUNCTION_COSH, false, false},
    {AST_FUNCTION_COSH, AST_FUNCTION_SINH, false, false},
    {AST_FUNCTION_TANH, AST_FUNCTION_COSH, false, true},
};

const TrigRule* trigRuleFor(ASTNodeType_t type) {
    for (const TrigRule& rule : trigRules) {
        if (rule.function == type) return &rule;
    }
    return nullptr;
}

Node trigDerivative(const TrigRule& rule, const ASTNode* argument, Node du) {
    Node g = unaryNode(rule.derivative, copyOf(argument));
    if (rule.negated) g = unaryNode(AST_MINUS, std::move(g));
    if (rule.inverseSquare) g = binaryNode(AST_POWER, std::move(g), numberNode(-2));
    return binaryNode(AST_TIMES, std::move(g), std::move(du));
}

// The derivative of a node that has children; failure clears ok.
Node differentiateOperator(const ASTNode* tree, const std::string& variable, bool& ok) {
    const unsigned int count = tree->getNumChildren();
    const ASTNode* u = tree->getChild(0);
    const ASTNode* v = count > 1 ? tree->getChild(1) : nullptr;
    auto fail = [&ok]() {
        ok = false;
        return Node();
    };

    switch (tree->getType()) {
    case AST_PLUS: {
        std::vector<Node> terms;
        for (unsigned int i = 0; i < count; ++i) terms.push_back(differentiate(tree->getChild(i), variable, ok));
        if (!ok) return nullptr;
        return sumOf(std::move(terms));
    }
    case AST_MINUS: {
        if (count > 2) return fail();
        Node du = differentiate(u, variable, ok);
        Node dv = count == 2 ? differentiate(v, variable, ok) : nullptr;
        if (!ok) return nullptr;
        if (count == 1) return du ? unaryNode(AST_MINUS, std::move(du)) : nullptr;
        if (!dv) return du;
        if (!du) return unaryNode(AST_MINUS, std::move(dv));
        return binaryNode(AST_MINUS, std::move(du), std::move(dv));
    }
    case AST_TIMES: {
        std::vector<Node> terms;
        for (unsigned int i = 0; i < count; ++i) {
            Node factor = differentiate(tree->getChild(i), variable, ok);
            if (!ok) return nullptr;
            if (!factor) continue;
            Node term(new ASTNode(AST_TIMES));
            term->addChild(factor.release());
            for (unsigned int j = 0; j < count; ++j) {
                if (j != i) term->addChild(tree->getChild(j)->deepCopy());
            }
            terms.push_back(std::move(term));
        }
        return sumOf(std::move(terms));
    }
    case AST_DIVIDE: {
        if (count != 2) return fail();
        Node du = differentiate(u, variable, ok);
        Node dv = differentiate(v, variable, ok);
        if (!ok) return nullptr;
        if (!dv) return binaryNode(AST_DIVIDE, std::move(du), copyOf(v));
        Node t = du ? binaryNode(AST_TIMES, std::move(du), copyOf(v)) : numberNode(0);
        Node numerator = binaryNode(AST_MINUS, std::move(t), binaryNode(AST_TIMES, copyOf(u), std::move(dv)));
        return binaryNode(AST_DIVIDE, std::move(numerator), binaryNode(AST_POWER, copyOf(v), numberNode(2)));
    }
    case AST_POWER:
    case AST_FUNCTION_POWER:
        if (count != 2) return fail();
        return powerDerivative(u, v, variable, ok);
    case AST_FUNCTION_ROOT: {
        if (count > 2) return fail();
        // root(x) is x^(1/2); root(n, x) is x^(1/n).
        Node exponent = count == 1 ? binaryNode(AST_DIVIDE, numberNode(1), numberNode(2))
                                   : binaryNode(AST_DIVIDE, numberNode(1), copyOf(u));
        return powerDerivative(count == 1 ? u : v, exponent.get(), variable, ok);
    }
    case AST_FUNCTION_EXP: {
        if (count != 1) return fail();
        Node du = differentiate(u, variable, ok);
        if (!du) return nullptr;
        return binaryNode(AST_TIMES, std::move(du), copyOf(tree));
    }
    case AST_FUNCTION_LN: {
        if (count != 1) return fail();
        Node du = differentiate(u, variable, ok);
        if (!du) return nullptr;
        return binaryNode(AST_DIVIDE, std::move(du), copyOf(u));
    }
    case AST_FUNCTION_LOG: {
        if (count == 2) {
            // log(base, x) with a base that does not change.
            if (dependsOn(u, variable)) return fail();
            Node dx = differentiate(v, variable, ok);
            if (!dx) return nullptr;
            return binaryNode(AST_DIVIDE, std::move(dx),
                              binaryNode(AST_TIMES, copyOf(v), unaryNode(AST_FUNCTION_LN, copyOf(u))));
        }
        // Base 10; with more than two children the first one is the argument.
        Node du = differentiate(u, variable, ok);
        if (!du) return nullptr;
        return binaryNode(AST_DIVIDE, std::move(du),
                          binaryNode(AST_TIMES, copyOf(u), unaryNode(AST_FUNCTION_LN, numberNode(10))));
    }
    default: {
        const TrigRule* rule = trigRuleFor(tree->getType());
        if (rule == nullptr || count != 1) return fail();
        Node du = differentiate(u, variable, ok);
        if (!du) return nullptr;
        return trigDerivative(*rule, u, std::move(du));
    }
    }
}

// Replaces every name node of the tree that names the identifier by a copy of the
// replacement; csymbols keep their place whatever text they carry.
void substituteName(Node& tree, const std::string& name, const ASTNode* replacement) {
    auto namesIt = [&name](const ASTNode* node) {
        return node->getType() == AST_NAME && node->getName() != nullptr && name == node->getName();
    };
    if (namesIt(tree.get())) {
        tree = copyOf(replacement);
        return;
    }
    std::vector<ASTNode*> pending{tree.get()};
    while (!pending.empty()) {
        ASTNode* node = pending.back();
        pending.pop_back();
        for (unsigned int i = 0; i < node->getNumChildren(); ++i) {
            if (namesIt(node->getChild(i))) {
                node->replaceChild(i, replacement->deepCopy(), true);
            } else {
                pending.push_back(node->getChild(i));
            }
        }
    }
}

// Substitutes the assignment rules of the names in the formula, pass after pass, until no
// name has one. False when a 102nd pass still replaced something (the rules form a cycle).
bool substituteAssignmentRules(const Model* model, const ModelIndex& index, Node& formula) {
    const int passLimit = 102;
    for (int pass = 1;; ++pass) {
        std::set<std::string> names;
        collectNames(formula.get(), names);
        if (names.empty()) return true;
        bool replaced = false;
        for (const std::string& name : names) {
            const Rule* rule = assignmentRuleOf(model, index, name);
            if (rule == nullptr || !rule->isSetMath()) continue;
            substituteName(formula, name, rule->getMath());
            replaced = true;
        }
        if (!replaced) return true;
        if (pass == passLimit) return false;
    }
}

// d(size)/dt for a size given by the formula, with its assignment rules already substituted:
// the time term and, for each name that a rate rule drives, the chain-rule term. ok is false
// when the formula reads a species or cannot be differentiated.
Node sizeDerivative(const Model* model, const ModelIndex& index, const std::unordered_set<std::string>& speciesIds,
                    const ASTNode* formula, bool& ok) {
    std::set<std::string> names;
    collectNames(formula, names);
    std::vector<Node> terms;
    terms.push_back(differentiate(formula, timeKey, ok));
    for (const std::string& name : names) {
        if (!ok) break;
        if (speciesIds.count(name) > 0) {
            ok = false;
            break;
        }
        const int rule = rateRuleIndex(index, name);
        if (rule < 0 || !model->getRule(rule)->isSetMath()) continue;
        Node d = differentiate(formula, name, ok);
        if (d) terms.push_back(binaryNode(AST_TIMES, std::move(d), copyOf(model->getRule(rule)->getMath())));
    }
    if (!ok) return nullptr;
    return sumOf(std::move(terms));
}

}  // namespace

Node unaryNode(ASTNodeType_t type, Node child) {
    return Node(velkor::opNode(type, child.release()));
}

Node binaryNode(ASTNodeType_t type, Node first, Node second) {
    return Node(velkor::opNode(type, first.release(), second.release()));
}

Node numberNode(double value) {
    return Node(velkor::realNode(value));
}

bool dependsOn(const ASTNode* tree, const std::string& variable) {
    if (tree == nullptr) return false;
    if (variable == timeKey) {
        if (tree->getType() == AST_NAME_TIME) return true;
    } else if (tree->getType() == AST_NAME && tree->getName() != nullptr && variable == tree->getName()) {
        return true;
    }
    for (unsigned int i = 0; i < tree->getNumChildren(); ++i) {
        if (dependsOn(tree->getChild(i), variable)) return true;
    }
    return false;
}

Node differentiate(const ASTNode* tree, const std::string& variable, bool& ok) {
    if (!ok || !dependsOn(tree, variable)) return nullptr;
    if (tree->getNumChildren() == 0) return numberNode(1);
    Node derivative = differentiateOperator(tree, variable, ok);
    if (!ok) return nullptr;
    return derivative;
}

void buildCompartmentRates(Model* model) {
    compartmentRates.clear();
    if (model->getNumCompartments() == 0) return;
    // Most models set no compartment's size by an assignment rule; the model is indexed
    // only for one that may.
    std::unordered_set<std::string> compartmentIds;
    for (unsigned int n = 0; n < model->getNumCompartments(); ++n) {
        compartmentIds.insert(model->getCompartment(n)->getIdAttribute());
    }
    bool anyAssigned = false;
    for (unsigned int n = 0; n < model->getNumRules() && !anyAssigned; ++n) {
        const Rule* rule = model->getRule(n);
        anyAssigned = rule->isAssignment() && compartmentIds.count(rule->getVariable()) > 0;
    }
    if (!anyAssigned) return;
    const ModelIndex index = indexModel(model);
    // the species, which a size's formula may not name; gathered for the first size that an
    // assignment rule sets
    std::unordered_set<std::string> speciesIds;
    bool speciesGathered = false;
    for (unsigned int n = 0; n < model->getNumCompartments(); ++n) {
        const std::string id = model->getCompartment(n)->getIdAttribute();
        const Rule* rule = assignmentRuleOf(model, index, id);
        if (rule == nullptr || !rule->isSetMath()) continue;
        if (!speciesGathered) {
            for (unsigned int s = 0; s < model->getNumSpecies(); ++s) speciesIds.insert(model->getSpecies(s)->getId());
            speciesGathered = true;
        }

        Node formula = copyOf(rule->getMath());
        if (!substituteAssignmentRules(model, index, formula)) continue;
        bool ok = true;
        Node rate = sizeDerivative(model, index, speciesIds, formula.get(), ok);
        if (!ok) continue;
        // A null rate is an entry too: the size does not change.
        if (velkor::hasPiecewise(rate.get())) continue;
        compartmentRates[id] = std::move(rate);
    }
}
