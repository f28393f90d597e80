#include "export/function_expansion.h"

#include "export/model_elements.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

// The constants that libSBML 5.19 does not substitute, and the one-argument operation
// that wraps each of them during the expansion: a wrapped constant is an expression,
// which libSBML substitutes correctly, and means the constant itself.
struct WrappedConstant {
    ASTNodeType_t constant;
    ASTNodeType_t wrapper;
};
const WrappedConstant wrappedConstants[] = {
    {AST_CONSTANT_PI, AST_PLUS},
    {AST_CONSTANT_E, AST_PLUS},
    {AST_CONSTANT_TRUE, AST_LOGICAL_AND},
    {AST_CONSTANT_FALSE, AST_LOGICAL_AND},
};

// Applies edit to the formula of every element of the document that has one, under a
// placeholder root that lets edit replace the formula's own top node. The formula is not
// copied: a copy of its top node takes over its subtrees for the edit, and gives them
// back unless a changed formula could be set as the element's new one.
void editEveryFormula(SBMLDocument* document, const std::function<bool(ASTNode*)>& edit) {
    for (SBase* element : allElements(document)) {
        if (!element->isSetMath()) continue;
        ASTNode* formula = const_cast<ASTNode*>(element->getMath());
        ASTNode subtrees;
        formula->swapChildren(&subtrees);
        ASTNode* top = formula->deepCopy();
        top->swapChildren(&subtrees);
        ASTNode root(AST_PLUS);
        root.addChild(top);
        if (edit(&root) && element->setMath(root.getChild(0)) == LIBSBML_OPERATION_SUCCESS) continue;
        root.getChild(0)->swapChildren(formula);
    }
}

// Renames every variable node called from to to, leaving function names alone.
void renameVariable(ASTNode* tree, const std::string& from, const std::string& to) {
    if (tree->getType() == AST_NAME && tree->getName() != nullptr && from == tree->getName()) {
        tree->setName(to.c_str());
    }
    for (unsigned int i = 0; i < tree->getNumChildren(); ++i) renameVariable(tree->getChild(i), from, to);
}

// Wraps the constant arguments of calls of the functions.
bool wrapConstantArguments(ASTNode* tree, const std::set<std::string>& functions) {
    bool changed = false;
    bool isCall = tree->getType() == AST_FUNCTION && tree->getName() != nullptr && functions.count(tree->getName());
    for (unsigned int i = 0; i < tree->getNumChildren(); ++i) {
        ASTNode* child = tree->getChild(i);
        for (const WrappedConstant& wrapped : wrappedConstants) {
            if (!isCall || child->getType() != wrapped.constant) continue;
            ASTNode* wrapper = new ASTNode(wrapped.wrapper);
            wrapper->addChild(new ASTNode(wrapped.constant));
            tree->replaceChild(i, wrapper, true);
            changed = true;
            break;
        }
        changed = wrapConstantArguments(tree->getChild(i), functions) || changed;
    }
    return changed;
}

// Replaces every one-argument wrapper of a constant by the constant. A model's own
// formula of that shape becomes the constant too, which it already meant.
bool unwrapConstants(ASTNode* tree) {
    bool changed = false;
    for (unsigned int i = 0; i < tree->getNumChildren(); ++i) {
        ASTNode* child = tree->getChild(i);
        for (const WrappedConstant& wrapped : wrappedConstants) {
            if (child->getType() != wrapped.wrapper || child->getNumChildren() != 1 ||
                child->getChild(0)->getType() != wrapped.constant) continue;
            tree->replaceChild(i, new ASTNode(wrapped.constant), true);
            changed = true;
            break;
        }
        changed = unwrapConstants(tree->getChild(i)) || changed;
    }
    return changed;
}

}  // namespace

void prepareFunctionExpansion(SBMLDocument* document) {
    Model* model = document->getModel();
    std::set<std::string> functions;
    for (unsigned int n = 0; n < model->getNumFunctionDefinitions(); ++n) {
        FunctionDefinition* definition = model->getFunctionDefinition(n);
        functions.insert(definition->getIdAttribute());
        if (!definition->isSetMath() || !definition->getMath()->isLambda()) continue;
        std::unique_ptr<ASTNode> lambda(definition->getMath()->deepCopy());
        for (unsigned int i = 0; i < lambda->getNumBvars(); ++i) {
            const ASTNode* bound = lambda->getChild(i);
            if (bound->getType() != AST_NAME || bound->getName() == nullptr) continue;
            renameVariable(lambda.get(), bound->getName(),
                           "velkor.arg" + std::to_string(n) + "." + std::to_string(i));
        }
        definition->setMath(lambda.get());
    }
    if (functions.empty()) return;
    editEveryFormula(document, [&functions](ASTNode* tree) { return wrapConstantArguments(tree, functions); });
}

void finishFunctionExpansion(SBMLDocument* document) {
    editEveryFormula(document, unwrapConstants);
}
