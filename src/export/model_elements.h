// Walks over a model without recursion and without libSBML's list walks: every element
// below an SBML object, every node of a formula, the first element of each identifier, and
// the references to renamed identifiers.
#ifndef VELKOR_EXPORT_MODEL_ELEMENTS_H
#define VELKOR_EXPORT_MODEL_ELEMENTS_H

#include <sbml/SBMLTypes.h>
#include <sbml/util/ElementFilter.h>

#include "export/id_table.h"
#include "formula/formula.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

LIBSBML_CPP_NAMESPACE_USE

namespace detail {

// A filter of getAllElements that shows each element to visit and keeps none.
template <typename Visit>
class VisitingFilter : public ElementFilter {
public:
    explicit VisitingFilter(Visit& visit) : visit_(visit) {}
    bool filter(const SBase* element) override {
        visit_(const_cast<SBase*>(element));
        return false;
    }

private:
    Visit& visit_;
};

}  // namespace detail

// Calls visit on each element below root that getAllElements lists, without the list.
template <typename Visit>
void forEachElement(SBase* root, Visit visit) {
    detail::VisitingFilter<Visit> filter(visit);
    delete root->getAllElements(&filter);
}

// The elements below root, in the order in which libSBML's getAllElements lists them;
// they stay root's. They are gathered as the walk meets them, without libSBML's list of
// them (a node made for every element, and the list taken apart again).
inline std::vector<SBase*> allElements(SBase* root) {
    std::vector<SBase*> elements;
    forEachElement(root, [&elements](SBase* element) { elements.push_back(element); });
    return elements;
}

// Whether every formula of the document is in its model's lists: a document without
// packages (a package may add elements with formulas anywhere).
inline bool formulasInModelLists(const SBMLDocument* document) {
    return document != nullptr && document->getNumPlugins() == 0 && document->getModel() != nullptr;
}

// The elements below root that hold a formula, in an order that callers must not rely on.
// Where the model's lists hold them all, they are read directly; otherwise they are found
// among all the elements that getAllElements lists.
inline std::vector<SBase*> elementsWithMath(SBase* root) {
    std::vector<SBase*> elements;
    auto add = [&elements](SBase* element) {
        if (element != nullptr && element->isSetMath()) elements.push_back(element);
    };
    const SBMLDocument* document = root->getSBMLDocument();
    Model* model = document != nullptr ? const_cast<Model*>(document->getModel()) : nullptr;
    const bool coreOnly = formulasInModelLists(document) && (root == document || root == model);
    if (!coreOnly) {
        for (SBase* element : allElements(root)) add(element);
        return elements;
    }
    for (unsigned int n = 0; n < model->getNumFunctionDefinitions(); ++n) add(model->getFunctionDefinition(n));
    for (unsigned int n = 0; n < model->getNumInitialAssignments(); ++n) add(model->getInitialAssignment(n));
    for (unsigned int n = 0; n < model->getNumRules(); ++n) add(model->getRule(n));
    for (unsigned int n = 0; n < model->getNumConstraints(); ++n) add(model->getConstraint(n));
    for (unsigned int r = 0; r < model->getNumReactions(); ++r) {
        Reaction* reaction = model->getReaction(r);
        add(reaction->getKineticLaw());
        for (unsigned int n = 0; n < reaction->getNumReactants(); ++n) add(reaction->getReactant(n)->getStoichiometryMath());
        for (unsigned int n = 0; n < reaction->getNumProducts(); ++n) add(reaction->getProduct(n)->getStoichiometryMath());
    }
    for (unsigned int e = 0; e < model->getNumEvents(); ++e) {
        Event* event = model->getEvent(e);
        add(event->getTrigger());
        add(event->getDelay());
        add(event->getPriority());
        for (unsigned int n = 0; n < event->getNumEventAssignments(); ++n) add(event->getEventAssignment(n));
    }
    return elements;
}

// The identifiers of every element below root, as getElementBySId compares them.
inline std::unordered_set<std::string> takenIds(SBase* root) {
    std::unordered_set<std::string> ids;
    forEachElement(root, [&ids](SBase* element) {
        if (element->isSetId()) ids.insert(element->getId());
    });
    return ids;
}

// base, then base followed by underscores, until none of the identifiers taken has it.
inline std::string unusedId(const std::unordered_set<std::string>& taken, std::string base) {
    while (taken.count(base) > 0) base += "_";
    return base;
}

