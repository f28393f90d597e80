#include "export/model_conversions.h"

#include "export/dependency_graph.h"
#include "export/model_elements.h"

#include <sbml/SBMLTransforms.h>
#include <sbml/util/util.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// ---- Local parameters -------------------------------------------------------------------

// The identifier a promoted local parameter takes: the reaction's identifier, "_" and
// its own, with "_1", "_2", ... appended while a global parameter has that identifier.
std::string promotedId(const std::unordered_set<std::string>& parameterIds, const std::string& reactionId,
                       const std::string& localId) {
    std::string id = reactionId + "_" + localId;
    for (int count = 1; parameterIds.count(id) > 0; ++count) {
        std::ostringstream text;
        text << reactionId << "_" << localId << "_" << count;
        id = text.str();
    }
    return id;
}

// The identifiers of the model's elements outside kinetic laws.
std::unordered_set<std::string> modelScopeIds(Model* model) {
    std::unordered_set<std::string> ids;
    for (SBase* element : allElements(model)) {
        if (!element->isSetIdAttribute() || element->getAncestorOfType(SBML_KINETIC_LAW) != nullptr) continue;
        ids.insert(element->getIdAttribute());
    }
    return ids;
}

// Moves the parameters of every kinetic law to the model, renamed so that they clash
// with no global parameter, last one of a law first. A new identifier that another kind
// of element already has makes the model invalid, which libSBML's converters would find
// in their next validation: such a model is left to them.
bool promoteLocalParameters(Model* model) {
    std::unordered_set<std::string> parameterIds;
    for (unsigned int n = 0; n < model->getNumParameters(); ++n) parameterIds.insert(model->getParameter(n)->getId());
    std::unordered_set<std::string> takenIds;
    bool anyLocal = false;
    for (unsigned int r = 0; r < model->getNumReactions() && !anyLocal; ++r) {
        const Reaction* reaction = model->getReaction(r);
        anyLocal = reaction->isSetKineticLaw() && reaction->getKineticLaw()->getNumParameters() > 0;
    }
    if (anyLocal) takenIds = modelScopeIds(model);
    for (unsigned int r = 0; r < model->getNumReactions(); ++r) {
        Reaction* reaction = model->getReaction(r);
        if (!reaction->isSetKineticLaw()) continue;
        KineticLaw* law = reaction->getKineticLaw();
        if (law->getNumParameters() == 0) continue;
        ListOfParameters* locals = law->getListOfParameters();
        for (unsigned int j = locals->size(); j >= 1; --j) {
            std::unique_ptr<Parameter> local(static_cast<Parameter*>(locals->remove(j - 1)));
            if (!local) continue;
            const std::string oldId = local->getId();
            const std::string newId = promotedId(parameterIds, reaction->getId(), oldId);
            if (takenIds.count(newId) > 0) return false;
            Parameter promoted(*local);
            promoted.setId(newId);
            if (local->getTypeCode() == SBML_LOCAL_PARAMETER) promoted.setConstant(true);
            // the model adds only a parameter that has its required attributes
            if (!promoted.hasRequiredAttributes()) return false;
            model->getListOfParameters()->append(&promoted);
            parameterIds.insert(newId);
            takenIds.insert(newId);
            if (law->isSetMath()) const_cast<ASTNode*>(law->getMath())->renameSIdRefs(oldId, newId);
        }
    }
    return true;
}

// ---- Reactions --------------------------------------------------------------------------

class ReactionReplacement {
public:
    // The lookups by identifier keep the first of equal identifiers, as libSBML's do.
    explicit ReactionReplacement(Model* model) : model_(model) {
        for (unsigned int n = 0; n < model->getNumSpecies(); ++n) {
            species_.emplace(model->getSpecies(n)->getId(), model->getSpecies(n));
        }
        for (unsigned int n = 0; n < model->getNumCompartments(); ++n) {
            compartments_.emplace(model->getCompartment(n)->getId(), model->getCompartment(n));
        }
        for (unsigned int n = 0; n < model->getNumInitialAssignments(); ++n) {
            initialAssignments_.emplace(model->getInitialAssignment(n)->getSymbol(), model->getInitialAssignment(n));
        }
        for (unsigned int n = 0; n < model->getNumRules(); ++n) {
            rules_.emplace(model->getRule(n)->getVariable(), model->getRule(n));
        }
    }

