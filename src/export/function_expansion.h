// Preparation and completion of libSBML's expansion of function definitions, which
// the conversions of initial assignments and of function definitions both perform.
//
// libSBML 5.19 expands a call f(x1, ..., xn) by substituting the arguments into the
// body one after another, and its substitution skips the constants pi, exponentiale,
// true and false. Both faults give wrong formulas: with f(a, b) := a - b the call
// f(b, a) expands to a - a, and f(x) := x called as f(pi) keeps the bound name x.
// FunctionExpansionEdits::prepare makes every substitution independent of the others and
// of the argument's kind; finish removes what it added to the formulas that the expansion
// produced.
#ifndef VELKOR_EXPORT_FUNCTION_EXPANSION_H
#define VELKOR_EXPORT_FUNCTION_EXPANSION_H

#include <sbml/SBMLTypes.h>

LIBSBML_CPP_NAMESPACE_USE

// Whether the edits would change a formula at this node of it: at one of its children, or
// at the node itself when it is the formula's top node (a call with pi, exponentiale, true
// or false for an argument; a one-argument wrapper of one of them).
bool expansionEditsChangeAt(const ASTNode& node, bool top);

// The edits around the expansions of one document's model, made through the steps of its
// conversion. needed: whether they change any of the model's formulas, as
// expansionEditsChangeAt finds over all of them. Nothing that the conversion does between
// the edits makes a wrapper or a constant argument where there was none (expansions
// substitute the arguments of calls, which are no such constants, and copies copy what is
// there), so a model that they do not change is left alone.
class FunctionExpansionEdits {
public:
    FunctionExpansionEdits(SBMLDocument* document, bool needed);

    // Gives every bound variable of every function definition a name that no SBML
    // identifier can equal, and wraps the constant arguments of calls in an expression.
    void prepare();

    // Unwraps the constants in the model's formulas.
    void finish();

    // Whether the edits change any formula.
    bool needed() const { return needed_; }

private:
    SBMLDocument* document_;
    bool needed_;
};

#endif
