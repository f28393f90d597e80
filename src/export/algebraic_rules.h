// Initial assignments and algebraic rules: the passes that fold constant NaN initial
// assignments into their targets and turn linear algebraic rules into assignment rules.
#ifndef VELKOR_EXPORT_ALGEBRAIC_RULES_H
#define VELKOR_EXPORT_ALGEBRAIC_RULES_H

#include <sbml/SBMLTypes.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

LIBSBML_CPP_NAMESPACE_USE

// Adds the name of every AST_NAME node of the tree to names (csymbols add nothing).
void collectNames(const ASTNode* tree, std::set<std::string>& names);

// True when the tree names nothing (no identifier, time or avogadro) and calls no
// user-defined function; an absent tree is constant.
bool isConstantFormula(const ASTNode* tree);

// How the tree depends on variable: 1 linearly, 0 not at all, -1 otherwise.
int linearityIn(const ASTNode* tree, const std::string& variable);

// True when the initial assignment's formula is set, constant and evaluates to NaN. A
// constant formula names no component, so it is evaluated without the model's values.
bool isNaNConstantAssignment(const InitialAssignment* assignment, const Model* model);

// Removes each initial assignment whose formula is constant and evaluates to NaN, giving
// its target (parameter, compartment, species or species reference) the value NaN.
void removeNaNInitialAssignments(Model* model);

// SBML reads a piecewise condition that is a number as true when the number is not zero;
// libSBML's evaluator takes a condition as true only when it evaluates to exactly 1, so
// that piecewise(0, 5, 1) gives 1 there instead of 0. A copy of tree in which every
// condition that does not return a boolean is made one: a number becomes true or false, any
// other formula c becomes c != 0. A condition that calls a function definition, or is itself
// a piecewise, stays as it is.
std::unique_ptr<ASTNode> withBooleanConditions(const ASTNode* tree, const Model* model);

// For as long as it lives, the model's rules carry withBooleanConditions of their formulas,
// so that libSBML's evaluation of initial assignments, which evaluates the rules that they
// read, takes every condition as SBML means it; the rules get their own formulas back when
// it ends. The initial assignments are rewritten for good: nothing writes them. Only in
// SBML Level 3 Version 2 and later, where a condition may be a number.
class BooleanConditionsForEvaluation {
public:
    explicit BooleanConditionsForEvaluation(Model* model);
    ~BooleanConditionsForEvaluation();
    BooleanConditionsForEvaluation(const BooleanConditionsForEvaluation&) = delete;
    BooleanConditionsForEvaluation& operator=(const BooleanConditionsForEvaluation&) = delete;

private:
    Model* model_;
    std::vector<std::pair<unsigned int, std::unique_ptr<ASTNode>>> ruleMath_;  // rule index, own formula
};

// Turns every algebraic rule that names exactly one undetermined variable, and is linear
// in it, into an assignment rule for that variable. In a Level 1 model, which cannot mark
// anything constant, a rule that names no undetermined variable may be solved so for the
// one parameter or compartment that it names.
void solveLinearAlgebraicRules(Model* model);

#endif
