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

#endif
