#include "export/model_parts.h"

#include "export/model_elements.h"

#include <sbml/SBMLTransforms.h>

#include <algorithm>
#include <cmath>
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
            valued_[kind].assign(lists_[kind]->size(), false);
            held_[kind].assign(lists_[kind]->size(), false);
        }
        presetMarks_.assign(lists_[InParameters]->size(), false);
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
        pending_.push_back({position, false});
    }

    // Whether a part has held the element.
    bool held(Position position) const { return held_[position.kind][position.index]; }

    // Adds what the elements added name, and what those name, until nothing is left.
    void close() {
        for (;;) {
            while (!pending_.empty()) {
                const Pending next = pending_.back();
                pending_.pop_back();
                namesOf(next.position, next.valued);
            }
            // a rule or initial assignment of a preset parameter that the part holds anyway
            // gives the parameter's value there, from the values of what it names
            for (const Position& parameter : presets_) {
                auto setters = setters_.equal_range(lists_[InParameters]->get(parameter.index)->getId());
                for (auto setter = setters.first; setter != setters.second; ++setter) {
                    if (marks_[setter->second.kind][setter->second.index]) addValued(setter->second);
                }
            }
            if (pending_.empty()) return;
        }
    }

    // What checking the whole model costs, roughly: its elements, those below them and the
    // nodes of their formulas. Each element's weight is kept for the parts.
    std::size_t weighModel() {
        std::size_t total = 0;
        for (unsigned int kind = 0; kind < ListKinds; ++kind) {
            weights_[kind].resize(lists_[kind]->size());
            for (unsigned int n = 0; n < lists_[kind]->size(); ++n) {
                SBase* element = const_cast<SBase*>(lists_[kind]->get(n));
                std::size_t weight = 1 + nodes(element->getMath());
                forEachElement(element, [&weight](SBase* below) {
                    weight += 1 + (below->isSetMath() ? nodes(below->getMath()) : 0);
                });
                weights_[kind][n] = weight;
                total += weight;
            }
        }
        return total;
    }

    // What checking the part costs, by the weights of weighModel.
    std::size_t weight() const {
        std::size_t total = 0;
        for (const Position& position : marked_) total += weights_[position.kind][position.index];
        return total;
    }

    // Back to the first part: no element held yet.
    void restart() {
        clear();
        for (unsigned int kind = 0; kind < ListKinds; ++kind) held_[kind].assign(held_[kind].size(), false);
    }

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
        for (const Position& position : presets_) {
            const std::string& id = lists_[InParameters]->get(position.index)->getId();
            Parameter* parameter = model->getParameter(id);
            if (parameter == nullptr) return false;
            const double value = wholeValue(*document.getModel(), id);
            if (std::isnan(value)) {
                parameter->unsetValue();
            } else {
                parameter->setValue(value);
            }
        }
        return true;
    }

    void clear() {
        for (const Position& position : marked_) marks_[position.kind][position.index] = false;
        for (const Position& position : valuedMarked_) valued_[position.kind][position.index] = false;
        marked_.clear();
        valuedMarked_.clear();
        pending_.clear();
        for (const Position& position : presets_) presetMarks_[position.index] = false;
        presets_.clear();
    }

    // The unit definitions that stand for the model's units where an element declares none.
    void addDefaultUnits() {
        for (const char* id : {"substance", "volume", "area", "length", "time"}) unit(id);
    }

