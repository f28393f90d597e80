#include "export/model_conversions.h"

#include "export/dependency_graph.h"
#include "export/model_elements.h"

#include <sbml/SBMLTransforms.h>
#include <sbml/util/util.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// ---- Local parameters -------------------------------------------------------------------

// The identifier a promoted local parameter takes: the reaction's identifier, "_" and
// its own, with "_1", "_2", ... appended while a global parameter has that identifier.
std::string promotedId(const IdSet& parameterIds, const std::string& reactionId,
                       const std::string& localId) {
    std::string id = reactionId + "_" + localId;
    for (int count = 1; parameterIds.count(id) > 0; ++count) {
        std::ostringstream text;
        text << reactionId << "_" << localId << "_" << count;
        id = text.str();
    }
    return id;
}

// Whether the element lies inside a kinetic law. In a document without packages only a
// law's parameters and their list can; the other elements' parents need not be asked.
bool insideKineticLaw(SBase* element, bool coreOnly) {
    const int type = element->getTypeCode();
    const bool mayBe = !coreOnly || type == SBML_PARAMETER || type == SBML_LOCAL_PARAMETER || type == SBML_LIST_OF;
    return mayBe && element->getAncestorOfType(SBML_KINETIC_LAW) != nullptr;
}

// Moves the parameters of every kinetic law to the model, renamed so that they clash
// with no global parameter, last one of a law first. A new identifier that another kind
// of element already has makes the model invalid, which libSBML's converters would find
// in their next validation: such a model is left to them. The elements are looked through
// once, after the moves, for an identifier that one of the moved parameters took.
bool promoteLocalParameters(Model* model) {
    bool anyLocal = false;
    for (unsigned int r = 0; r < model->getNumReactions() && !anyLocal; ++r) {
        const Reaction* reaction = model->getReaction(r);
        anyLocal = reaction->isSetKineticLaw() && reaction->getKineticLaw()->getNumParameters() > 0;
    }
    if (!anyLocal) return true;
    IdSet parameterIds;
    for (unsigned int n = 0; n < model->getNumParameters(); ++n) parameterIds.insert(model->getParameter(n)->getId());
    IdSet newIds;
    ElementSet<SBase> promotedParameters;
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
            std::unique_ptr<Parameter> promoted(new Parameter(*local));
            promoted->setId(newId);
            if (local->getTypeCode() == SBML_LOCAL_PARAMETER) promoted->setConstant(true);
            // the model adds only a parameter that has its required attributes
            if (!promoted->hasRequiredAttributes()) return false;
            if (model->getListOfParameters()->appendAndOwn(promoted.get()) != LIBSBML_OPERATION_SUCCESS) return false;
            promotedParameters.insert(promoted.release());
            parameterIds.insert(newId);
            newIds.insert(newId);
            if (law->isSetMath()) const_cast<ASTNode*>(law->getMath())->renameSIdRefs(oldId, newId);
        }
    }
    const bool coreOnly = model->getSBMLDocument() != nullptr && model->getSBMLDocument()->getNumPlugins() == 0;
    bool clash = false;
    forEachElement(model, [&](SBase* element) {
        clash = clash || (element->isSetIdAttribute() && newIds.count(element->getIdAttribute()) > 0 &&
                          promotedParameters.count(element) == 0 && !insideKineticLaw(element, coreOnly));
    });
    return !clash;
}

// ---- Calls of function definitions ------------------------------------------------------

// The names of the nodes of a formula that may be function nodes (built-in functions have
// names too): all but the core operators, numbers, names, constants, lambdas, and logical
// and relational operators, which libSBML's isFunction would tell at a higher cost.
std::unordered_set<std::string> functionNames(const ASTNode* formula) {
    std::unordered_set<std::string> names;
    forEachNode(formula, [&](const ASTNode& node) {
        ASTNodeType_t type = node.getType();
        bool notFunction = type < AST_FUNCTION || (type > AST_FUNCTION_TANH && type <= AST_END_OF_CORE);
        if (!notFunction && node.getName() != nullptr) names.insert(node.getName());
    });
    return names;
}

// libSBML's SBMLTransforms::replaceFD over a list of definitions, which replaces the calls
// of one definition after another in passes over the formula, each definition with a walk
// of the whole formula, until no call of a definition is left (or twice as many passes as
// there are definitions). Here the same replacements are made in the same order (see
// replaceCalls), but a definition's walk is made only when the formula may call it: when it
// called it at the start, or when a body that replaced a call calls it.
class FunctionCallExpansion {
public:
    explicit FunctionCallExpansion(const ListOfFunctionDefinitions* definitions) : definitions_(definitions) {
        for (unsigned int n = 0; n < definitions->size(); ++n) {
            const FunctionDefinition* definition = definitions->get(n);
            positions_[definition->getId()].push_back(n);
            bodyCalls_.push_back(functionNames(definition->getBody()));
        }
    }

