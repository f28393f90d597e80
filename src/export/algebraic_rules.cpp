#include "export/algebraic_rules.h"

void collectNames(const ASTNode* tree, std::set<std::string>& names) {
    if (tree == nullptr) return;
    if (tree->getType() == AST_NAME && tree->getName() != nullptr) names.insert(tree->getName());
    for (unsigned int i = 0; i < tree->getNumChildren(); ++i) collectNames(tree->getChild(i), names);
}