    // Every reaction becomes terms of the rate rules of its species, products before
    // reactants; then the terms are summed into the rules and the reactions removed.
    bool run() {
        std::vector<std::pair<std::string, std::unique_ptr<ASTNode>>> terms;
        for (unsigned int r = 0; r < model_->getNumReactions(); ++r) {
            Reaction* reaction = model_->getReaction(r);
            if (!reaction->isSetKineticLaw() || !reaction->getKineticLaw()->isSetMath()) continue;
            for (unsigned int n = 0; n < reaction->getNumProducts(); ++n) {
                if (!addTerm(terms, reaction, reaction->getProduct(n)->getSpecies(), false)) return false;
            }
            for (unsigned int n = 0; n < reaction->getNumReactants(); ++n) {
                if (!addTerm(terms, reaction, reaction->getReactant(n)->getSpecies(), true)) return false;
            }
        }
        if (!sumIntoRateRules(terms)) return false;
        for (unsigned int n = model_->getNumReactions(); n-- > 0;) delete model_->removeReaction(n);
        return true;
    }

private:
    bool addTerm(std::vector<std::pair<std::string, std::unique_ptr<ASTNode>>>& terms, Reaction* reaction,
                 const std::string& speciesId, bool isReactant) {
        Species* species = findFirst(species_, speciesId);
        if (species == nullptr) return false;
        Compartment* compartment = findFirst(compartments_, species->getCompartment());
        if (compartment == nullptr) return false;
        SpeciesReference* reference =
            isReactant ? reaction->getReactant(speciesId) : reaction->getProduct(speciesId);
        if (reference == nullptr) return false;

        // stoichiometry * rate, the rate divided by the compartment's size unless the
        // species is an amount or the compartment has no dimensions
        const ASTNode* rate = reaction->getKineticLaw()->getMath();
        ASTNode* perTime;
        if (util_isEqual(compartment->getSpatialDimensionsAsDouble(), 0.0) || species->getHasOnlySubstanceUnits()) {
            perTime = rate->deepCopy();
        } else {
            perTime = new ASTNode(AST_DIVIDE);
            perTime->addChild(rate->deepCopy());
            ASTNode* size = new ASTNode(AST_NAME);
            size->setName(compartment->getId().c_str());
            perTime->addChild(size);
        }
        std::unique_ptr<ASTNode> term(new ASTNode(AST_TIMES));
        term->addChild(stoichiometry(reference, isReactant));
        term->addChild(perTime);
        terms.emplace_back(speciesId, std::move(term));
        return true;
    }

    // The stored stoichiometry; else the formula of the initial assignment or assignment
    // rule of the reference's identifier, or its stoichiometryMath; else 1. Negated for
    // a reactant.
    ASTNode* stoichiometry(SpeciesReference* reference, bool isReactant) {
        std::unique_ptr<ASTNode> value;
        if (reference->isSetStoichiometry()) {
            value.reset(new ASTNode(AST_REAL));
            value->setValue(reference->getStoichiometry());
        } else if (reference->isSetId()) {
            const std::string id = reference->getId();
            const InitialAssignment* assignment = findFirst(initialAssignments_, id);
            const Rule* rule = findFirst(rules_, id);
            if (assignment != nullptr) {
                if (assignment->isSetMath()) value.reset(assignment->getMath()->deepCopy());
            } else if (rule != nullptr && rule->getTypeCode() == SBML_ASSIGNMENT_RULE) {
                if (rule->isSetMath()) value.reset(rule->getMath()->deepCopy());
            }
        } else if (reference->isSetStoichiometryMath() && reference->getStoichiometryMath()->isSetMath()) {
            value.reset(reference->getStoichiometryMath()->getMath()->deepCopy());
        }
        if (!value) {
            value.reset(new ASTNode(AST_REAL));
            value->setValue(1.0);
        }
        if (!isReactant) return value.release();
        ASTNode* negated = new ASTNode(AST_MINUS);
        negated->addChild(value.release());
        return negated;
    }

    // Each term joins the rate rule of its species (none for a boundary species): a new
    // rule takes the first term, and every further term is added to the rule's formula,
    // (formula) + term. Rules are made in the order of their first terms.
    bool sumIntoRateRules(std::vector<std::pair<std::string, std::unique_ptr<ASTNode>>>& terms) {
        struct Sum {
            RateRule* rule;
            std::unique_ptr<ASTNode> formula;
        };
        std::vector<Sum> sums;
        std::unordered_map<std::string, size_t> sumOf;
        for (auto& term : terms) {
            if (findFirst(species_, term.first)->getBoundaryCondition()) continue;
            auto existing = sumOf.find(term.first);
            if (existing != sumOf.end()) {
                addTo(sums[existing->second].formula, std::move(term.second));
                continue;
            }
            Rule* first = findFirst(rules_, term.first);
            if (first != nullptr && first->getTypeCode() == SBML_RATE_RULE) {
                // a rate rule the model had: its formula is the start of the sum
                std::unique_ptr<ASTNode> formula(first->isSetMath() ? first->getMath()->deepCopy() : nullptr);
                if (!formula) return false;
                addTo(formula, std::move(term.second));
                sumOf.emplace(term.first, sums.size());
                sums.push_back({static_cast<RateRule*>(first), std::move(formula)});
                continue;
            }
            RateRule* rule = model_->createRateRule();
            if (rule->setVariable(term.first) != LIBSBML_OPERATION_SUCCESS) return false;
            if (first == nullptr) {
                rules_.emplace(term.first, rule);
                sumOf.emplace(term.first, sums.size());
                sums.push_back({rule, std::move(term.second)});
            } else {
                // the variable's first rule is not a rate rule, so libSBML finds no rate
                // rule to add to and makes a rule for every term
                if (rule->setMath(term.second.get()) != LIBSBML_OPERATION_SUCCESS) return false;
            }
        }
        for (Sum& sum : sums) {
            if (!giveMath(sum.rule, *sum.formula)) return false;
        }
        return true;
    }