    // Each pass takes the definitions that the formula may call in the list's order; one
    // that a substituted body calls is taken in the same pass when it stands later in the
    // list, else in the next. Only those definitions are visited, not the whole list.
    void expand(ASTNode* formula) const {
        std::set<unsigned int> callable;  // positions in the list
        auto mayCall = [&](const std::unordered_set<std::string>& names) {
            for (const std::string& name : names) {
                auto found = positions_.find(name);
                if (found != positions_.end()) callable.insert(found->second.begin(), found->second.end());
            }
        };
        mayCall(functionNames(formula));
        // a formula that calls no definition stays as it is, and libSBML's closing check
        // would find no call: no second walk
        if (callable.empty()) return;
        unsigned int passes = 0;
        do {
            for (auto next = callable.begin(); next != callable.end(); next = callable.upper_bound(*next)) {
                const unsigned int n = *next;
                replaceCalls(formula, definitions_->get(n));
                mayCall(bodyCalls_[n]);
            }
            ++passes;
        } while (callsDefinition(formula) && passes < 2 * definitions_->size());
    }

private:
    // libSBML's SBMLTransforms::replaceFD: every call of the definition, from the top down,
    // becomes a copy of its body in which each argument name is replaced by the call's
    // argument in turn (libSBML's replaceArgument); calls inside the result are replaced
    // too. libSBML then copies that result into the call's node; here the node takes over
    // its subtrees instead, which leaves the same tree.
    static void replaceCalls(ASTNode* formula, const FunctionDefinition* definition) {
        const std::string& id = definition->getId();
        std::vector<ASTNode*> pending{formula};
        while (!pending.empty()) {
            ASTNode* node = pending.back();
            pending.pop_back();
            if (node->getName() != nullptr && id == node->getName() && node->isFunction()) {
                substituteBody(node, definition);
            }
            for (unsigned int n = node->getNumChildren(); n > 0; --n) pending.push_back(node->getChild(n - 1));
        }
    }

    // libSBML's SBMLTransforms::replaceBvars, but moving the substituted body into the call.
    static void substituteBody(ASTNode* call, const FunctionDefinition* definition) {
        if (!definition->isSetMath() || definition->getBody() == nullptr) return;
        ASTNode body(AST_UNKNOWN);
        body = *definition->getBody();
        const unsigned int arguments = definition->getMath()->getNumBvars();
        for (unsigned int n = 0; n < arguments && n < call->getNumChildren(); ++n) {
            body.replaceArgument(definition->getArgument(n)->getName(), call->getChild(n));
        }
        ASTNode subtrees(AST_UNKNOWN);
        body.swapChildren(&subtrees);
        *call = body;
        call->swapChildren(&subtrees);
    }

    // libSBML asks only user function nodes
    bool callsDefinition(const ASTNode* formula) const {
        bool calls = false;
        forEachNode(formula, [&](const ASTNode& node) {
            calls = calls || (node.getType() == AST_FUNCTION && node.getName() != nullptr && positions_.count(node.getName()) > 0);
        });
        return calls;
    }

    const ListOfFunctionDefinitions* definitions_;
    std::unordered_map<std::string, std::vector<unsigned int>> positions_;  // of each identifier
    std::vector<std::unordered_set<std::string>> bodyCalls_;                  // by position
};

// Every formula of the model outside the function definitions has its calls replaced by
// the definitions' bodies (the rate rules' were, if the reaction replacement expanded the
// kinetic laws' calls); then the definitions are removed.
bool expandFunctionDefinitions(Model* model, DirectNotes& notes) {
    if (model->getNumFunctionDefinitions() == 0) return true;
    FunctionCallExpansion expansion(model->getListOfFunctionDefinitions());
    for (SBase* element : elementsWithMath(model)) {
        if (element->getTypeCode() == SBML_FUNCTION_DEFINITION || notes.expandedRateRules.count(element) > 0) continue;
        expansion.expand(const_cast<ASTNode*>(element->getMath()));
    }
    for (unsigned int n = model->getNumFunctionDefinitions(); n-- > 0;) {
        delete model->getListOfFunctionDefinitions()->remove(n);
    }
    return true;
}

// ---- Reactions --------------------------------------------------------------------------

class ReactionReplacement {
public:
    // The lookups by identifier keep the first of equal identifiers, as libSBML's do. With
    // an expansion, each kinetic law has its calls expanded before it makes terms.
    ReactionReplacement(Model* model, const FunctionCallExpansion* expansion)
        : model_(model),
          expansion_(expansion),
          species_(firstById<Species>(model->getListOfSpecies(), idOf)),
          compartments_(firstById<Compartment>(model->getListOfCompartments(), idOf)),
          initialAssignments_(firstById<InitialAssignment>(model->getListOfInitialAssignments(), symbolOf)),
          rules_(firstById<Rule>(model->getListOfRules(), variableOf)) {}

