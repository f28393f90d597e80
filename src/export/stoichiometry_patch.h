// Carrying variable stoichiometries across libSBML's reaction replacement, and the
// corrections that make the replacement of libSBML 5.19.7 give the model that the
// newer converter gives.
#ifndef VELKOR_EXPORT_STOICHIOMETRY_PATCH_H
#define VELKOR_EXPORT_STOICHIOMETRY_PATCH_H

#include <sbml/SBMLTypes.h>

#include <memory>
#include <string>
#include <vector>

LIBSBML_CPP_NAMESPACE_USE

// The stoichiometry a reference stored before the patch cleared it (NaN when unset).
struct SavedStoichiometry {
    std::string id;
    double value;
};

// What buildStoichiometryPatch changed in the model and what it holds aside until
// restoreStoichiometryPatch. The held rules and initial assignments belong to the patch:
// destroying the patch deletes those it still holds, also when the replacement failed.
struct StoichiometryPatch {
    std::vector<std::string> temporaryRuleVariables;
    std::vector<SavedStoichiometry> savedStoichiometries;
    std::vector<std::unique_ptr<Rule>> heldRules;
    std::vector<std::unique_ptr<InitialAssignment>> heldInitialAssignments;

    StoichiometryPatch();
    StoichiometryPatch(StoichiometryPatch&&) noexcept;
    StoichiometryPatch& operator=(StoichiometryPatch&&) noexcept;
    StoichiometryPatch(const StoichiometryPatch&) = delete;
    StoichiometryPatch& operator=(const StoichiometryPatch&) = delete;
    ~StoichiometryPatch();

    // Whether the patch holds nothing to put back.
    bool empty() const {
        return temporaryRuleVariables.empty() && savedStoichiometries.empty() && heldRules.empty() &&
               heldInitialAssignments.empty();
    }
};

// Clears the stored stoichiometry of every reference whose identifier a rule or initial
// assignment sets, and puts a temporary assignment rule in place of the rate rule (and
// initial assignment) of each reference that a rate rule drives, holding those aside.
StoichiometryPatch buildStoichiometryPatch(Model* model);

// Removes the temporary rules, gives the held rules and initial assignments back to the
// model and hands the saved stoichiometries to the parameters that took the identifiers.
void restoreStoichiometryPatch(Model* model, StoichiometryPatch& patch);

// libSBML 5.19.7 does not expand the initial assignments before it replaces the
// reactions, as the newer converter does; the conversion therefore runs
// "expandInitialAssignments" itself right before "replaceReactions". That expansion
// refuses a model with an initial assignment that evaluates to NaN, which the conversion
// handles only later: the constant NaN initial assignments, and those that name their
// targets (directly or through one another), are held aside across that expansion; a
// species reference that a constant NaN initial assignment sets takes NaN at once.
std::vector<std::unique_ptr<InitialAssignment>> holdInitialAssignmentsFromExpansion(Model* model);

// Gives the held initial assignments back to the model.
void returnHeldInitialAssignments(Model* model, std::vector<std::unique_ptr<InitialAssignment>>& held);

// A reference identifier that an assignment rule sets, stood in for during the
// replacement by a fresh parameter whose name the rule carries as its formula.
struct StandIn {
    std::string id;
    std::string standIn;
    std::unique_ptr<ASTNode> formula;
};

// libSBML 5.19.7 copies the formula of an assignment rule that sets a species-reference
// identifier into the rate rules and creates no parameter for it; the stand-ins make it
// write a name instead. Also unsets the identifier of Level 1 and 2 references that carry
// a stoichiometryMath, which the replacement would otherwise ignore in favour of 1.
// Run right before "replaceReactions".
std::vector<StandIn> prepareReactionReplacement(Model* model);

// After a successful "replaceReactions": the stand-in parameters take the references'
// identifiers, in every formula as well, and each assignment rule its formula back.
void finishReactionReplacement(Model* model, std::vector<StandIn>& standIns);

#endif