    // Sets the rule's formula as setMath does, without copying the whole tree: the rule
    // copies the top node alone, and then takes over the formula's subtrees.
    static bool giveMath(Rule* rule, ASTNode& formula) {
        if (!formula.isWellFormedASTNode()) return false;
        ASTNode subtrees;
        formula.swapChildren(&subtrees);
        bool set = rule->setMath(&formula) == LIBSBML_OPERATION_SUCCESS;
        ASTNode* top = const_cast<ASTNode*>(rule->getMath());
        (set ? top : &formula)->swapChildren(&subtrees);
        return set;
    }

    static void addTo(std::unique_ptr<ASTNode>& formula, std::unique_ptr<ASTNode> term) {
        std::unique_ptr<ASTNode> sum(new ASTNode(AST_PLUS));
        sum->addChild(formula.release());
        sum->addChild(term.release());
        formula = std::move(sum);
    }

    Model* model_;
    FirstById<Species> species_;
    FirstById<Compartment> compartments_;
    FirstById<InitialAssignment> initialAssignments_;  // by symbol
    FirstById<Rule> rules_;                            // by variable
};

bool replaceReactions(Model* model) {
    if (model->getNumReactions() == 0) return true;
    if (!promoteLocalParameters(model)) return false;
    return ReactionReplacement(model).run();
}

// ---- Initial assignments and function definitions --------------------------------------

bool expandInitialAssignments(Model* model) {
    if (model->getNumInitialAssignments() == 0) return true;
    SBMLTransforms::expandInitialAssignments(model);
    return model->getNumInitialAssignments() == 0;
}

// Every formula of the model outside the function definitions has its calls replaced by
// the definitions' bodies; then the definitions are removed.
bool expandFunctionDefinitions(Model* model) {
    if (model->getNumFunctionDefinitions() == 0) return true;
    const ListOfFunctionDefinitions* definitions = model->getListOfFunctionDefinitions();
    IdList skipNone;
    for (SBase* element : allElements(model)) {
        if (element->getTypeCode() == SBML_FUNCTION_DEFINITION || !element->isSetMath()) continue;
        SBMLTransforms::replaceFD(const_cast<ASTNode*>(element->getMath()), definitions, &skipNone);
    }
    for (unsigned int n = model->getNumFunctionDefinitions(); n-- > 0;) {
        delete model->getListOfFunctionDefinitions()->remove(n);
    }
    return true;
}

// ---- Sorting rules ----------------------------------------------------------------------

// The names in a formula, each once, in the order of a depth-first walk.
std::vector<std::string> namesIn(const ASTNode* formula) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    forEachNode(formula, [&](const ASTNode& node) {
        if (node.isName() && node.getName() != nullptr && seen.insert(node.getName()).second) {
            names.push_back(node.getName());
        }
    });
    return names;
}

