// Initial assignments and algebraic rules: the passes that fold constant NaN initial
// assignments into their targets and turn linear algebraic rules into assignment rules.
#ifndef VELKOR_EXPORT_ALGEBRAIC_RULES_H
#define VELKOR_EXPORT_ALGEBRAIC_RULES_H

#include <sbml/SBMLTypes.h>

#include <set>
#include <string>

LIBSBML_CPP_NAMESPACE_USE

// Adds the name of every AST_NAME node of the tree to names (csymbols add nothing).
void collectNames(const ASTNode* tree, std::set<std::string>& names);

// True when the tree names nothing (no identifier, time or avogadro) and calls no
// user-defined function; an absent tree is constant.
bool isConstantFormula(const ASTNode* tree);

// How the tree depends on variable: 1 linearly, 0 not at all, -1 otherwise.
int linearityIn(const ASTNode* tree, const std::string& variable);

// True when the initial assignment's formula is set, constant and evaluates to NaN.
// Evaluates against the model: clear libSBML's cache of component values first
// (SBMLTransforms::clearComponentValues), which libSBML never refreshes by itself.
bool isNaNConstantAssignment(const InitialAssignment* assignment, const Model* model);

// Removes each initial assignment whose formula is constant and evaluates to NaN, giving
// its target (parameter, compartment, species or species reference) the value NaN.
void removeNaNInitialAssignments(Model* model);

// Turns every algebraic rule that names exactly one undetermined variable, and is linear
// in it, into an assignment rule for that variable.
void solveLinearAlgebraicRules(Model* model);

#endif
