/*
 * Prepares species references for libSBML's reaction replacement. promoteSpeciesReferenceIds
 * gathers every reference identifier, finds in one walk which of them formulas name, and gives
 * each such name to a new constant parameter while the reference takes a "velkor_sr_" prefix.
 * mergeStoichiometries goes through the reactions in order, merging reactants and then products
 * with mergeList. mergeList shares one lazily built AssignmentLookups across the model and tells
 * it of each assignment rule it adds.
 */
#include "export/species_refs.h"

#include "export/algebraic_rules.h"
#include "export/model_elements.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

// Marks an unset stoichiometry; it carries through a sum and leaves a promoted parameter without a
// value.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// A reference's stoichiometry; NaN when SBML Level 3 leaves it unset. Levels 1 and 2
// give an absent stoichiometry the value 1, which libSBML reports as unset but holds.
double storedStoichiometry(const SpeciesReference* reference) {
    if (reference->isSetStoichiometry() || reference->getLevel() < 3) return reference->getStoichiometry();
    return notANumber;
}

// A stoichiometry that a rule or an initial assignment sets and that a merge turns into
// a global parameter.
struct PromotedTerm {
    // The identifier the new parameter takes; its reference is either removed or renamed, so the
    // name is free.
    std::string id;
    // The stored stoichiometry, NaN when unset.
    double value;
    // A rule sets the identifier, so the parameter is not constant.
    bool ruleDriven;
};

// Merges the repeated species of one list (reactants or products) of a reaction.
// lookups: the model's rules and initial assignments, gathered at the first reference with
// an identifier in a repeated group.
void mergeList(Model* model, Reaction* reaction, bool reactants, std::unique_ptr<AssignmentLookups>& lookups) {
    const unsigned int count = reactants ? reaction->getNumReactants() : reaction->getNumProducts();
    if (count < 2) return;
    auto referenceAt = [&](unsigned int k) {
        return reactants ? reaction->getReactant(k) : reaction->getProduct(k);
    };
    // a short list without a species twice, the common case, has nothing to merge
    if (count <= 8) {
        // At most 8 references take at most 28 comparisons (8·7/2); longer lists go straight to
        // the grouping, which passes singletons by.
        bool repeated = false;
        for (unsigned int k = 1; k < count && !repeated; ++k) {
            for (unsigned int j = 0; j < k && !repeated; ++j) {
                repeated = referenceAt(j)->getSpecies() == referenceAt(k)->getSpecies();
            }
        }
        if (!repeated) return;
    }

    // order keeps each species at its first appearance so that groups merge in list order: A, B,
    // A, C, A give order A, B, C and positions of A {0, 2, 4}.
    std::vector<std::string> order;
    std::map<std::string, std::vector<unsigned int>> positions;
    for (unsigned int k = 0; k < count; ++k) {
        const std::string& species = referenceAt(k)->getSpecies();
        if (positions.find(species) == positions.end()) order.push_back(species);
        positions[species].push_back(k);
    }

    std::vector<unsigned int> removals;
    std::vector<PromotedTerm> promoted;
    // Keeps apart the rules made for a species repeated among both the reactants and the products
    // of one reaction.
    const std::string suffix = reactants ? "_reactants" : "_products";
    for (const std::string& species : order) {
        const std::vector<unsigned int>& group = positions[species];
        if (group.size() < 2) continue;
        std::unique_ptr<ASTNode> sum(new ASTNode(AST_PLUS));
        double total = 0;
        bool named = false;
        bool formulas = false;
        for (std::size_t j = 0; j < group.size(); ++j) {
            SpeciesReference* reference = referenceAt(group[j]);
            const double w = storedStoichiometry(reference);
            const std::string id = reference->isSetId() ? reference->getId() : std::string();
            bool ruleDriven = false;
            bool namedTerm = false;
            // Only a reference with an identifier can be the target of a rule or initial
            // assignment; the lookups are built at the first such reference in the model.
            if (!id.empty()) {
                if (!lookups) lookups.reset(new AssignmentLookups(model));
                ruleDriven = lookups->rule(id) != nullptr;
                namedTerm = ruleDriven || lookups->initialAssignment(id) != nullptr;
            }
            const StoichiometryMath* given = reference->getStoichiometryMath();
            // A name wins over a stoichiometryMath, so a reference that a rule or initial
            // assignment sets enters the sum by its identifier.
            const bool formulaTerm = !namedTerm && given != nullptr && given->isSetMath();
            ASTNode* term;
            if (namedTerm) {
                term = new ASTNode(AST_NAME);
                term->setName(id.c_str());
                promoted.push_back({id, w, ruleDriven});
                named = true;
            } else if (formulaTerm) {
                // Below Level 3 the stoichiometryMath, not the stored number, is the
                // stoichiometry; the sum keeps its formula.
                term = given->getMath()->deepCopy();
                formulas = true;
            } else {
                term = new ASTNode(AST_REAL);
                term->setValue(w);
            }
            sum->addChild(term);
            // The first reference of each group is kept; the others are queued for removal.
            if (j > 0) removals.push_back(group[j]);
            total += w;
        }
        SpeciesReference* kept = referenceAt(group[0]);
        // A name among the terms makes an assignment rule over the sum, formulas without names a
        // stoichiometryMath, and plain numbers their total, e.g. 1 and 2 give 3.
        if (!named && formulas) {
            kept->createStoichiometryMath()->setMath(sum.get());
        } else if (!named) {
            kept->setStoichiometry(total);
        } else {
            // E.g. "velkor_R1_A_reactants" for species A of reaction R1; the kept reference's old
            // identifier is freed for a promoted parameter, and the new rule makes it
            // non-constant.
            const std::string id = "velkor_" + reaction->getIdAttribute() + "_" + species + suffix;
            kept->setId(id);
            kept->setConstant(false);
            AssignmentRule* rule = model->createAssignmentRule();
            rule->setVariable(id);
            rule->setMath(sum.get());
            if (lookups) lookups->change(id);
        }
    }

    // Removals of several groups interleave, so they are sorted and made from the highest index
    // down, leaving lower indices valid: [2, 4, 3] goes 4, 3, 2.
    std::sort(removals.begin(), removals.end());
    for (auto k = removals.rbegin(); k != removals.rend(); ++k) {
        delete (reactants ? reaction->removeReactant(*k) : reaction->removeProduct(*k));
    }

    // Made after the removals, once no reference carries a promoted identifier.
    for (const PromotedTerm& term : promoted) {
        Parameter* parameter = model->createParameter();
        parameter->setId(term.id);
        parameter->setConstant(!term.ruleDriven);
        if (!std::isnan(term.value)) parameter->setValue(term.value);
    }
}

