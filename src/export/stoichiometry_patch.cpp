#include "export/stoichiometry_patch.h"

#include "export/algebraic_rules.h"
#include "export/model_elements.h"
#include "export/species_refs.h"

#include <cmath>
#include <limits>
#include <set>

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

bool hasFormula(const SBase* element) {
    return element != nullptr && element->isSetMath();
}

// The first rule of each variable and the first initial assignment of each symbol, found
// as libSBML's getters by identifier find them but by hash; an identifier whose rules or
// assignments the patch changes is looked up through libSBML again.
class AssignmentLookups {
public:
    explicit AssignmentLookups(Model* model)
        : model_(model),
          rules_(firstById<const Rule>(model->getListOfRules(), variableOf)),
          initialAssignments_(firstById<const InitialAssignment>(model->getListOfInitialAssignments(), symbolOf)) {}

    const Rule* rule(const std::string& id, int type) const {
        const Rule* rule = changed_.count(id) > 0 ? model_->getRule(id) : findFirst(rules_, id);
        return rule != nullptr && rule->getTypeCode() == type ? rule : nullptr;
    }
    const InitialAssignment* initialAssignment(const std::string& id) const {
        return changed_.count(id) > 0 ? model_->getInitialAssignment(id) : findFirst(initialAssignments_, id);
    }
    void change(const std::string& id) { changed_.insert(id); }

private:
    Model* model_;
    FirstById<const Rule> rules_;                            // by variable
    FirstById<const InitialAssignment> initialAssignments_;  // by symbol
    std::set<std::string> changed_;
};

void patchReference(Model* model, SpeciesReference* reference, StoichiometryPatch& patch, AssignmentLookups& lookups) {
    if (!reference->isSetId()) return;
    const std::string id = reference->getId();
    const bool assigned = hasFormula(lookups.rule(id, SBML_ASSIGNMENT_RULE));
    const bool rated = hasFormula(lookups.rule(id, SBML_RATE_RULE));
    const bool initialised = hasFormula(lookups.initialAssignment(id));
    if (!assigned && !rated && !initialised) return;

    patch.savedStoichiometries.push_back(
        {id, reference->isSetStoichiometry() ? reference->getStoichiometry() : notANumber});
    reference->unsetStoichiometry();
    if (assigned || !rated) return;

    lookups.change(id);
    patch.heldRules.emplace_back(model->removeRule(id));
    if (model->getInitialAssignment(id) != nullptr) {
        patch.heldInitialAssignments.emplace_back(model->removeInitialAssignment(id));
    }
    AssignmentRule* temporary = model->createAssignmentRule();
    temporary->setVariable(id);
    ASTNode undefined(AST_REAL);
    undefined.setValue(notANumber);
    temporary->setMath(&undefined);
    patch.temporaryRuleVariables.push_back(id);
}

// base, then base followed by underscores, until no element of the model has it.
std::string unusedId(Model* model, std::string base) {
    while (model->getElementBySId(base) != nullptr) base += "_";
    return base;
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
    for (const std::string& id : patch.temporaryRuleVariables) {
        for (unsigned int n = model->getNumRules(); n-- > 0;) {
            const Rule* rule = model->getRule(n);
            if (rule->isAssignment() && rule->getVariable() == id) {
                delete model->removeRule(n);
                break;
            }
        }
    }
    for (const std::unique_ptr<Rule>& rule : patch.heldRules) {
        if (rule) model->addRule(rule.get());
    }
    patch.heldRules.clear();
    for (const std::unique_ptr<InitialAssignment>& assignment : patch.heldInitialAssignments) {
        if (assignment) model->addInitialAssignment(assignment.get());
    }
    patch.heldInitialAssignments.clear();
    for (const SavedStoichiometry& saved : patch.savedStoichiometries) {
        Parameter* parameter = model->getParameter(saved.id);
        if (parameter != nullptr && !parameter->isSetValue() && !std::isnan(saved.value)) {
            parameter->setValue(saved.value);
        }
    }
}

std::vector<StandIn> prepareReactionReplacement(Model* model) {
    std::vector<StandIn> standIns;
    if (model == nullptr) return standIns;
    const bool level3 = model->getLevel() >= 3;
    forEachSpeciesReference(model, [&](SpeciesReference* reference) {
        if (!reference->isSetId()) return;
        if (!level3 && reference->isSetStoichiometryMath()) {
            // No formula may name a reference below Level 3, so its identifier only
            // keeps the replacement from reading the stoichiometryMath.
            reference->unsetId();
            return;
        }
        const std::string id = reference->getId();
        AssignmentRule* rule = model->getAssignmentRule(id);
        if (!hasFormula(rule)) return;
        const std::string standIn = unusedId(model, "velkor_" + id);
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
    for (StandIn& entry : standIns) {
        Parameter* parameter = model->getParameter(entry.standIn);
        if (parameter != nullptr) parameter->setId(entry.id);
        AssignmentRule* rule = model->getAssignmentRule(entry.id);
        if (rule != nullptr) rule->setMath(entry.formula.get());
    }
    standIns.clear();
}

std::vector<std::unique_ptr<InitialAssignment>> holdInitialAssignmentsFromExpansion(Model* model) {
    std::vector<std::unique_ptr<InitialAssignment>> held;
    if (model == nullptr) return held;
    SBMLTransforms::clearComponentValues();
    std::set<std::string> heldSymbols;
    for (bool changed = true; changed;) {
        changed = false;
        for (unsigned int n = model->getNumInitialAssignments(); n-- > 0;) {
            const InitialAssignment* assignment = model->getInitialAssignment(n);
            const bool undefined = isNaNConstantAssignment(assignment, model);
            SpeciesReference* reference =
                undefined ? dynamic_cast<SpeciesReference*>(model->getElementBySId(assignment->getSymbol())) : nullptr;
            if (reference != nullptr) {
                // The replacement removes the reference, so it takes its NaN now, as it
                // would after the replacement otherwise.
                reference->setStoichiometry(notANumber);
                delete model->removeInitialAssignment(n);
                continue;
            }
            bool hold = undefined;
            for (auto symbol = heldSymbols.begin(); !hold && symbol != heldSymbols.end(); ++symbol) {
                hold = treeUsesName(assignment->getMath(), *symbol);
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
    for (auto assignment = held.rbegin(); assignment != held.rend(); ++assignment) {
        if (*assignment) model->addInitialAssignment(assignment->get());
    }
    held.clear();
}