// Visits every node of a formula (none for a null one), parents before children and
// children in order.
template <typename Visit>
void forEachNode(const ASTNode* root, Visit visit) {
    velkor::anyNode(root, [&visit](const ASTNode& node) {
        visit(node);
        return false;
    });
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
using FirstById = IdTable<Element*>;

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
    elements.reserve(list->size());
    for (unsigned int n = 0; n < list->size(); ++n) {
        Element* element = static_cast<Element*>(list->get(n));
        elements.emplace(key(*element), element);
    }
    return elements;
}

// Deletes the list's elements at the positions marked, keeping the others in their order:
// the list is emptied and filled again in one pass, where removing the elements one at a
// time would move the rest of the list for each.
inline void deleteFromList(ListOf* list, const std::vector<bool>& marked) {
    if (std::find(marked.begin(), marked.end(), true) == marked.end()) return;
    std::vector<SBase*> elements;
    elements.reserve(list->size());
    for (unsigned int n = 0; n < list->size(); ++n) elements.push_back(list->get(n));
    list->clear(false);
    for (std::size_t n = 0; n < elements.size(); ++n) {
        if (n < marked.size() && marked[n]) {
            delete elements[n];
        } else {
            list->appendAndOwn(elements[n]);
        }
    }
}

// The keys of firstById: an element's identifier, what a rule or an initial assignment sets.
inline const std::string& idOf(const SBase& element) { return element.getId(); }
inline const std::string& variableOf(const Rule& rule) { return rule.getVariable(); }
inline const std::string& symbolOf(const InitialAssignment& assignment) { return assignment.getSymbol(); }

// The first rule of each variable and the first initial assignment of each symbol, found
// as libSBML's getters by identifier find them but by hash; an identifier whose rules or
// assignments change is looked up through libSBML again once it is marked changed.
class AssignmentLookups {
public:
    explicit AssignmentLookups(const Model* model)
        : model_(model),
          rules_(firstById<const Rule>(model->getListOfRules(), variableOf)),
          initialAssignments_(firstById<const InitialAssignment>(model->getListOfInitialAssignments(), symbolOf)) {}

    const Rule* rule(const std::string& id) const {
        return changed_.count(id) > 0 ? model_->getRule(id) : findFirst(rules_, id);
    }
    const InitialAssignment* initialAssignment(const std::string& id) const {
        return changed_.count(id) > 0 ? model_->getInitialAssignment(id) : findFirst(initialAssignments_, id);
    }
    void change(const std::string& id) { changed_.insert(id); }

private:
    const Model* model_;
    FirstById<const Rule> rules_;                            // by variable
    FirstById<const InitialAssignment> initialAssignments_;  // by symbol
    std::unordered_set<std::string> changed_;
};

// The species reference that the model's getElementBySId finds under an identifier, or
// null. The model is searched only under an identifier that one of its species references
// (those of packages included) has, gathered at the first question.
class SpeciesReferenceLookup {
public:
    explicit SpeciesReferenceLookup(Model* model) : model_(model) {}

    SpeciesReference* find(const std::string& id) {
        if (!gathered_) {
            forEachElement(model_, [this](SBase* element) {
                if (dynamic_cast<SpeciesReference*>(element) != nullptr && element->isSetId()) ids_.insert(element->getId());
            });
            gathered_ = true;
        }
        return ids_.count(id) > 0 ? dynamic_cast<SpeciesReference*>(model_->getElementBySId(id)) : nullptr;
    }

private:
    Model* model_;
    bool gathered_ = false;
    std::unordered_set<std::string> ids_;
};

namespace detail {
inline bool setsNothing(const Rule& rule) { return rule.isAlgebraic(); }
inline bool setsNothing(const InitialAssignment&) { return false; }
}  // namespace detail

// Model::addRule or Model::addInitialAssignment for each held rule or assignment from first
// to last: a copy joins the list unless one of the same variable or symbol (key) is there
// already; an algebraic rule, which sets nothing, always joins. The held ones were taken
// out of this model, so its level, version and namespaces are theirs.
template <typename Element, typename Held, typename Key>
void addHeld(ListOf* list, Held first, Held last, Key key) {
    if (first == last) return;
    FirstById<const Element> present = firstById<const Element>(list, key);
    for (; first != last; ++first) {
        const Element* element = first->get();
        if (element == nullptr || !element->hasRequiredAttributes() || !element->hasRequiredElements()) continue;
        if (!detail::setsNothing(*element) && findFirst(present, key(*element)) != nullptr) continue;
        if (list->append(element) == LIBSBML_OPERATION_SUCCESS) {
            present.emplace(key(*element), static_cast<const Element*>(list->get(list->size() - 1)));
        }
    }
}

