// Every element below an SBML object, as a vector.
#ifndef VELKOR_EXPORT_MODEL_ELEMENTS_H
#define VELKOR_EXPORT_MODEL_ELEMENTS_H

#include <sbml/SBMLTypes.h>

#include <memory>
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

#endif
