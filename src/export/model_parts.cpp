#include "export/model_parts.h"

#include "export/model_elements.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The model's lists that a part takes elements from, in the order of a model's elements.
// Compartment and species types name no units and hold no formula.
enum ListKind : unsigned int {
    InFunctions,
    InUnits,
    InCompartments,
    InSpecies,
    InParameters,
    InAssignments,
    InRules,
    InConstraints,
    InReactions,
    InEvents,
    ListKinds
};

const ListOf* listOf(const Model& model, unsigned int kind) {
    switch (kind) {
    case InFunctions: return model.getListOfFunctionDefinitions();
    case InUnits: return model.getListOfUnitDefinitions();
    case InCompartments: return model.getListOfCompartments();
    case InSpecies: return model.getListOfSpecies();
    case InParameters: return model.getListOfParameters();
    case InAssignments: return model.getListOfInitialAssignments();
    case InRules: return model.getListOfRules();
    case InConstraints: return model.getListOfConstraints();
    case InReactions: return model.getListOfReactions();
    default: return model.getListOfEvents();
    }
}

ListOf* listOf(Model& model, unsigned int kind) {
    return const_cast<ListOf*>(listOf(static_cast<const Model&>(model), kind));
}

struct Position {
    unsigned int kind;
    unsigned int index;
};

// The elements of one part: those added and, once closed, everything they name.
class PartBuilder {
public:
    explicit PartBuilder(const Model& model) {
        for (unsigned int kind = 0; kind < ListKinds; ++kind) {
            lists_[kind] = listOf(model, kind);
            marks_[kind].assign(lists_[kind]->size(), false);
            held_[kind].assign(lists_[kind]->size(), false);
        }
        for (unsigned int kind : {InFunctions, InCompartments, InSpecies, InParameters, InReactions}) {
            for (unsigned int n = 0; n < lists_[kind]->size(); ++n) ids_.emplace(lists_[kind]->get(n)->getId(), Position{kind, n});
        }
        // a species reference's identifier names its value, which comes with its reaction
        for (unsigned int n = 0; n < lists_[InReactions]->size(); ++n) {
            const Reaction* reaction = static_cast<const Reaction*>(lists_[InReactions]->get(n));
            for (const ListOf* references : {reaction->getListOfReactants(), reaction->getListOfProducts()}) {
                for (unsigned int r = 0; r < references->size(); ++r) {
                    const std::string& id = references->get(r)->getId();
                    if (!id.empty()) ids_.emplace(id, Position{InReactions, n});
                }
            }
        }
        for (unsigned int n = 0; n < lists_[InUnits]->size(); ++n) units_.emplace(lists_[InUnits]->get(n)->getId(), n);
        for (unsigned int n = 0; n < lists_[InRules]->size(); ++n) {
            const Rule* rule = static_cast<const Rule*>(lists_[InRules]->get(n));
            if (rule->isSetVariable()) setters_.emplace(rule->getVariable(), Position{InRules, n});
        }
        for (unsigned int n = 0; n < lists_[InAssignments]->size(); ++n) {
            const InitialAssignment* assignment = static_cast<const InitialAssignment*>(lists_[InAssignments]->get(n));
            setters_.emplace(assignment->getSymbol(), Position{InAssignments, n});
        }
    }

    unsigned int size(unsigned int kind) const { return lists_[kind]->size(); }

    void add(Position position) {
        std::vector<bool>& marks = marks_[position.kind];
        if (marks[position.index]) return;
        marks[position.index] = true;
        held_[position.kind][position.index] = true;
        marked_.push_back(position);
    }

    // Whether a part has held the element.
    bool held(Position position) const { return held_[position.kind][position.index]; }

    // Adds what the elements added name, and what those name, until nothing is left.
    void close() {
        for (std::size_t next = 0; next < marked_.size(); ++next) namesOf(marked_[next]);
    }

    std::size_t size() const { return marked_.size(); }

    // The part as a document of the same SBML level and version: a model with the elements
    // marked, in the model's order. False when a list refused one.
    bool build(const SBMLDocument& document, SBMLDocument& part) {
        std::sort(marked_.begin(), marked_.end(), [](const Position& a, const Position& b) {
            return a.kind != b.kind ? a.kind < b.kind : a.index < b.index;
        });
        Model* model = part.createModel(document.getModel()->getId());
        for (const Position& position : marked_) {
            if (listOf(*model, position.kind)->append(lists_[position.kind]->get(position.index)) !=
                LIBSBML_OPERATION_SUCCESS) {
                return false;
            }
        }
        return true;
    }

    void clear() {
        for (const Position& position : marked_) marks_[position.kind][position.index] = false;
        marked_.clear();
    }

    // The unit definitions that stand for the model's units where an element declares none.
    void addDefaultUnits() {
        for (const char* id : {"substance", "volume", "area", "length", "time"}) unit(id);
    }

private:
    // A name in a formula or an attribute: the compartment, species, parameter, reaction or
    // function of that identifier, and the rules and initial assignments that set it.
    void name(const std::string& id) {
        auto found = ids_.find(id);
        if (found != ids_.end()) add(found->second);
        auto setters = setters_.equal_range(id);
        for (auto setter = setters.first; setter != setters.second; ++setter) add(setter->second);
    }

    void unit(const std::string& id) {
        auto found = units_.find(id);
        if (found != units_.end()) add(Position{InUnits, found->second});
    }

