#include "export/stoichiometry_patch.h"

#include "export/algebraic_rules.h"
#include "export/model_elements.h"
#include "export/species_refs.h"

#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

bool hasFormula(const SBase* element) {
    return element != nullptr && element->isSetMath();
}

// The first rule of the identifier when it is of the type given.
const Rule* ruleOfType(const AssignmentLookups& lookups, const std::string& id, int type) {
    // Only the first rule of the identifier is looked at, so assigned and rated below never both
    // hold.
    const Rule* rule = lookups.rule(id);
    return rule != nullptr && rule->getTypeCode() == type ? rule : nullptr;
}

void patchReference(Model* model, SpeciesReference* reference, StoichiometryPatch& patch, AssignmentLookups& lookups) {
    if (!reference->isSetId()) return;
    const std::string id = reference->getId();
    const bool assigned = hasFormula(ruleOfType(lookups, id, SBML_ASSIGNMENT_RULE));
    const bool rated = hasFormula(ruleOfType(lookups, id, SBML_RATE_RULE));
    const bool initialised = hasFormula(lookups.initialAssignment(id));
    if (!assigned && !rated && !initialised) return;

    // Saved, NaN when unset, for the parameter that takes the identifier after the replacement.
    patch.savedStoichiometries.push_back(
        {id, reference->isSetStoichiometry() ? reference->getStoichiometry() : notANumber});
    reference->unsetStoichiometry();
    // Only a reference whose first rule is a rate rule goes on; the rest need just the cleared
    // stoichiometry.
    if (assigned || !rated) return;

    lookups.change(id);
    // The rate rule and any initial assignment are held by the patch until
    // restoreStoichiometryPatch.
    patch.heldRules.emplace_back(model->removeRule(id));
    if (model->getInitialAssignment(id) != nullptr) {
        patch.heldInitialAssignments.emplace_back(model->removeInitialAssignment(id));
    }
    // A temporary assignment rule with a NaN formula takes the rate rule's place during the
    // replacement; its variable is recorded for restoring.
    AssignmentRule* temporary = model->createAssignmentRule();
    temporary->setVariable(id);
    ASTNode undefined(AST_REAL);
    undefined.setValue(notANumber);
    temporary->setMath(&undefined);
    patch.temporaryRuleVariables.push_back(id);
}

}  // namespace

StoichiometryPatch::StoichiometryPatch() = default;
StoichiometryPatch::StoichiometryPatch(StoichiometryPatch&&) noexcept = default;
StoichiometryPatch& StoichiometryPatch::operator=(StoichiometryPatch&&) noexcept = default;
StoichiometryPatch::~StoichiometryPatch() = default;

StoichiometryPatch buildStoichiometryPatch(Model* model) {
    StoichiometryPatch patch;
    // only references with an identifier are looked up
    std::unique_ptr<AssignmentLookups> lookups;
    forEachSpeciesReference(model, [&](SpeciesReference* reference) {
        if (!reference->isSetId()) return;
        if (!lookups) lookups.reset(new AssignmentLookups(model));
        patchReference(model, reference, patch, *lookups);
    });
    return patch;
}

void restoreStoichiometryPatch(Model* model, StoichiometryPatch& patch) {
    if (model == nullptr) return;
    // each temporary rule: the last assignment rule of its variable
    std::unordered_map<std::string, unsigned int> temporaries;
    // Counts temporaries per variable: two references with identifier k give k: 2, so the two last
    // assignment rules of k are marked.
    for (const std::string& id : patch.temporaryRuleVariables) ++temporaries[id];
    ListOfRules* rules = model->getListOfRules();
    if (!temporaries.empty()) {
        std::vector<bool> temporary(rules->size(), false);
        // From the end, the latest assignment rules of a variable come first; the scan stops once
        // every count reaches zero.
        for (unsigned int n = rules->size(); n-- > 0 && !temporaries.empty();) {
            const Rule* rule = rules->get(n);
            if (!rule->isAssignment()) continue;
            auto pending = temporaries.find(rule->getVariable());
            if (pending == temporaries.end()) continue;
            temporary[n] = true;
            if (--pending->second == 0) temporaries.erase(pending);
        }
        deleteFromList(rules, temporary);
    }

    addHeld<Rule>(rules, patch.heldRules.begin(), patch.heldRules.end(), variableOf);
    patch.heldRules.clear();
    addHeld<InitialAssignment>(model->getListOfInitialAssignments(), patch.heldInitialAssignments.begin(),
                               patch.heldInitialAssignments.end(), symbolOf);
    patch.heldInitialAssignments.clear();
    if (patch.savedStoichiometries.empty()) return;
    // Each saved value goes to the first parameter with that identifier, unless the parameter
    // already has a value or the saved one is NaN.
    const FirstById<Parameter> parameters = firstById<Parameter>(model->getListOfParameters(), idOf);
    for (const SavedStoichiometry& saved : patch.savedStoichiometries) {
        Parameter* parameter = findFirst(parameters, saved.id);
        if (parameter != nullptr && !parameter->isSetValue() && !std::isnan(saved.value)) {
            parameter->setValue(saved.value);
        }
    }
}

