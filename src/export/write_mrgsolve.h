// What the mrgsolve writer offers the other writers: formulas in the C-like syntax with the
// model's time under the name that a code block of mrgsolve gives it.
#ifndef VELKOR_EXPORT_WRITE_MRGSOLVE_H
#define VELKOR_EXPORT_WRITE_MRGSOLVE_H

#include <sbml/SBMLTypes.h>

#include <string>

LIBSBML_CPP_NAMESPACE_USE

// The C-like text of formula with every time csymbol written as timeName; "" for null.
std::string formulaWithTimeName(const ASTNode* formula, const char* timeName);

// The C-like text of formula as mrgsolve's $ODE block reads it (time is SOLVERTIME).
std::string formulaToInfixMrgsolve(const ASTNode* formula);

#endif