private:
    struct Pending {
        Position position;
        bool valued;
    };

    static std::size_t nodes(const ASTNode* math) {
        std::size_t count = 0;
        forEachNode(math, [&count](const ASTNode&) { ++count; });
        return count;
    }

    // A name in a formula or an attribute: the compartment, species, parameter, reaction or
    // function of that identifier, whose declaration gives its units.
    void name(const std::string& id) {
        auto found = ids_.find(id);
        if (found != ids_.end()) add(found->second);
    }

    // A name whose value libSBML may work out: the element of that identifier, the rules
    // and initial assignments that set it, and the values that those need in turn.
    // A parameter that a rule or an initial assignment sets takes instead, in the part, the
    // value that libSBML works out for it in the whole model, so that a formula that sums
    // the whole model into a parameter named in every exponent is not checked in every part.
    void value(const std::string& id) {
        auto found = ids_.find(id);
        if (found != ids_.end()) addValued(found->second);
        auto setters = setters_.equal_range(id);
        if (setters.first == setters.second) return;
        if (found != ids_.end() && found->second.kind == InParameters) {
            if (!presetMarks_[found->second.index]) {
                presetMarks_[found->second.index] = true;
                presets_.push_back(found->second);
            }
            return;
        }
        for (auto setter = setters.first; setter != setters.second; ++setter) addValued(setter->second);
    }

    // The value of id as libSBML works it out for an exponent in the whole model, worked out
    // once for all parts (libSBML looks the rules up by a walk of the model's lists).
    double wholeValue(const Model& model, const std::string& id) {
        auto known = presetValues_.find(id);
        if (known != presetValues_.end()) return known->second;
        if (!valuesWorkedOut_) {
            SBMLTransforms::getComponentValuesForModel(&model, wholeValues_);
            valuesWorkedOut_ = true;
        }
        ASTNode name(AST_NAME);
        name.setName(id.c_str());
        const double value = SBMLTransforms::evaluateASTNode(&name, wholeValues_, &model);
        presetValues_.emplace(id, value);
        return value;
    }

    void addValued(Position position) {
        add(position);
        std::vector<bool>& valued = valued_[position.kind];
        if (valued[position.index]) return;
        valued[position.index] = true;
        valuedMarked_.push_back(position);
        pending_.push_back({position, true});
    }

    void unit(const std::string& id) {
        auto found = units_.find(id);
        if (found != units_.end()) add(Position{InUnits, found->second});
    }

    // The names of a formula. libSBML works out the value of what the exponent of a power or
    // the degree of a root names, after putting the arguments of a call into the function's
    // body; the names below a power, a root or a call are taken as values, the others (and
    // all of them in a formula whose value is worked out) as names.
    void formula(const ASTNode* math, bool valued) {
        std::vector<std::pair<const ASTNode*, bool>> nodes{{math, valued}};
        while (!nodes.empty()) {
            const ASTNode* node = nodes.back().first;
            bool below = nodes.back().second;
            nodes.pop_back();
            if (node == nullptr) continue;
            const ASTNodeType_t type = node->getType();
            if ((type == AST_NAME || type == AST_FUNCTION) && node->getName() != nullptr) {
                if (below) {
                    value(node->getName());
                } else {
                    name(node->getName());
                }
            }
            below = below || type == AST_POWER || type == AST_FUNCTION_POWER || type == AST_FUNCTION_ROOT ||
                    type == AST_FUNCTION;
            for (unsigned int n = node->getNumChildren(); n > 0; --n) nodes.emplace_back(node->getChild(n - 1), below);
        }
    }

    // What an element names; with valued, what working out its value needs as well.
    void namesOf(Position position, bool valued) {
        const SBase* element = lists_[position.kind]->get(position.index);
        switch (position.kind) {
        case InFunctions: formula(static_cast<const FunctionDefinition*>(element)->getMath(), valued); break;
        case InCompartments: unit(static_cast<const Compartment*>(element)->getUnits()); break;
        case InSpecies: {
            const Species* species = static_cast<const Species*>(element);
            // a species' value is its amount over its compartment's size
            if (valued) {
                value(species->getCompartment());
            } else {
                name(species->getCompartment());
            }
            unit(species->getSubstanceUnits());
            unit(species->getSpatialSizeUnits());
            break;
        }
        case InParameters: unit(static_cast<const Parameter*>(element)->getUnits()); break;
        case InAssignments: {
            const InitialAssignment* assignment = static_cast<const InitialAssignment*>(element);
            name(assignment->getSymbol());
            formula(assignment->getMath(), valued);
            break;
        }
        case InRules: {
            const Rule* rule = static_cast<const Rule*>(element);
            if (rule->isSetVariable()) name(rule->getVariable());
            formula(rule->getMath(), valued);
            break;
        }
        case InConstraints: formula(static_cast<const Constraint*>(element)->getMath(), false); break;
        case InReactions: reactionNames(*static_cast<const Reaction*>(element), valued); break;
        case InEvents: eventNames(*static_cast<const Event*>(element)); break;
        default: break;
        }
    }

    // With valued, the values of the reaction's species references, which their
    // stoichiometries give.
    void reactionNames(const Reaction& reaction, bool valued) {
        for (const ListOf* references : {reaction.getListOfReactants(), reaction.getListOfProducts()}) {
            for (unsigned int n = 0; n < references->size(); ++n) {
                const SpeciesReference* reference = static_cast<const SpeciesReference*>(references->get(n));
                name(reference->getSpecies());
                if (valued && reference->isSetId()) value(reference->getId());
                if (reference->isSetStoichiometryMath()) formula(reference->getStoichiometryMath()->getMath(), valued);
            }
        }
        for (unsigned int n = 0; n < reaction.getNumModifiers(); ++n) name(reaction.getModifier(n)->getSpecies());
        if (!reaction.isSetKineticLaw()) return;
        const KineticLaw* law = reaction.getKineticLaw();
        formula(law->getMath(), false);
        unit(law->getSubstanceUnits());
        unit(law->getTimeUnits());
        for (unsigned int n = 0; n < law->getNumParameters(); ++n) unit(law->getParameter(n)->getUnits());
    }

    void eventNames(const Event& event) {
        if (event.isSetTrigger()) formula(event.getTrigger()->getMath(), false);
        if (event.isSetDelay()) formula(event.getDelay()->getMath(), false);
        unit(event.getTimeUnits());
        for (unsigned int n = 0; n < event.getNumEventAssignments(); ++n) {
            const EventAssignment* assignment = event.getEventAssignment(n);
            name(assignment->getVariable());
            formula(assignment->getMath(), false);
        }
    }

    const ListOf* lists_[ListKinds];
    std::vector<bool> marks_[ListKinds];
    std::vector<bool> valued_[ListKinds];
    std::vector<bool> held_[ListKinds];
    std::vector<std::size_t> weights_[ListKinds];
    std::vector<Position> marked_;
    std::vector<Position> valuedMarked_;
    std::vector<Pending> pending_;
    std::vector<Position> presets_;  // parameters that take their value from the whole model
    std::vector<bool> presetMarks_;
    SBMLTransforms::IdValueMap wholeValues_;
    std::unordered_map<std::string, double> presetValues_;
    bool valuesWorkedOut_ = false;
    std::unordered_map<std::string, Position> ids_;
    std::unordered_map<std::string, unsigned int> units_;
    std::unordered_multimap<std::string, Position> setters_;
};