// ---- Renaming references ----------------------------------------------------------------

namespace detail {

// What libSBML's renameSIdRefs may change in a core element without package plugins: the
// identifiers that its attributes refer to, and the names in its formula, each handed to
// note. False, before any is noted, for any other element (of a package, or with
// plugins), which may refer to anything.
template <typename Note>
bool referencedIds(const SBase* element, Note note) {
    if (element->getNumPlugins() > 0 || element->getPackageName() != "core") return false;
    switch (element->getTypeCode()) {
        case SBML_COMPARTMENT: {
            const Compartment* compartment = static_cast<const Compartment*>(element);
            note(compartment->getCompartmentType());
            note(compartment->getOutside());
            break;
        }
        case SBML_SPECIES: {
            const Species* species = static_cast<const Species*>(element);
            note(species->getSpeciesType());
            note(species->getCompartment());
            note(species->getConversionFactor());
            break;
        }
        case SBML_SPECIES_REFERENCE:
        case SBML_MODIFIER_SPECIES_REFERENCE:
            note(static_cast<const SimpleSpeciesReference*>(element)->getSpecies());
            break;
        case SBML_REACTION:
            note(static_cast<const Reaction*>(element)->getCompartment());
            break;
        case SBML_ASSIGNMENT_RULE:
        case SBML_RATE_RULE:
        case SBML_ALGEBRAIC_RULE: {
            const Rule* rule = static_cast<const Rule*>(element);
            // a formula kept as text is parsed by libSBML for each identifier
            if (!rule->isSetMath() && rule->isSetFormula()) return false;
            note(rule->getVariable());
            break;
        }
        case SBML_INITIAL_ASSIGNMENT:
            note(static_cast<const InitialAssignment*>(element)->getSymbol());
            break;
        case SBML_EVENT_ASSIGNMENT:
            note(static_cast<const EventAssignment*>(element)->getVariable());
            break;
        case SBML_MODEL:
            note(static_cast<const Model*>(element)->getConversionFactor());
            break;
        case SBML_KINETIC_LAW:
        case SBML_CONSTRAINT:
        case SBML_DELAY:
        case SBML_PRIORITY:
        case SBML_TRIGGER:
        case SBML_STOICHIOMETRY_MATH:
        case SBML_FUNCTION_DEFINITION:
        case SBML_UNIT_DEFINITION:
        case SBML_UNIT:
        case SBML_EVENT:
        case SBML_LIST_OF:
        case SBML_COMPARTMENT_TYPE:
        case SBML_SPECIES_TYPE:
        case SBML_PARAMETER:
        case SBML_LOCAL_PARAMETER:
            break;
        default:
            return false;
    }
    if (element->isSetMath()) {
        std::string name;  // each name in turn, in one buffer
        forEachNode(element->getMath(), [&](const ASTNode& node) {
            ASTNodeType_t type = node.getType();
            if ((type == AST_NAME || type == AST_FUNCTION || type == AST_UNKNOWN) && node.getName() != nullptr) {
                name.assign(node.getName());
                note(name);
            }
        });
    }
    return true;
}

}  // namespace detail

// Renames the references to each old identifier (first) as libSBML's renameSIdRefs does,
// one rename after another in the given order, in every one of the elements; no new
// identifier may be an old one. libSBML would ask every element about every rename; each
// element is asked here only about the identifiers it refers to, where that is known.
inline void renameReferences(const std::vector<SBase*>& elements,
                             const std::vector<std::pair<std::string, std::string>>& renames) {
    std::unordered_map<std::string, std::size_t> firstRename;  // a later rename of an identifier finds nothing
    for (std::size_t n = 0; n < renames.size(); ++n) firstRename.emplace(renames[n].first, n);
    std::vector<std::size_t> asked;
    auto note = [&firstRename, &asked](const std::string& id) {
        auto found = firstRename.find(id);
        if (found != firstRename.end()) asked.push_back(found->second);
    };
    for (SBase* element : elements) {
        asked.clear();
        if (detail::referencedIds(element, note)) {
            std::sort(asked.begin(), asked.end());
            asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        } else {
            for (std::size_t n = 0; n < renames.size(); ++n) asked.push_back(n);
        }
        for (std::size_t n : asked) element->renameSIdRefs(renames[n].first, renames[n].second);
    }
}

#endif
