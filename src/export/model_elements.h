// Walks over a model without recursion and without libSBML's list walks: every element
// below an SBML object, every node of a formula, and the first element of each identifier.
#ifndef VELKOR_EXPORT_MODEL_ELEMENTS_H
#define VELKOR_EXPORT_MODEL_ELEMENTS_H

#include <sbml/SBMLTypes.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

LIBSBML_CPP_NAMESPACE_USE

// The elements below root, as libSBML's getAllElements lists them; they stay root's. The
// list is drained from its head, since libSBML's List walks from the head on every
// get(n), which would make a pass over a large model quadratic.
inline std::vector<SBase*> allElements(SBase* root) {
    std::unique_ptr<List> list(root->getAllElements());
    std::vector<SBase*> elements;
    elements.reserve(list->getSize());
    while (list->getSize() > 0) elements.push_back(static_cast<SBase*>(list->remove(0)));
    return elements;
}

// Visits every node of a formula (none for a null one), parents before children and
// children in order.
template <typename Visit>
void forEachNode(const ASTNode* root, Visit visit) {
    std::vector<const ASTNode*> pending{root};
    while (!pending.empty()) {
        const ASTNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr) continue;
        visit(*node);
        for (unsigned int n = node->getNumChildren(); n > 0; --n) pending.push_back(node->getChild(n - 1));
    }
}

// The formula moved to a new tree without copying it whole: a copy of its top node takes
// over its subtrees, and the formula is left as its bare top node.
inline ASTNode* moveFormula(ASTNode* formula) {
    ASTNode subtrees;
    formula->swapChildren(&subtrees);
    ASTNode* top = formula->deepCopy();
    top->swapChildren(&subtrees);
    return top;
}

// The first element of each identifier, as libSBML's lookups by identifier find it when
// the elements are entered in the model's order (emplace keeps the first).
template <typename Element>
using FirstById = std::unordered_map<std::string, Element*>;

template <typename Element>
Element* findFirst(const FirstById<Element>& elements, const std::string& id) {
    auto found = elements.find(id);
    return found == elements.end() ? nullptr : found->second;
}

// The first element of each key in a libSBML list (const or not, as Element is), keyed by
// identifier or, for rules and initial assignments, by what they set.
template <typename Element, typename List, typename Key>
FirstById<Element> firstById(List* list, Key key) {
    FirstById<Element> elements;
    for (unsigned int n = 0; n < list->size(); ++n) {
        Element* element = static_cast<Element*>(list->get(n));
        elements.emplace(key(*element), element);
    }
    return elements;
}

inline const std::string& idOf(const SBase& element) { return element.getId(); }
inline const std::string& variableOf(const Rule& rule) { return rule.getVariable(); }
inline const std::string& symbolOf(const InitialAssignment& assignment) { return assignment.getSymbol(); }

#endif