// named: the identifiers of references that formulas name, found in one walk of the
// model's formulas before any reference is promoted (a promotion adds no name of another
// reference); rules: the first rule of each variable; assignments: the first initial
// assignment of each symbol, the ones the promotions add included.
void promoteReference(Model* model, SpeciesReference* reference, const std::unordered_set<std::string>& named,
                      const FirstById<const Rule>& rules, FirstById<const InitialAssignment>& assignments) {
    if (!reference->isSetId()) return;
    const std::string id = reference->getId();
    const Rule* rule = findFirst(rules, id);
    // A rule with a formula keeps the identifier on the reference.
    if (rule != nullptr && rule->isSetMath()) return;
    if (named.count(id) == 0) return;

    // E.g. reference s1 of stoichiometry 2 named by a kinetic law becomes velkor_sr_s1, and the
    // formulas' s1 is now a constant parameter of value 2.
    reference->setId("velkor_sr_" + id);
    Parameter* parameter = model->createParameter();
    parameter->setId(id);
    parameter->setConstant(true);
    if (reference->isSetStoichiometry()) parameter->setValue(reference->getStoichiometry());

    // An initial assignment of the identifier now sets the parameter; a new one gives the renamed
    // reference the parameter's value and is recorded so later lookups find it.
    if (findFirst(assignments, id) != nullptr) {
        InitialAssignment* assignment = model->createInitialAssignment();
        assignment->setSymbol("velkor_sr_" + id);
        ASTNode name(AST_NAME);
        name.setName(id.c_str());
        assignment->setMath(&name);
        assignments.emplace(assignment->getSymbol(), assignment);
    }
}

}  // namespace

std::unordered_set<std::string> modelMathNamesAmong(const Model* model, const IdSet& candidates) {
    std::unordered_set<std::string> names;
    if (model == nullptr || candidates.empty()) return names;
    auto collect = [&](const ASTNode* formula) {
        forEachNode(formula, [&](const ASTNode& node) {
            if (node.getType() == AST_NAME && node.getName() != nullptr && candidates.count(node.getName()) > 0) {
                names.insert(node.getName());
            }
        });
    };
    for (unsigned int i = 0; i < model->getNumRules(); ++i) collect(model->getRule(i)->getMath());
    for (unsigned int i = 0; i < model->getNumInitialAssignments(); ++i) collect(model->getInitialAssignment(i)->getMath());
    for (unsigned int i = 0; i < model->getNumReactions(); ++i) {
        const KineticLaw* law = model->getReaction(i)->getKineticLaw();
        if (law != nullptr) collect(law->getMath());
    }
    return names;
}

void forEachSpeciesReference(Model* model, const std::function<void(SpeciesReference*)>& visit) {
    if (model == nullptr) return;
    for (unsigned int r = 0; r < model->getNumReactions(); ++r) {
        Reaction* reaction = model->getReaction(r);
        for (unsigned int k = 0; k < reaction->getNumReactants(); ++k) visit(reaction->getReactant(k));
        for (unsigned int k = 0; k < reaction->getNumProducts(); ++k) visit(reaction->getProduct(k));
    }
}

void promoteSpeciesReferenceIds(Model* model) {
    IdSet referenceIds;
    // Gathered before any renaming, so the single walk for names sees the model as it was.
    forEachSpeciesReference(model, [&](SpeciesReference* reference) {
        if (reference->isSetId()) referenceIds.insert(reference->getId());
    });
    if (referenceIds.empty()) return;
    const std::unordered_set<std::string> named = modelMathNamesAmong(model, referenceIds);
    // Promotions add no rules, so rules stays fixed; assignments takes in each initial assignment
    // that they add.
    const FirstById<const Rule> rules = firstById<const Rule>(model->getListOfRules(), variableOf);
    FirstById<const InitialAssignment> assignments =
        firstById<const InitialAssignment>(model->getListOfInitialAssignments(), symbolOf);
    forEachSpeciesReference(model, [&](SpeciesReference* reference) {
        promoteReference(model, reference, named, rules, assignments);
    });
}

void mergeStoichiometries(Model* model) {
    if (model == nullptr) return;
    // Shared by every reaction and built only when a repeated group holds a reference with an
    // identifier.
    std::unique_ptr<AssignmentLookups> lookups;
    for (unsigned int r = 0; r < model->getNumReactions(); ++r) {
        Reaction* reaction = model->getReaction(r);
        mergeList(model, reaction, true, lookups);
        mergeList(model, reaction, false, lookups);
    }
}