    // Every reaction becomes terms of the rate rules of its species, products before
    // reactants, each term summed into its rule as soon as it is made; the sums are given to
    // the rules at the end. The reactions leave the model first, and each is deleted as soon
    // as its terms are made: the terms and rules that follow take the memory it held while
    // that memory is still at hand. A model that fails here is left to libSBML's
    // converters, which read it again.
    bool run(ElementSet<SBase>& expandedRules) {
        ListOfReactions* list = model_->getListOfReactions();
        std::vector<std::unique_ptr<Reaction>> reactions;
        reactions.reserve(list->size());
        for (unsigned int r = 0; r < list->size(); ++r) reactions.emplace_back(list->get(r));
        list->clear(false);
        for (std::unique_ptr<Reaction>& owned : reactions) {
            std::unique_ptr<Reaction> done = std::move(owned);
            Reaction* reaction = done.get();
            if (!reaction->isSetKineticLaw() || !reaction->getKineticLaw()->isSetMath()) continue;
            const bool lawWellFormed = reaction->getKineticLaw()->getMath()->isWellFormedASTNode();
            if (expansion_ != nullptr) expansion_->expand(const_cast<ASTNode*>(reaction->getKineticLaw()->getMath()));
            unsigned int products = reaction->getNumProducts(), reactants = reaction->getNumReactants();
            for (unsigned int n = 0; n < products; ++n) {
                bool last = reactants == 0 && n + 1 == products;
                if (!addTerm(reaction, lawWellFormed, reaction->getProduct(n)->getSpecies(), false, last, expandedRules)) {
                    return false;
                }
            }
            for (unsigned int n = 0; n < reactants; ++n) {
                if (!addTerm(reaction, lawWellFormed, reaction->getReactant(n)->getSpecies(), true, n + 1 == reactants,
                             expandedRules)) {
                    return false;
                }
            }
        }
        for (Sum& sum : sums_) {
            if (!sum.wellFormed || !giveMath(sum.rule, *sum.formula)) return false;
            if (expansion_ != nullptr && sum.lawsAlone) expandedRules.insert(sum.rule);
        }
        return true;
    }

private:
    // A term of a species' rate, and whether libSBML would take it as well formed: the
    // nodes made here are, so it is when the formulas it copies are. lawAlone: the only
    // formula it copies is its kinetic law's (its stoichiometry is a number).
    struct Term {
        Species* species;
        std::unique_ptr<ASTNode> formula;
        bool wellFormed;
        bool lawAlone;
    };

    // The rate rule of a species and the sum of its terms so far, which the rule takes at
    // the end.
    struct Sum {
        RateRule* rule;
        std::unique_ptr<ASTNode> formula;
        bool wellFormed;
        bool lawsAlone;
    };

