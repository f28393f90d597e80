#include "export/function_expansion.h"

#include "export/model_elements.h"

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

// The wrapping of a constant of the type, or null for a type that is not wrapped.
const WrappedConstant* wrappingOf(ASTNodeType_t constant) {
    for (const WrappedConstant& wrapped : wrappedConstants) {
        if (constant == wrapped.constant) return &wrapped;
    }
    return nullptr;
}

// An edit of formulas is made child by child: an edit's match tells which constant it
// moves in or out of a wrapper at a child (null where it leaves the child alone; the
// parent is null for a formula's top node), and its replacement makes the new child.

// Replaces the children of tree and of its descendants that the edit matches; true when
// it replaced any.
template <typename Edit>
bool editBelow(ASTNode* tree, const Edit& edit) {
    bool changed = false;
    for (unsigned int i = 0; i < tree->getNumChildren(); ++i) {
        const WrappedConstant* wrapped = edit.match(tree, *tree->getChild(i));
        if (wrapped != nullptr) {
            tree->replaceChild(i, edit.replacement(*wrapped), true);
            changed = true;
        }
        changed = editBelow(tree->getChild(i), edit) || changed;
    }
    return changed;
}

// Whether the edit would change a formula at this node of it: at one of its children, or at
// the node itself when it is the formula's top node.
template <typename Edit>
bool editChangesAt(const ASTNode& node, bool top, const Edit& edit) {
    if (top && edit.match(nullptr, node) != nullptr) return true;
    const unsigned int count = node.getNumChildren();
    for (unsigned int i = 0; i < count; ++i) {
        if (edit.match(&node, *node.getChild(i)) != nullptr) return true;
    }
    return false;
}

// Whether the edit would change the formula, its top node included.
template <typename Edit>
bool editChanges(const ASTNode* formula, const Edit& edit) {
    bool changes = false;
    forEachNode(formula, [&](const ASTNode& node) { changes = changes || editChangesAt(node, &node == formula, edit); });
    return changes;
}

// Applies the edit to the formula of every element of the document that has one and that
// the edit changes, under a placeholder root that lets the edit replace the formula's own
// top node. The formula is not copied but moved for the edit, and gets its subtrees back
// unless the changed formula could be set as the element's new one.
template <typename Edit>
void editEveryFormula(SBMLDocument* document, const Edit& edit) {
    for (SBase* element : elementsWithMath(document)) {
        if (!editChanges(element->getMath(), edit)) continue;
        ASTNode* formula = const_cast<ASTNode*>(element->getMath());
        ASTNode root(AST_PLUS);
        root.addChild(moveFormula(formula));
        if (editBelow(&root, edit) && element->setMath(root.getChild(0)) == LIBSBML_OPERATION_SUCCESS) continue;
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

// A constant argument of a call of one of the functions gets wrapped.
struct WrapConstantArguments {
    const std::set<std::string>& functions;

    const WrappedConstant* match(const ASTNode* parent, const ASTNode& child) const {
        bool isCall = parent != nullptr && parent->getType() == AST_FUNCTION && parent->getName() != nullptr &&
                      functions.count(parent->getName()) > 0;
        return isCall ? wrappingOf(child.getType()) : nullptr;
    }
    ASTNode* replacement(const WrappedConstant& wrapped) const {
        ASTNode* wrapper = new ASTNode(wrapped.wrapper);
        wrapper->addChild(new ASTNode(wrapped.constant));
        return wrapper;
    }
};

// A one-argument wrapper of a constant becomes the constant. A model's own formula of that
// shape becomes the constant too, which it already meant.
struct UnwrapConstants {
    const WrappedConstant* match(const ASTNode*, const ASTNode& child) const {
        const ASTNodeType_t type = child.getType();
        if ((type != AST_PLUS && type != AST_LOGICAL_AND) || child.getNumChildren() != 1) return nullptr;
        const ASTNodeType_t inner = child.getChild(0)->getType();
        for (const WrappedConstant& wrapped : wrappedConstants) {
            if (type == wrapped.wrapper && inner == wrapped.constant) return &wrapped;
        }
        return nullptr;
    }
    ASTNode* replacement(const WrappedConstant& wrapped) const { return new ASTNode(wrapped.constant); }
};

// Where either edit may change a formula: at a wrapper of a constant, or at a constant
// argument of any call.
struct EitherEdit {
    const WrappedConstant* match(const ASTNode* parent, const ASTNode& child) const {
        if (const WrappedConstant* wrapper = UnwrapConstants().match(parent, child)) return wrapper;
        return parent != nullptr && parent->getType() == AST_FUNCTION ? wrappingOf(child.getType()) : nullptr;
    }
};

}  // namespace

bool expansionEditsChangeAt(const ASTNode& node, bool top) { return editChangesAt(node, top, EitherEdit()); }

FunctionExpansionEdits::FunctionExpansionEdits(SBMLDocument* document, bool needed)
    : document_(document), needed_(needed) {}

void FunctionExpansionEdits::prepare() {
    Model* model = document_->getModel();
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
    if (functions.empty() || !needed_) return;
    editEveryFormula(document_, WrapConstantArguments{functions});
}

void FunctionExpansionEdits::finish() {
    if (needed_) editEveryFormula(document_, UnwrapConstants());
}