// The parts one after the other, each closed, until visit returns false: the elements with
// formulas first, then the definitions of units, compartments, species and parameters that
// no part has held yet. False when visit stopped them.
template <typename Visit>
bool forEachPart(PartBuilder& builder, unsigned int elementsPerPart, Visit visit) {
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
        if (!visit()) return false;
    }
    return true;
}

}  // namespace

PartsOutcome forEachModelPart(const SBMLDocument& document, unsigned int elementsPerPart,
                              const std::function<bool(const SBMLDocument&)>& finds) {
    const Model* model = document.getModel();
    if (model == nullptr || elementsPerPart == 0) return PartsOutcome::NotSplit;
    // Parts that name much of the model again and again (a rule that sums every species,
    // named in the exponents of every reaction) would check it once per part: the parts are
    // laid out first, and where all of them together weigh more than twice the model, the
    // whole document is checked instead.
    PartBuilder builder(*model);
    std::size_t elements = 0;
    for (unsigned int kind = 0; kind < ListKinds; ++kind) elements += builder.size(kind);
    if (elements <= elementsPerPart) return PartsOutcome::NotSplit;
    const std::size_t budget = 2 * builder.weighModel() + 10000;
    std::size_t weight = 0;
    if (!forEachPart(builder, elementsPerPart, [&] {
            weight += builder.weight();
            return weight <= budget;
        })) {
        return PartsOutcome::NotSplit;
    }
    builder.restart();
    bool found = false, built = true;
    forEachPart(builder, elementsPerPart, [&] {
        SBMLDocument part(const_cast<SBMLNamespaces*>(document.getSBMLNamespaces()));
        built = builder.build(document, part);
        found = built && finds(part);
        return built && !found;
    });
    if (!built) return PartsOutcome::NotSplit;
    return found ? PartsOutcome::Found : PartsOutcome::NoneFound;
}