// The order that libSBML's sort gives to elements (rules or initial assignments) that set
// the given variables from the given formulas. libSBML starts from the elements as given
// and, at the first position i where the element depends on one after it, swaps it with
// the first such element and starts again. Positions before i stay as they are, so the
// sort is done here position by position, each element's dependencies looked up by
// position. Empty when the dependencies form a cycle, on which libSBML's sort never ends.
std::vector<size_t> dependencyOrder(const std::vector<std::string>& variables,
                                    const std::vector<const ASTNode*>& formulas, bool& cyclic) {
    size_t count = variables.size();
    std::vector<size_t> order(count);
    for (size_t n = 0; n < count; ++n) order[n] = n;
    cyclic = false;
    if (count < 2) return order;

    // elements of each variable; an element depends on every element whose variable its
    // formula names, and elements of one variable share their dependencies
    std::unordered_map<std::string, std::vector<size_t>> elementsOf;
    for (size_t n = 0; n < count; ++n) elementsOf[variables[n]].push_back(n);
    std::unordered_map<std::string, std::vector<size_t>> dependenciesOf;
    for (size_t n = 0; n < count; ++n) {
        std::vector<size_t>& dependencies = dependenciesOf[variables[n]];
        for (const std::string& name : namesIn(formulas[n])) {
            auto found = elementsOf.find(name);
            if (found == elementsOf.end()) continue;
            dependencies.insert(dependencies.end(), found->second.begin(), found->second.end());
        }
    }
    std::vector<const std::vector<size_t>*> dependencies(count);
    for (size_t n = 0; n < count; ++n) {
        std::vector<size_t>& list = dependenciesOf[variables[n]];
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        dependencies[n] = &list;
    }

    // a cycle
    velkor::Graph graph(count);
    for (size_t n = 0; n < count; ++n) {
        for (size_t d : *dependencies[n]) graph.addEdge(n, d);
    }
    std::vector<size_t> finished;
    if (!graph.findCycle(finished).empty()) {
        cyclic = true;
        return std::vector<size_t>();
    }

    std::vector<size_t> position(count);
    for (size_t n = 0; n < count; ++n) position[n] = n;
    for (size_t i = 0; i < count; ++i) {
        for (;;) {
            size_t first = order[i];
            size_t nearest = count;
            for (size_t d : *dependencies[first]) {
                if (position[d] > i && position[d] < nearest) nearest = position[d];
            }
            if (nearest == count) break;
            size_t second = order[nearest];
            order[i] = second;
            order[nearest] = first;
            position[second] = i;
            position[first] = nearest;
        }
    }
    return order;
}

// The assignment rules, taken out from the last to the first, sorted and put in front of
// the other rules; the initial assignments, taken out from the first, sorted and put back.
bool sortRules(Model* model) {
    if (model->getNumRules() == 0 && model->getNumInitialAssignments() == 0) return true;

    std::vector<std::unique_ptr<Rule>> rules;
    for (unsigned int n = model->getNumRules(); n-- > 0;) {
        if (model->getRule(n)->getTypeCode() == SBML_ASSIGNMENT_RULE) rules.emplace_back(model->removeRule(n));
    }
    std::vector<std::string> variables;
    std::vector<const ASTNode*> formulas;
    for (const auto& rule : rules) {
        variables.push_back(rule->getVariable());
        formulas.push_back(rule->isSetMath() ? rule->getMath() : nullptr);
    }
    bool cyclic;
    std::vector<size_t> order = dependencyOrder(variables, formulas, cyclic);
    if (cyclic) return false;
    for (size_t n = 0; n < order.size(); ++n) {
        model->getListOfRules()->insertAndOwn(static_cast<int>(n), rules[order[n]].release());
    }

    std::vector<std::unique_ptr<InitialAssignment>> assignments;
    while (model->getNumInitialAssignments() > 0) assignments.emplace_back(model->getListOfInitialAssignments()->remove(0));
    variables.clear();
    formulas.clear();
    for (const auto& assignment : assignments) {
        variables.push_back(assignment->getSymbol());
        formulas.push_back(assignment->isSetMath() ? assignment->getMath() : nullptr);
    }
    order = dependencyOrder(variables, formulas, cyclic);
    if (cyclic) return false;
    for (size_t n : order) model->getListOfInitialAssignments()->appendAndOwn(assignments[n].release());
    return true;
}

// ---- The conversions by option ----------------------------------------------------------

struct DirectConversion {
    const char* option;
    bool (*convert)(Model*);
    bool (*validatesFirst)(const Model*);
};
const DirectConversion directConversions[] = {
    {"replaceReactions", replaceReactions, [](const Model*) { return true; }},
    {"promoteLocalParameters", promoteLocalParameters, [](const Model*) { return false; }},
    {"expandInitialAssignments", expandInitialAssignments,
     [](const Model* m) { return m->getNumInitialAssignments() > 0; }},
    {"expandFunctionDefinitions", expandFunctionDefinitions,
     [](const Model* m) { return m->getNumFunctionDefinitions() > 0; }},
    {"sortRules", sortRules, [](const Model* m) { return m->getNumRules() > 0 || m->getNumInitialAssignments() > 0; }},
};

const DirectConversion* directConversion(const std::string& option) {
    for (const DirectConversion& conversion : directConversions) {
        if (option == conversion.option) return &conversion;
    }
    return nullptr;
}

}  // namespace

bool converterValidates(const std::string& option, const Model* model) {
    const DirectConversion* conversion = directConversion(option);
    return conversion != nullptr && conversion->validatesFirst(model);
}

bool convertDirectly(SBMLDocument* document, const std::string& option) {
    const DirectConversion* conversion = directConversion(option);
    return conversion != nullptr && conversion->convert(document->getModel());
}
