// What the mrgsolve writer offers the other writers: whether any rule uses piecewise (so
// that the file must define velkor_ifelse) or another construct, and formulas in the C-like syntax with the
// model's time under the name that a code block of mrgsolve gives it.
#ifndef VELKOR_EXPORT_WRITE_MRGSOLVE_H
#define VELKOR_EXPORT_WRITE_MRGSOLVE_H

#include <sbml/SBMLTypes.h>

#include <string>

LIBSBML_CPP_NAMESPACE_USE

// Whether the formula of any rule holds a node of the type somewhere.
bool rulesUse(const Model* model, ASTNodeType_t type);

// Whether the formula of any rule holds a piecewise somewhere.
bool rulesUsePiecewise(const Model* model);

// The C-like text of formula with every time csymbol written as timeName; "" for null.
std::string formulaWithTimeName(const ASTNode* formula, const char* timeName);

// The C-like text of formula as mrgsolve's $ODE block reads it (time is SOLVERTIME).
std::string formulaToInfixMrgsolve(const ASTNode* formula);

#endif