    void formula(const ASTNode* math) {
        forEachNode(math, [&](const ASTNode& node) {
            if ((node.getType() == AST_NAME || node.getType() == AST_FUNCTION) && node.getName() != nullptr) {
                name(node.getName());
            }
        });
    }

    void namesOf(Position position) {
        const SBase* element = lists_[position.kind]->get(position.index);
        switch (position.kind) {
        case InFunctions: formula(static_cast<const FunctionDefinition*>(element)->getMath()); break;
        case InCompartments: unit(static_cast<const Compartment*>(element)->getUnits()); break;
        case InSpecies: {
            const Species* species = static_cast<const Species*>(element);
            name(species->getCompartment());
            unit(species->getSubstanceUnits());
            unit(species->getSpatialSizeUnits());
            break;
        }
        case InParameters: unit(static_cast<const Parameter*>(element)->getUnits()); break;
        case InAssignments: {
            const InitialAssignment* assignment = static_cast<const InitialAssignment*>(element);
            name(assignment->getSymbol());
            formula(assignment->getMath());
            break;
        }
        case InRules: {
            const Rule* rule = static_cast<const Rule*>(element);
            if (rule->isSetVariable()) name(rule->getVariable());
            formula(rule->getMath());
            break;
        }
        case InConstraints: formula(static_cast<const Constraint*>(element)->getMath()); break;
        case InReactions: reactionNames(*static_cast<const Reaction*>(element)); break;
        case InEvents: eventNames(*static_cast<const Event*>(element)); break;
        default: break;
        }
    }

    void reactionNames(const Reaction& reaction) {
        for (const ListOf* references : {reaction.getListOfReactants(), reaction.getListOfProducts()}) {
            for (unsigned int n = 0; n < references->size(); ++n) {
                const SpeciesReference* reference = static_cast<const SpeciesReference*>(references->get(n));
                name(reference->getSpecies());
                if (reference->isSetStoichiometryMath()) formula(reference->getStoichiometryMath()->getMath());
            }
        }
        for (unsigned int n = 0; n < reaction.getNumModifiers(); ++n) name(reaction.getModifier(n)->getSpecies());
        if (!reaction.isSetKineticLaw()) return;
        const KineticLaw* law = reaction.getKineticLaw();
        formula(law->getMath());
        unit(law->getSubstanceUnits());
        unit(law->getTimeUnits());
        for (unsigned int n = 0; n < law->getNumParameters(); ++n) unit(law->getParameter(n)->getUnits());
    }

    void eventNames(const Event& event) {
        if (event.isSetTrigger()) formula(event.getTrigger()->getMath());
        if (event.isSetDelay()) formula(event.getDelay()->getMath());
        unit(event.getTimeUnits());
        for (unsigned int n = 0; n < event.getNumEventAssignments(); ++n) {
            const EventAssignment* assignment = event.getEventAssignment(n);
            name(assignment->getVariable());
            formula(assignment->getMath());
        }
    }

    const ListOf* lists_[ListKinds];
    std::vector<bool> marks_[ListKinds];
    std::vector<bool> held_[ListKinds];
    std::vector<Position> marked_;
    std::unordered_map<std::string, Position> ids_;
    std::unordered_map<std::string, unsigned int> units_;
    std::unordered_multimap<std::string, Position> setters_;
};

}  // namespace

PartsOutcome forEachModelPart(const SBMLDocument& document, unsigned int elementsPerPart,
                              const std::function<bool(const SBMLDocument&)>& finds) {
    const Model* model = document.getModel();
    if (model == nullptr || elementsPerPart == 0) return PartsOutcome::NotSplit;
    PartBuilder builder(*model);
    std::size_t elements = 0;
    for (unsigned int kind = 0; kind < ListKinds; ++kind) elements += builder.size(kind);
    if (elements <= elementsPerPart) return PartsOutcome::NotSplit;
    // Parts that name much of the model (a rule that sums every species, named by every
    // reaction) would copy it once per part; past eight copies of the model the whole
    // document is checked instead.
    const std::size_t budget = 8 * elements + 1000;
    std::size_t copied = 0;
    // The elements with formulas first; then the definitions of units, compartments,
    // species and parameters that no part has held yet.
    const unsigned int order[ListKinds] = {InFunctions, InAssignments, InRules,        InConstraints, InReactions,
                                           InEvents,    InUnits,       InCompartments, InSpecies,     InParameters};
    const unsigned int firstDefinitions = 6;
    unsigned int at = 0;
    unsigned int index = 0;
    while (at < ListKinds) {
        builder.clear();
        builder.addDefaultUnits();
        unsigned int taken = 0;
        while (taken < elementsPerPart && at < ListKinds) {
            const Position position{order[at], index};
            if (index == builder.size(order[at])) {
                ++at;
                index = 0;
                continue;
            }
            ++index;
            if (at >= firstDefinitions && builder.held(position)) continue;
            builder.add(position);
            ++taken;
        }
        if (taken == 0) break;
        builder.close();
        copied += builder.size();
        if (copied > budget) return PartsOutcome::NotSplit;
        SBMLDocument part(const_cast<SBMLNamespaces*>(document.getSBMLNamespaces()));
        if (!builder.build(document, part)) return PartsOutcome::NotSplit;
        if (finds(part)) return PartsOutcome::Found;
    }
    return PartsOutcome::NoneFound;
}