    bool addTerm(Reaction* reaction, bool lawWellFormed, const std::string& speciesId, bool isReactant,
                 bool takesRate, ElementSet<SBase>& expandedRules) {
        Species* species = findFirst(species_, speciesId);
        if (species == nullptr) return false;
        Compartment* compartment = findFirst(compartments_, species->getCompartment());
        if (compartment == nullptr) return false;
        SpeciesReference* reference =
            isReactant ? reaction->getReactant(speciesId) : reaction->getProduct(speciesId);
        if (reference == nullptr) return false;

        // stoichiometry * rate, the rate divided by the compartment's size unless the
        // species is an amount or the compartment has no dimensions; the reaction's last
        // term moves the law's formula (the law, removed with its reaction, keeps a bare
        // top node)
        const ASTNode* law = reaction->getKineticLaw()->getMath();
        ASTNode* rate = takesRate ? moveFormula(const_cast<ASTNode*>(law)) : law->deepCopy();
        ASTNode* perTime;
        if (util_isEqual(compartment->getSpatialDimensionsAsDouble(), 0.0) || species->getHasOnlySubstanceUnits()) {
            perTime = rate;
        } else {
            perTime = new ASTNode(AST_DIVIDE);
            perTime->addChild(rate);
            ASTNode* size = new ASTNode(AST_NAME);
            size->setName(compartment->getId().c_str());
            perTime->addChild(size);
        }
        std::unique_ptr<ASTNode> term(new ASTNode(AST_TIMES));
        bool stoichiometryWellFormed = true, stoichiometryCopied = false;
        term->addChild(stoichiometry(reference, isReactant, stoichiometryWellFormed, stoichiometryCopied));
        term->addChild(perTime);
        Term made{species, std::move(term), lawWellFormed && stoichiometryWellFormed, !stoichiometryCopied};
        return sumIntoRateRule(made, expandedRules);
    }
    // The stored stoichiometry; else the formula of the initial assignment or assignment
    // rule of the reference's identifier, or its stoichiometryMath; else 1. Negated for
    // a reactant. wellFormed tells whether a formula copied is well formed, copied whether
    // a formula was copied.
    ASTNode* stoichiometry(SpeciesReference* reference, bool isReactant, bool& wellFormed, bool& copied) {
        std::unique_ptr<ASTNode> value;
        const ASTNode* source = nullptr;
        if (reference->isSetStoichiometry()) {
            value.reset(new ASTNode(AST_REAL));
            value->setValue(reference->getStoichiometry());
        } else if (reference->isSetId()) {
            const std::string id = reference->getId();
            const InitialAssignment* assignment = findFirst(initialAssignments_, id);
            const Rule* rule = findFirst(rules_, id);
            if (assignment != nullptr) {
                if (assignment->isSetMath()) source = assignment->getMath();
            } else if (rule != nullptr && rule->getTypeCode() == SBML_ASSIGNMENT_RULE) {
                if (rule->isSetMath()) source = rule->getMath();
            }
        } else if (reference->isSetStoichiometryMath() && reference->getStoichiometryMath()->isSetMath()) {
            source = reference->getStoichiometryMath()->getMath();
        }
        if (source != nullptr) {
            value.reset(source->deepCopy());
            wellFormed = source->isWellFormedASTNode();
            copied = true;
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

    // A term joins the rate rule of its species (none for a boundary species): a new rule
    // takes the species' first term, and every further term is added to the rule's
    // formula, (formula) + term. Rules are made in the order of their first terms. With the
    // laws' calls expanded, the new rules made of laws alone are noted in expandedRules.
    bool sumIntoRateRule(Term& term, ElementSet<SBase>& expandedRules) {
        if (term.species->getBoundaryCondition()) return true;
        auto existing = sumOf_.find(term.species);
        if (existing != sumOf_.end()) {
            Sum& sum = sums_[existing->second];
            addTo(sum.formula, std::move(term.formula));
            sum.wellFormed = sum.wellFormed && term.wellFormed;
            sum.lawsAlone = sum.lawsAlone && term.lawAlone;
            return true;
        }
        const std::string& id = term.species->getIdAttribute();
        Rule* first = findFirst(rules_, id);
        if (first != nullptr && first->getTypeCode() == SBML_RATE_RULE) {
            // a rate rule the model had: its formula is the start of the sum
            if (!first->isSetMath()) return false;
            std::unique_ptr<ASTNode> formula(first->getMath()->deepCopy());
            addTo(formula, std::move(term.formula));
            sumOf_.emplace(term.species, sums_.size());
            sums_.push_back({static_cast<RateRule*>(first), std::move(formula),
                             term.wellFormed && first->getMath()->isWellFormedASTNode(), false});
            return true;
        }
        RateRule* rule = model_->createRateRule();
        if (rule->setVariable(id) != LIBSBML_OPERATION_SUCCESS) return false;
        if (first == nullptr) {
            rules_.emplace(id, rule);
            sumOf_.emplace(term.species, sums_.size());
            sums_.push_back({rule, std::move(term.formula), term.wellFormed, term.lawAlone});
        } else {
            // the variable's first rule is not a rate rule, so libSBML finds no rate
            // rule to add to and makes a rule for every term
            if (rule->setMath(term.formula.get()) != LIBSBML_OPERATION_SUCCESS) return false;
            if (expansion_ != nullptr && term.lawAlone) expandedRules.insert(rule);
        }
        return true;
    }

    // Sets the rule's formula as setMath does, without copying the whole tree: the rule
    // copies the top node alone, and then takes over the formula's subtrees. setMath
    // refuses a formula that is not well formed; the caller has made sure that it is.
    static bool giveMath(Rule* rule, ASTNode& formula) {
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
    const FunctionCallExpansion* expansion_;
    FirstById<Species> species_;
    FirstById<Compartment> compartments_;
    FirstById<InitialAssignment> initialAssignments_;  // by symbol
    FirstById<Rule> rules_;                            // by variable
    std::vector<Sum> sums_;                            // in the order of the rules
    FlatTable<const Species*, size_t> sumOf_;          // the sum of each species' rule
};

// The calls in a kinetic law are expanded before the law is copied into the rate rules
// of its species (once per law rather than once per copy) where that gives the rate rules
// that the expansion after the replacement would give; it then passes by the rate rules
// made of laws alone. The guards refuse definitions that call themselves, so an expansion
// leaves no call of a definition, and expanding a rate rule that holds expanded laws
// besides its own formula replaces the same calls as expanding it whole.
bool replaceReactions(Model* model, DirectNotes& notes) {
    if (model->getNumReactions() == 0) return true;
    if (!promoteLocalParameters(model)) return false;
    std::unique_ptr<FunctionCallExpansion> expansion;
    if (notes.lawCallsMayBeExpandedFirst && model->getNumFunctionDefinitions() > 0)
        expansion.reset(new FunctionCallExpansion(model->getListOfFunctionDefinitions()));
    return ReactionReplacement(model, expansion.get()).run(notes.expandedRateRules);
}

// ---- Initial assignments ----------------------------------------------------------------

const double NaN = std::numeric_limits<double>::quiet_NaN();

// libSBML's SBMLTransforms::expandInitialAssignments with its lookups made by hash:
// libSBML 5.19 walks the model's lists to find each component's rule and initial
// assignment, each assignment's target, and each name of each formula among the names
// with values. The values mapped, the evaluation (libSBML's evaluateASTNode over that
// map), the order in which assignments are tried, the passes and when they stop are
// libSBML's.
class InitialAssignmentExpansion {
public:
    explicit InitialAssignmentExpansion(Model* model)
        : model_(model),
          l3v2_(model->getLevel() == 3 && model->getVersion() == 2),
          compartments_(firstById<Compartment>(model->getListOfCompartments(), idOf)),
          species_(firstById<Species>(model->getListOfSpecies(), idOf)),
          parameters_(firstById<Parameter>(model->getListOfParameters(), idOf)),
          rules_(firstById<const Rule>(model->getListOfRules(), variableOf)),
          initialAssignments_(firstById<const InitialAssignment>(model->getListOfInitialAssignments(), symbolOf)),
          symbolsRepeat_(initialAssignments_.size() < model->getNumInitialAssignments()),
          reactions_(firstById<const Reaction>(model->getListOfReactions(), idOf)) {
        for (unsigned int n = model->getNumInitialAssignments(); n-- > 0;) {
            const InitialAssignment* assignment = model->getInitialAssignment(n);
            remaining_[assignment->getSymbol()].push_back(assignment);
        }
        for (unsigned int r = 0; r < model->getNumReactions(); ++r) {
            Reaction* reaction = model->getReaction(r);
            for (unsigned int n = 0; n < reaction->getNumProducts(); ++n) {
                references_[reaction->getProduct(n)->getId()].push_back(reaction->getProduct(n));
            }
            for (unsigned int n = 0; n < reaction->getNumReactants(); ++n) {
                references_[reaction->getReactant(n)->getId()].push_back(reaction->getReactant(n));
            }
        }
    }

    void run() {
        collectNamed();
        mapValues();
        bool bail = false;
        unsigned int count;
        do {
            unsigned int num = model_->getNumInitialAssignments();
            count = num;
            std::unordered_set<std::string> withValues;
            for (const auto& value : values_) {
                if (value.second.second) withValues.insert(value.first);
            }
            for (int n = static_cast<int>(num) - 1; n >= 0; --n) {
                const InitialAssignment* assignment = model_->getInitialAssignment(n);
                if (!assignment->isSetMath()) {
                    --count;
                    continue;
                }
                const ASTNode* math = assignment->getMath();
                if (namesAny(math, [&](const std::string& name) { return withoutValues_.count(name) > 0; })) {
                    bail = true;
                } else if (!namesAny(math, [&](const std::string& name) { return withValues.count(name) == 0; })) {
                    if (expand(n)) --count;
                }
            }
            if (count == num) bail = true;
        } while (count > 0 && !bail);
    }

private:
    typedef SBMLTransforms::ValueSet ValueSet;

    // Whether is holds for a name of the formula (its plain names, the nodes libSBML reads).
    template <typename Is>
    static bool namesAny(const ASTNode* math, Is is) {
        bool found = false;
        forEachNode(math, [&](const ASTNode& node) {
            found = found || (node.getType() == AST_NAME && is(node.getName() != nullptr ? node.getName() : ""));
        });
        return found;
    }

    // Whether a component takes its value from its attributes: no assignment rule or
    // initial assignment sets it.
    bool usesInitialValue(const std::string& id) const {
        const Rule* rule = findFirst(rules_, id);
        bool noRule = rule == nullptr || rule->getType() == RULE_TYPE_RATE || (l3v2_ && !rule->isSetMath());
        const InitialAssignment* assignment = findFirst(initialAssignments_, id);
        bool noAssignment = assignment == nullptr || (l3v2_ && !assignment->isSetMath());
        return noRule && noAssignment;
    }

    // The names that an evaluation can look up: those of the initial assignments' formulas,
    // and, for each name, those of the formulas that libSBML evaluates for it when its value
    // is unknown (its rule, initial assignment or reaction's kinetic law; the stoichiometry
    // formula of a reference) and of the function definitions' bodies; the compartments,
    // whose sizes the species' values read. Only these are mapped: libSBML maps every
    // component into an ordered map, each evaluation looks up only names it meets, and a
    // name mapped or not gives the same value when the map holds none of them (NaN).
    void collectNamed() {
        std::vector<const ASTNode*> pending;
        for (unsigned int n = 0; n < model_->getNumInitialAssignments(); ++n) {
            pending.push_back(model_->getInitialAssignment(n)->getMath());
        }
        for (unsigned int n = 0; n < model_->getNumFunctionDefinitions(); ++n) {
            pending.push_back(model_->getFunctionDefinition(n)->getMath());
        }
        for (unsigned int n = 0; n < model_->getNumCompartments(); ++n) named_.insert(model_->getCompartment(n)->getId());
        auto formulasOf = [&](const std::string& name) {
            if (const Rule* rule = findFirst(rules_, name)) pending.push_back(rule->getMath());
            if (const InitialAssignment* assignment = findFirst(initialAssignments_, name)) {
                pending.push_back(assignment->getMath());
            }
            const Reaction* reaction = findFirst(reactions_, name);
            if (reaction != nullptr && reaction->isSetKineticLaw()) pending.push_back(reaction->getKineticLaw()->getMath());
            auto references = references_.find(name);
            if (references == references_.end()) return;
            for (const SpeciesReference* reference : references->second) {
                if (reference->isSetStoichiometryMath()) pending.push_back(reference->getStoichiometryMath()->getMath());
            }
        };
        while (!pending.empty()) {
            const ASTNode* formula = pending.back();
            pending.pop_back();
            forEachNode(formula, [&](const ASTNode& node) {
                if (node.getType() == AST_NAME && node.getName() != nullptr && named_.insert(node.getName()).second) {
                    formulasOf(node.getName());
                }
            });
        }
    }

    void value(const std::string& id, double number, bool set) {
        if (named_.count(id) > 0) values_.insert(std::make_pair(id, ValueSet(number, set)));
    }
    void noValue(const std::string& id) {
        withoutValues_.insert(id);
        value(id, NaN, false);
    }

    // A component's value: unknown while an assignment sets it, else its attribute's,
    // which it may lack.
    void mapValue(const std::string& id, bool isSet, double initial) {
        if (!usesInitialValue(id)) {
            value(id, NaN, true);
        } else if (!isSet) {
            noValue(id);
        } else {
            value(id, initial, true);
        }
    }

    // The values of the components, as libSBML's getComponentValuesForModel maps them. Only
    // named components are mapped (see value); a component that is not named is passed by
    // before its value is worked out: only the names of the assignments' formulas, all
    // named, are looked for among those without a value.
    void mapValues() {
        for (unsigned int n = 0; n < model_->getNumCompartments(); ++n) {
            const Compartment* compartment = model_->getCompartment(n);
            mapValue(compartment->getId(), compartment->isSetSize(), compartment->getSize());
        }
        for (unsigned int n = 0; n < model_->getNumSpecies(); ++n) {
            const Species* species = model_->getSpecies(n);
            const std::string& id = species->getId();
            if (named_.count(id) == 0) continue;
            if (!usesInitialValue(id)) {
                value(id, NaN, true);
            } else if (!species->isSetInitialAmount() && !species->isSetInitialConcentration()) {
                noValue(id);
            } else if (species->getHasOnlySubstanceUnits()) {
                value(id, species->getInitialAmount(), true);
            } else if (species->isSetInitialAmount()) {
                auto size = values_.find(species->getCompartment());
                if (size != values_.end() && size->second.second) {
                    value(id, species->getInitialAmount() / size->second.first, true);
                } else {
                    noValue(id);
                }
            } else {
                value(id, species->getInitialConcentration(), true);
            }
        }
        for (unsigned int n = 0; n < model_->getNumParameters(); ++n) {
            const Parameter* parameter = model_->getParameter(n);
            if (named_.count(parameter->getId()) > 0) mapValue(parameter->getId(), parameter->isSetValue(), parameter->getValue());
        }
        // the reactions map only the references and reactions that are named
        bool reactionsNamed = false;
        for (auto name = named_.begin(); name != named_.end() && !reactionsNamed; ++name) {
            reactionsNamed = references_.count(*name) > 0 || findFirst(reactions_, *name) != nullptr;
        }
        for (unsigned int r = 0; reactionsNamed && r < model_->getNumReactions(); ++r) {
            const Reaction* reaction = model_->getReaction(r);
            for (unsigned int n = 0; n < reaction->getNumReactants(); ++n) {
                const SpeciesReference* reference = reaction->getReactant(n);
                bool byMath = reference->isSetStoichiometryMath() && reference->getStoichiometryMath()->isSetMath();
                mapReference(reference, byMath, model_->getLevel() > 2);
            }
            for (unsigned int n = 0; n < reaction->getNumProducts(); ++n) {
                const SpeciesReference* reference = reaction->getProduct(n);
                mapReference(reference, reference->isSetStoichiometryMath(), true);
            }
            // the identifier of a reaction may be named
            value(reaction->getId(), NaN, true);
        }
    }

    // libSBML maps reactants and products alike, save for two differences: whether a
    // stoichiometryMath without math counts, and whether a reactant without a
    // stoichiometry lacks a value below Level 3.
    void mapReference(const SpeciesReference* reference, bool byMath, bool unsetLacksValue) {
        const std::string& id = reference->getId();
        if (named_.count(id) == 0) return;
        if (usesInitialValue(id) && !byMath) {
            if (!reference->isSetStoichiometry() && unsetLacksValue) {
                noValue(id);
            } else {
                value(id, reference->getStoichiometry(), true);
            }
        } else if (reference->isSetStoichiometryMath()) {
            value(id, valueOf(reference->getStoichiometryMath()->getMath()), true);
        } else {
            value(id, NaN, true);
        }
    }

    // The assignment at the position sets its symbol's value when its formula evaluates to
    // a number; libSBML then removes the first assignment of that symbol.
    bool expand(unsigned int position) {
        const InitialAssignment* assignment = model_->getInitialAssignment(position);
        const std::string id = assignment->getSymbol();
        auto evaluate = [&](const std::function<void(double)>& set) {
            double number = valueOf(assignment->getMath());
            if (util_isNaN(number)) return false;
            set(number);
            auto known = values_.find(id);
            if (known != values_.end()) known->second = ValueSet(number, true);
            remove(position, id);
            return true;
        };
        if (Compartment* compartment = findFirst(compartments_, id)) {
            return evaluate([&](double number) { compartment->setSize(number); });
        }
        if (Parameter* parameter = findFirst(parameters_, id)) {
            return evaluate([&](double number) { parameter->setValue(number); });
        }
        if (Species* species = findFirst(species_, id)) {
            return evaluate([&](double number) {
                if (species->getHasOnlySubstanceUnits()) {
                    species->setInitialAmount(number);
                } else {
                    species->setInitialConcentration(number);
                }
            });
        }
        auto references = references_.find(id);
        if (references == references_.end()) return false;
        for (SpeciesReference* reference : references->second) {
            if (evaluate([&](double number) { reference->setStoichiometry(number); })) return true;
        }
        return false;
    }

    void remove(unsigned int position, const std::string& symbol) {
        if (symbolsRepeat_) {
            for (position = 0; model_->getInitialAssignment(position)->getSymbol() != symbol; ++position) {
            }
        }
        delete model_->removeInitialAssignment(position);
        // the first assignment of the symbol was removed
        std::vector<const InitialAssignment*>& remaining = remaining_[symbol];
        if (!remaining.empty()) remaining.pop_back();
    }

    // libSBML's evaluateASTNode of the formula over the values. For a name whose value is
    // unknown (NaN, but set) libSBML evaluates the formula that sets it: that of its first
    // rule, else of its first initial assignment, else its reaction's kinetic law, each
    // found by a search through the model's list for every such name it meets. Here each
    // is found by hash and its value worked out once per evaluation, from the formulas
    // that set the unknown names it names upwards, and entered for the evaluation as a
    // known value (the number libSBML would work out, as it would read it). A name met
    // again while its own value is being worked out is left to libSBML. Formulas that call
    // function definitions or hold functions of packages are left to libSBML whole: those
    // may evaluate names through values of their own, which libSBML takes from the model
    // when it first needs them.
    double valueOf(const ASTNode* math) {
        if (math == nullptr) return NaN;
        enum State : char { working, done };
        std::unordered_map<std::string, State> states;
        std::vector<std::pair<SBMLTransforms::IdValueMap::iterator, ValueSet>> entered;
        std::vector<std::pair<SBMLTransforms::IdValueMap::iterator, bool>> pending;  // entry, its names pushed
        bool plain = true;
        auto pushUnknown = [&](const ASTNode* formula) {
            forEachNode(formula, [&](const ASTNode& node) {
                const ASTNodeType_t type = node.getType();
                if (type == AST_FUNCTION || type > AST_END_OF_CORE) plain = false;
                if (type != AST_NAME || node.getName() == nullptr) return;
                auto entry = values_.find(node.getName());
                if (entry == values_.end() || !util_isNaN(entry->second.first) || !entry->second.second) return;
                if (states.count(entry->first) == 0) pending.emplace_back(entry, false);
            });
        };
        pushUnknown(math);
        while (plain && !pending.empty()) {
            auto entry = pending.back().first;
            auto state = states.find(entry->first);
            if (!pending.back().second) {
                if (state != states.end()) {
                    pending.pop_back();  // worked out, or met again while being worked out
                    continue;
                }
                states.emplace(entry->first, working);
                pending.back().second = true;
                pushUnknown(formulaSetting(entry->first));
                continue;
            }
            pending.pop_back();
            const ASTNode* formula = formulaSetting(entry->first);
            double number = formula == nullptr ? NaN : SBMLTransforms::evaluateASTNode(formula, values_, model_);
            entered.emplace_back(entry, entry->second);
            entry->second = ValueSet(number, false);
            state->second = done;
        }
        auto restore = [&] {
            for (auto value = entered.rbegin(); value != entered.rend(); ++value) value->first->second = value->second;
            entered.clear();
        };
        if (!plain) restore();
        double result = SBMLTransforms::evaluateASTNode(math, values_, model_);
        restore();
        return result;
    }

    // The formula that libSBML evaluates for a name whose value is unknown; null for none,
    // which leaves the value NaN.
    const ASTNode* formulaSetting(const std::string& name) const {
        if (const Rule* rule = findFirst(rules_, name)) return rule->getMath();
        auto assignments = remaining_.find(name);
        if (assignments != remaining_.end() && !assignments->second.empty()) return assignments->second.back()->getMath();
        const Reaction* reaction = findFirst(reactions_, name);
        if (reaction != nullptr && reaction->isSetKineticLaw()) return reaction->getKineticLaw()->getMath();
        return nullptr;
    }

    Model* model_;
    bool l3v2_;
    FirstById<Compartment> compartments_;
    FirstById<Species> species_;
    FirstById<Parameter> parameters_;
    FirstById<const Rule> rules_;                            // by variable
    FirstById<const InitialAssignment> initialAssignments_;  // by symbol, as mapped
    bool symbolsRepeat_;                                     // some symbol has two assignments
    FirstById<const Reaction> reactions_;
    // the initial assignments still in the model by symbol, the first one last
    std::unordered_map<std::string, std::vector<const InitialAssignment*>> remaining_;
    std::unordered_map<std::string, std::vector<SpeciesReference*>> references_;  // products, then reactants
    std::unordered_set<std::string> named_;  // see collectNamed
    SBMLTransforms::IdValueMap values_;
    std::unordered_set<std::string> withoutValues_;
};

bool expandInitialAssignments(Model* model) {
    if (model->getNumInitialAssignments() == 0) return true;
    InitialAssignmentExpansion(model).run();
    return model->getNumInitialAssignments() == 0;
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

// The assignment rules, taken from the last to the first, sorted and put in front of the
// other rules; the initial assignments, taken from the first, sorted and put back. Each
// list is emptied and filled again in its new order, in one pass over it, and is left as
// it was when its elements depend on each other in a cycle.
bool sortRules(Model* model) {
    if (model->getNumRules() == 0 && model->getNumInitialAssignments() == 0) return true;

    ListOfRules* ruleList = model->getListOfRules();
    std::vector<Rule*> assignmentRules, others;  // each the last first
    for (unsigned int n = ruleList->size(); n-- > 0;) {
        Rule* rule = ruleList->get(n);
        (rule->getTypeCode() == SBML_ASSIGNMENT_RULE ? assignmentRules : others).push_back(rule);
    }
    std::vector<std::string> variables;
    std::vector<const ASTNode*> formulas;
    for (const Rule* rule : assignmentRules) {
        variables.push_back(rule->getVariable());
        formulas.push_back(rule->isSetMath() ? rule->getMath() : nullptr);
    }
    bool cyclic;
    std::vector<size_t> order = dependencyOrder(variables, formulas, cyclic);
    if (cyclic) return false;
    ruleList->clear(false);
    for (size_t n : order) ruleList->appendAndOwn(assignmentRules[n]);
    for (auto rule = others.rbegin(); rule != others.rend(); ++rule) ruleList->appendAndOwn(*rule);

    ListOfInitialAssignments* assignmentList = model->getListOfInitialAssignments();
    std::vector<InitialAssignment*> assignments;
    for (unsigned int n = 0; n < assignmentList->size(); ++n) assignments.push_back(assignmentList->get(n));
    variables.clear();
    formulas.clear();
    for (const InitialAssignment* assignment : assignments) {
        variables.push_back(assignment->getSymbol());
        formulas.push_back(assignment->isSetMath() ? assignment->getMath() : nullptr);
    }
    order = dependencyOrder(variables, formulas, cyclic);
    if (cyclic) return false;
    assignmentList->clear(false);
    for (size_t n : order) assignmentList->appendAndOwn(assignments[n]);
    return true;
}

// ---- The conversions by option ----------------------------------------------------------

struct DirectConversion {
    const char* option;
    bool (*convert)(Model*, DirectNotes&);
    bool (*validatesFirst)(const Model*);
};
const DirectConversion directConversions[] = {
    {"replaceReactions", replaceReactions, [](const Model*) { return true; }},
    {"promoteLocalParameters", [](Model* m, DirectNotes&) { return promoteLocalParameters(m); },
     [](const Model*) { return false; }},
    {"expandInitialAssignments", [](Model* m, DirectNotes&) { return expandInitialAssignments(m); },
     [](const Model* m) { return m->getNumInitialAssignments() > 0; }},
    {"expandFunctionDefinitions", expandFunctionDefinitions,
     [](const Model* m) { return m->getNumFunctionDefinitions() > 0; }},
    {"sortRules", [](Model* m, DirectNotes&) { return sortRules(m); },
     [](const Model* m) { return m->getNumRules() > 0 || m->getNumInitialAssignments() > 0; }},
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

bool convertDirectly(SBMLDocument* document, const std::string& option, DirectNotes& notes) {
    const DirectConversion* conversion = directConversion(option);
    return conversion != nullptr && conversion->convert(document->getModel(), notes);
}