std::vector<StandIn> prepareReactionReplacement(Model* model) {
    std::vector<StandIn> standIns;
    if (model == nullptr) return standIns;
    const bool level3 = model->getLevel() >= 3;
    // looked up once the first reference with an identifier is met; the stand-ins change
    // formulas of rules, not which rule comes first
    std::unique_ptr<FirstById<Rule>> rules;
    std::unique_ptr<std::unordered_set<std::string>> taken;
    forEachSpeciesReference(model, [&](SpeciesReference* reference) {
        if (!reference->isSetId()) return;
        if (!level3 && reference->isSetStoichiometryMath()) {
            // No formula may name a reference below Level 3, so its identifier only
            // keeps the replacement from reading the stoichiometryMath.
            reference->unsetId();
            return;
        }
        const std::string id = reference->getId();
        if (!rules) rules.reset(new FirstById<Rule>(firstById<Rule>(model->getListOfRules(), variableOf)));
        Rule* rule = findFirst(*rules, id);
        if (!hasFormula(rule) || rule->getTypeCode() != SBML_ASSIGNMENT_RULE) return;
        // The stand-ins take names that no element has (they give the names back after
        // the replacement, so a name passed by costs nothing).
        if (!taken) taken.reset(new std::unordered_set<std::string>(takenIds(model)));
        // Added to taken so that the next call to unusedId sees this name too.
        const std::string standIn = unusedId(*taken, "velkor_" + id);
        taken->insert(standIn);
        Parameter* parameter = model->createParameter();
        parameter->setId(standIn);
        parameter->setConstant(false);
        standIns.push_back({id, standIn, std::unique_ptr<ASTNode>(rule->getMath()->deepCopy())});
        ASTNode name(AST_NAME);
        name.setName(standIn.c_str());
        rule->setMath(&name);
    });
    return standIns;
}

void finishReactionReplacement(Model* model, std::vector<StandIn>& standIns) {
    if (model == nullptr || standIns.empty()) return;
    std::vector<std::pair<std::string, std::string>> renames;
    for (const StandIn& entry : standIns) renames.emplace_back(entry.standIn, entry.id);
    renameReferences(allElements(model), renames);
    // looked up before any name is given back: a stand-in's name is no other element's
    // identifier, so giving one back changes nothing that another lookup finds
    const FirstById<Parameter> parameters = firstById<Parameter>(model->getListOfParameters(), idOf);
    const FirstById<Rule> rules = firstById<Rule>(model->getListOfRules(), variableOf);
    for (StandIn& entry : standIns) {
        Parameter* parameter = findFirst(parameters, entry.standIn);
        if (parameter != nullptr) parameter->setId(entry.id);
        Rule* rule = findFirst(rules, entry.id);
        if (rule != nullptr && rule->getTypeCode() == SBML_ASSIGNMENT_RULE) rule->setMath(entry.formula.get());
    }
    standIns.clear();
}

std::vector<std::unique_ptr<InitialAssignment>> holdInitialAssignmentsFromExpansion(Model* model) {
    std::vector<std::unique_ptr<InitialAssignment>> held;
    if (model == nullptr) return held;
    // SBMLTransforms' stored component values are cleared before the checks and again at the end.
    SBMLTransforms::clearComponentValues();
    std::set<std::string> heldSymbols;
    SpeciesReferenceLookup references(model);
    // Passes repeat until nothing more is held: with a = NaN at index 0 and b = a at index 1, the
    // first pass meets b before a is held, and the second holds b.
    for (bool changed = true; changed;) {
        changed = false;
        // Backwards, so removing the assignment at n shifts no index still to visit.
        for (unsigned int n = model->getNumInitialAssignments(); n-- > 0;) {
            const InitialAssignment* assignment = model->getInitialAssignment(n);
            const bool undefined = isNaNConstantAssignment(assignment, model);
            SpeciesReference* reference = undefined ? references.find(assignment->getSymbol()) : nullptr;
            // Deleted rather than held, and its symbol is not added to heldSymbols.
            if (reference != nullptr) {
                // The replacement removes the reference, so it takes its NaN now, as it
                // would after the replacement otherwise.
                reference->setStoichiometry(notANumber);
                delete model->removeInitialAssignment(n);
                continue;
            }
            bool hold = undefined;
            // Otherwise held when its formula names a symbol already held.
            if (!hold && !heldSymbols.empty()) {
                forEachNode(assignment->getMath(), [&](const ASTNode& node) {
                    hold = hold || (node.getType() == AST_NAME && node.getName() != nullptr &&
                                    heldSymbols.count(node.getName()) > 0);
                });
            }
            if (!hold) continue;
            heldSymbols.insert(assignment->getSymbol());
            held.emplace_back(model->removeInitialAssignment(n));
            changed = true;
        }
    }
    SBMLTransforms::clearComponentValues();
    return held;
}

void returnHeldInitialAssignments(Model* model, std::vector<std::unique_ptr<InitialAssignment>>& held) {
    if (model == nullptr) return;
    // Added back through reverse iterators, opposite to the order in which they were held.
    addHeld<InitialAssignment>(model->getListOfInitialAssignments(), held.rbegin(), held.rend(), symbolOf);
    held.clear();
}
