#include "export/converter_validation.h"

#include "export/dependency_graph.h"
#include "export/model_parts.h"
#include "export/model_elements.h"

#include <sbml/extension/SBMLDocumentPlugin.h>
#include <sbml/packages/comp/validator/CompSBMLError.h>
#include <sbml/packages/fbc/extension/FbcModelPlugin.h>
#include <sbml/packages/fbc/extension/FbcReactionPlugin.h>
#include <sbml/packages/fbc/validator/FbcConsistencyValidator.h>
#include <sbml/packages/fbc/validator/FbcIdentifierConsistencyValidator.h>
#include <sbml/packages/fbc/validator/FbcSBMLError.h>
#include <sbml/packages/groups/extension/GroupsModelPlugin.h>
#include <sbml/packages/groups/validator/GroupsConsistencyValidator.h>
#include <sbml/packages/groups/validator/GroupsIdentifierConsistencyValidator.h>
#include <sbml/packages/groups/validator/GroupsSBMLError.h>
#include <sbml/packages/layout/extension/LayoutModelPlugin.h>
#include <sbml/packages/layout/extension/LayoutSBMLDocumentPlugin.h>
#include <sbml/packages/layout/validator/LayoutConsistencyValidator.h>
#include <sbml/packages/layout/validator/LayoutIdentifierConsistencyValidator.h>
#include <sbml/packages/layout/validator/LayoutSBMLError.h>
#include <sbml/packages/qual/extension/QualModelPlugin.h>
#include <sbml/packages/qual/validator/QualConsistencyValidator.h>
#include <sbml/packages/qual/validator/QualIdentifierConsistencyValidator.h>
#include <sbml/packages/qual/validator/QualMathConsistencyValidator.h>
#include <sbml/packages/qual/validator/QualSBMLError.h>
#include <sbml/validator/ConsistencyValidator.h>
#include <sbml/validator/IdentifierConsistencyValidator.h>
#include <sbml/validator/MathMLConsistencyValidator.h>
#include <sbml/validator/OverdeterminedValidator.h>
#include <sbml/validator/SBOConsistencyValidator.h>
#include <sbml/validator/UnitConsistencyValidator.h>
#include <sbml/validator/VConstraint.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool isErrorSeverity(unsigned int severity) { return severity == LIBSBML_SEV_ERROR || severity == LIBSBML_SEV_FATAL; }

// Whether libSBML rates the finding an error at the level and version.
bool reportsError(unsigned int id, unsigned int level, unsigned int version) {
    return isErrorSeverity(SBMLError(id, level, version).getSeverity());
}

bool logHoldsError(const SBMLErrorLog* log) {
    return log->getNumFailsWithSeverity(LIBSBML_SEV_ERROR) > 0 || log->getNumFailsWithSeverity(LIBSBML_SEV_FATAL) > 0;
}

// ---- The model's lookups -------------------------------------------------------------

std::string nameOf(const ASTNode& node) { return node.getName() != nullptr ? node.getName() : ""; }

struct ModelLookups {
    explicit ModelLookups(const Model& model)
        : compartments(firstById<const Compartment>(model.getListOfCompartments(), idOf)),
          species(firstById<const Species>(model.getListOfSpecies(), idOf)),
          parameters(firstById<const Parameter>(model.getListOfParameters(), idOf)),
          reactions(firstById<const Reaction>(model.getListOfReactions(), idOf)),
          unitDefinitions(firstById<const UnitDefinition>(model.getListOfUnitDefinitions(), idOf)),
          functions(firstById<const FunctionDefinition>(model.getListOfFunctionDefinitions(), idOf)),
          rules(firstById<const Rule>(model.getListOfRules(), variableOf)),
          initialAssignments(firstById<const InitialAssignment>(model.getListOfInitialAssignments(), symbolOf)) {
        for (unsigned int r = 0; r < model.getNumReactions(); ++r) {
            const Reaction* reaction = model.getReaction(r);
            // Model::getSpeciesReference: a reaction's reactants, then its products, each
            // found by its identifier or by its species
            for (const ListOf* list : {reaction->getListOfReactants(), reaction->getListOfProducts()}) {
                for (unsigned int n = 0; n < list->size(); ++n) {
                    const SpeciesReference* reference = static_cast<const SpeciesReference*>(list->get(n));
                    for (const std::string* key : {&reference->getId(), &reference->getSpecies()}) {
                        // the first reference of each key (emplace keeps the first)
                        speciesReferences.emplace(*key, reference);
                    }
                    speciesReferenceIds.insert(reference->getIdAttribute());
                }
            }
            if (!reaction->isSetKineticLaw()) continue;
            const KineticLaw* law = reaction->getKineticLaw();
            for (unsigned int n = 0; n < law->getNumParameters(); ++n) localParameterIds.insert(law->getParameter(n)->getId());
        }
        kinds.reserve(compartments.size() + species.size() + parameters.size() + reactions.size() +
                      speciesReferences.size() + localParameterIds.size() + initialAssignments.size() + rules.size());
        markKinds(compartments, CompartmentId);
        markKinds(species, SpeciesId);
        markKinds(parameters, ParameterId);
        markKinds(reactions, ReactionId);
        markKinds(speciesReferences, SpeciesReferenceKey);
        markKinds(speciesReferenceIds, SpeciesReferenceId);
        markKinds(localParameterIds, LocalParameterId);
        markKinds(initialAssignments, InitialAssignmentSymbol);
        for (const auto& entry : rules) {
            if (entry.second->isAssignment()) kinds[entry.first] |= AssignmentRuleVariable;
        }
    }

    // What an identifier is in the lookups below, as a set of NameKinds: a formula's
    // name is looked up once for all of them.
    enum NameKind : unsigned int {
        CompartmentId = 1 << 0,
        SpeciesId = 1 << 1,
        ParameterId = 1 << 2,
        ReactionId = 1 << 3,
        SpeciesReferenceKey = 1 << 4,  // a key of speciesReferences
        SpeciesReferenceId = 1 << 5,
        LocalParameterId = 1 << 6,
        InitialAssignmentSymbol = 1 << 7,
        AssignmentRuleVariable = 1 << 8,  // the first rule of the variable is an assignment rule
    };
    unsigned int kindsOf(const std::string& id) const {
        auto found = kinds.find(id);
        return found == kinds.end() ? 0 : found->second;
    }

    FirstById<const Compartment> compartments;
    FirstById<const Species> species;
    FirstById<const Parameter> parameters;
    FirstById<const Reaction> reactions;
    FirstById<const UnitDefinition> unitDefinitions;
    FirstById<const FunctionDefinition> functions;
    FirstById<const Rule> rules;                            // by variable
    FirstById<const InitialAssignment> initialAssignments;  // by symbol
    FirstById<const SpeciesReference> speciesReferences;    // reactants and products, by identifier or species
    IdSet speciesReferenceIds;
    IdSet localParameterIds;  // of every kinetic law
    IdTable<unsigned int> kinds;

private:
    template <typename Keyed>
    void markKinds(const Keyed& keyed, NameKind kind) {
        for (const auto& entry : keyed) kinds[keyOf(entry)] |= kind;
    }
    template <typename Value>
    static const std::string& keyOf(const FlatEntry<std::string, Value>& entry) { return entry.first; }
};

// ---- The checks made here ------------------------------------------------------------

// The findings of libSBML's checks that walk lists per lookup; each check below answers
// whether libSBML's would report anything on the model (it may answer yes where libSBML's
// would not, never the other way round).
enum ReplacedCheck : unsigned int {
    ComponentNameUndefined = 10215,       // a name in a formula that names nothing
    LocalParameterOutOfScope = 10216,     // a kinetic law's local parameter used elsewhere
    SpeciesOfRuleAndReaction = 20610,     // a non-boundary species both set by a rule and in a reaction
    ConstantSpeciesInReaction = 20611,    // a constant, non-boundary reactant or product
    SpeciesCompartmentUndefined = 20601,  // a species in a compartment the model lacks
    InitialisedUndefined = 20801,         // an initial assignment to nothing the model has
    AssignedTwice = 20803,                // an initial assignment and an assignment rule to one variable
    AssignedUndefined = 20901,            // an assignment rule to nothing the model has
    RatedUndefined = 20902,               // a rate rule to nothing the model has
    ConstantAssigned = 20903,             // an assignment rule to a constant
    ConstantRated = 20904,                // a rate rule to a constant
    DependencyCycle = 20906,              // a cycle among assignments and reactions
    ReactionCompartmentUndefined = 21107, // a reaction in a compartment the model lacks
    SpeciesFactorUndefined = 20617,       // a species' conversion factor that names no parameter
    VariableConversionFactor = 20705,     // a conversion factor naming a parameter that is not constant
    ReferencedSpeciesUndefined = 21111,   // a species reference to an undefined species
    LawSpeciesNotInReaction = 21121,      // a kinetic law naming a species its reaction lacks
    EventAssignedUndefined = 21211,       // an event assignment to nothing the model has
    ConstantEventAssigned = 21212,        // an event assignment to a constant
    LineUnits = 20507,                    // the units of a compartment of one dimension
    AreaUnits = 20508,                    // ... of two dimensions
    VolumeUnits = 20509,                  // ... of three dimensions
    SubstanceUnits = 20608,               // the substance units of a species
    ParameterUnits = 20701,               // the units of a parameter
};
// (and libSBML's 10214, ApplyCiMustBeUserFunction: a call that names no function definition)
const std::unordered_set<unsigned int> generalChecksMadeHere = {
    ApplyCiMustBeUserFunction,  SpeciesOfRuleAndReaction,   ConstantSpeciesInReaction, InitialisedUndefined,
    AssignedTwice,              AssignedUndefined,          RatedUndefined,            ConstantAssigned,
    ConstantRated,              DependencyCycle,            ReferencedSpeciesUndefined, LawSpeciesNotInReaction,
    EventAssignedUndefined,     ConstantEventAssigned,      SpeciesCompartmentUndefined, ReactionCompartmentUndefined,
    SpeciesFactorUndefined,     VariableConversionFactor,   MultSpeciesSameTypeInCompartment};
const std::unordered_set<unsigned int> mathChecksMadeHere = {ComponentNameUndefined, LocalParameterOutOfScope};
// Made here because libSBML's units validator works out the units of every formula first,
// which these checks of attributes do not need.
const std::unordered_set<unsigned int> unitChecksMadeHere = {LineUnits, AreaUnits, VolumeUnits, SubstanceUnits,
                                                             ParameterUnits};

// libSBML's validator of one family with the checks that can change the verdict: none of
// those made here and, where only errors count, only those that report an error at the
// document's level and version (each check reports under its own identifier).
template <typename Family>
class SelectedChecks : public Family {
public:
    SelectedChecks(const SBMLDocument& document, const std::unordered_set<unsigned int>& madeHere, bool onlyErrorsCount,
                   const std::unordered_set<unsigned int>& alwaysKept)
        : level_(document.getLevel()), version_(document.getVersion()), madeHere_(madeHere),
          onlyErrorsCount_(onlyErrorsCount), alwaysKept_(alwaysKept) {}

    void addConstraint(VConstraint* constraint) override {
        unsigned int id = constraint->getId();
        const bool madeHere = madeHere_.count(id) > 0;
        const bool error = !madeHere && onlyErrorsCount_ && reportsError(id, level_, version_);
        if (madeHere || (onlyErrorsCount_ && !error && alwaysKept_.count(id) == 0)) {
            delete constraint;
            return;
        }
        ++kept_;
        if (error) ++keptErrors_;
        Family::addConstraint(constraint);
    }

    unsigned int kept() const { return kept_; }
    // where only errors count: whether a kept check reports an error at the document's
    // level and version
    bool mayFindError() const { return keptErrors_ > 0; }

private:
    unsigned int level_;
    unsigned int version_;
    const std::unordered_set<unsigned int>& madeHere_;
    bool onlyErrorsCount_;
    const std::unordered_set<unsigned int>& alwaysKept_;
    unsigned int kept_ = 0;
    unsigned int keptErrors_ = 0;
};

// What a rule, an initial assignment or an event assignment sets, as libSBML's checks look
// it up by identifier: a compartment, species, parameter or species reference (each null
// when the model has none of that identifier).
struct SetTarget {
    const Compartment* compartment;
    const Species* species;
    const Parameter* parameter;
    const SpeciesReference* reference;

    bool anyButReference() const { return compartment || species || parameter; }
    // whether one of them is not constant
    bool variable() const {
        return (compartment && !compartment->getConstant()) || (species && !species->getConstant()) ||
               (parameter && !parameter->getConstant()) || (reference && !reference->getConstant());
    }
};

SetTarget targetOf(const ModelLookups& index, const std::string& id) {
    return {findFirst(index.compartments, id), findFirst(index.species, id), findFirst(index.parameters, id),
            findFirst(index.speciesReferences, id)};
}

// The variables of assignment and rate rules: each a compartment, species or parameter (in
// Level 3 also a species reference) and, from Level 2 on, one that is not constant.
bool ruleVariableFindings(const Model& model, const ModelLookups& index) {
    for (unsigned int n = 0; n < model.getNumRules(); ++n) {
        const Rule* rule = model.getRule(n);
        bool assignsOrRates = rule->getTypeCode() == SBML_ASSIGNMENT_RULE || rule->getTypeCode() == SBML_RATE_RULE;
        if (!assignsOrRates || !rule->isSetVariable()) continue;
        SetTarget target = targetOf(index, rule->getVariable());
        if (model.getLevel() < 3) target.reference = nullptr;
        if (!target.anyButReference() && !target.reference) return true;
        if (model.getLevel() > 1 && !target.variable()) return true;
    }
    return false;
}

// The compartments that species and, beyond Level 2, reactions are in: each one that the
// model has. Checked where libSBML rates a finding an error.
bool compartmentReferenceFindings(const Model& model, const ModelLookups& index) {
    if (reportsError(SpeciesCompartmentUndefined, model.getLevel(), model.getVersion())) {
        for (unsigned int n = 0; n < model.getNumSpecies(); ++n) {
            const Species* species = model.getSpecies(n);
            if (species->isSetCompartment() && findFirst(index.compartments, species->getCompartment()) == nullptr) {
                return true;
            }
        }
    }
    if (reportsError(ReactionCompartmentUndefined, model.getLevel(), model.getVersion())) {
        for (unsigned int r = 0; r < model.getNumReactions(); ++r) {
            const Reaction* reaction = model.getReaction(r);
            if (reaction->getLevel() > 2 && reaction->isSetCompartment() &&
                findFirst(index.compartments, reaction->getCompartment()) == nullptr) {
                return true;
            }
        }
    }
    return false;
}

// No two species of one species type in one compartment, in Level 2 from Version 2 on
// (Level 3 has no species types). libSBML's check lists the species of every compartment by
// a walk of all species and looks each one up again by a walk. Checked where libSBML rates a
// finding an error.
bool speciesTypeSharedInCompartment(const Model& model, const ModelLookups& index) {
    if (model.getLevel() != 2 || model.getVersion() < 2 ||
        !reportsError(MultSpeciesSameTypeInCompartment, model.getLevel(), model.getVersion())) {
        return false;
    }
    std::unordered_set<std::string> typesInCompartments;
    for (unsigned int n = 0; n < model.getNumSpecies(); ++n) {
        const Species* species = model.getSpecies(n);
        if (!species->isSetSpeciesType() || findFirst(index.compartments, species->getCompartment()) == nullptr) continue;
        if (!typesInCompartments.insert(species->getCompartment() + '\0' + species->getSpeciesType()).second) return true;
    }
    return false;
}

// The conversion factors of the model and of its species, from Level 3 on: each species'
// factor names a parameter, and a parameter that a factor names is constant. Checked where
// libSBML rates a finding an error.
bool conversionFactorFindings(const Model& model, const ModelLookups& index) {
    const unsigned int level = model.getLevel(), version = model.getVersion();
    const bool undefinedChecked = reportsError(SpeciesFactorUndefined, level, version);
    const bool constantChecked = reportsError(VariableConversionFactor, level, version);
    auto variable = [&index](const std::string& factor) {
        const Parameter* parameter = findFirst(index.parameters, factor);
        return parameter != nullptr && !parameter->getConstant();
    };
    if (constantChecked && level > 2 && model.isSetConversionFactor() && variable(model.getConversionFactor())) {
        return true;
    }
    if (!undefinedChecked && !constantChecked) return false;
    for (unsigned int n = 0; n < model.getNumSpecies(); ++n) {
        const Species* species = model.getSpecies(n);
        if (species->getLevel() < 3 || !species->isSetConversionFactor()) continue;
        const std::string& factor = species->getConversionFactor();
        if (undefinedChecked && findFirst(index.parameters, factor) == nullptr) return true;
        if (constantChecked && variable(factor)) return true;
    }
    return false;
}

// The variables of event assignments: each a compartment, species or parameter (beyond
// Level 2 also a species reference), and one of them that is not constant. Checked where
// libSBML rates a finding an error.
bool eventAssignmentFindings(const Model& model, const ModelLookups& index) {
    const bool undefinedChecked = reportsError(EventAssignedUndefined, model.getLevel(), model.getVersion());
    const bool constantChecked = reportsError(ConstantEventAssigned, model.getLevel(), model.getVersion());
    if (!undefinedChecked && !constantChecked) return false;
    for (unsigned int e = 0; e < model.getNumEvents(); ++e) {
        const Event* event = model.getEvent(e);
        for (unsigned int n = 0; n < event->getNumEventAssignments(); ++n) {
            const EventAssignment* assignment = event->getEventAssignment(n);
            if (!assignment->isSetVariable()) continue;
            const SetTarget target = targetOf(index, assignment->getVariable());
            if (undefinedChecked && !target.anyButReference() && (assignment->getLevel() == 2 || !target.reference)) {
                return true;
            }
            // the check of constants counts species references at every level
            const bool found = target.anyButReference() || target.reference;
            if (constantChecked && found && !target.variable()) return true;
        }
    }
    return false;
}

// In a model with initial assignments: an assignment rule's variable that an initial
// assignment or another assignment rule also sets.
bool assignedTwice(const Model& model) {
    if (model.getNumInitialAssignments() == 0) return false;
    std::unordered_set<std::string> assigned;
    for (unsigned int n = 0; n < model.getNumRules(); ++n) {
        const Rule* rule = model.getRule(n);
        bool counted = rule->getTypeCode() == SBML_ASSIGNMENT_RULE || rule->getTypeCode() == SBML_RATE_RULE;
        if (rule->isAssignment() && counted && !assigned.insert(rule->getVariable()).second) return true;
    }
    for (unsigned int n = 0; n < model.getNumInitialAssignments(); ++n) {
        const InitialAssignment* assignment = model.getInitialAssignment(n);
        if (assignment->isSetSymbol() && assigned.count(assignment->getSymbol()) > 0) return true;
    }
    return false;
}

// The symbols of initial assignments: each a compartment, species or parameter (beyond
// Level 2 also a species reference).
bool initialisedUndefined(const Model& model, const ModelLookups& index) {
    for (unsigned int n = 0; n < model.getNumInitialAssignments(); ++n) {
        const InitialAssignment* assignment = model.getInitialAssignment(n);
        if (!assignment->isSetSymbol()) continue;
        const SetTarget target = targetOf(index, assignment->getSymbol());
        if (!target.anyButReference() && (model.getLevel() == 2 || !target.reference)) return true;
    }
    return false;
}

bool speciesReferenceFindings(const Model& model, const ModelLookups& index) {
    for (unsigned int r = 0; r < model.getNumReactions(); ++r) {
        const Reaction* reaction = model.getReaction(r);
        for (const ListOf* list : {reaction->getListOfReactants(), reaction->getListOfProducts(), reaction->getListOfModifiers()}) {
            for (unsigned int n = 0; n < list->size(); ++n) {
                const SimpleSpeciesReference* reference = static_cast<const SimpleSpeciesReference*>(list->get(n));
                const Species* species = findFirst(index.species, reference->getSpecies());
                if (species == nullptr) return true;
                if (model.getLevel() > 1 && !reference->isModifier() && species->getConstant() &&
                    !species->getBoundaryCondition()) {
                    return true;
                }
            }
        }
    }
    return false;
}

// A species that is not a boundary species, the variable of an assignment or rate rule and
// a reactant or product of a reaction.
bool speciesOfRuleAndReaction(const Model& model, const ModelLookups& index) {
    for (unsigned int n = 0; n < model.getNumSpecies(); ++n) {
        const Species* species = model.getSpecies(n);
        if (species->getBoundaryCondition()) continue;
        const Rule* rule = findFirst(index.rules, species->getId());
        if (rule == nullptr || !(rule->isAssignment() || rule->isRate())) continue;
        if (findFirst(index.speciesReferences, species->getId()) != nullptr) return true;
    }
    return false;
}

// A compartment's assignment whose formula names a species inside it that is counted in
// concentration, whose value depends on the compartment's size.
bool compartmentNamesItsSpecies(const Model& model, const ModelLookups& index) {
    auto namesItsSpecies = [&](const std::string& id, const ASTNode* math) {
        const Compartment* compartment = findFirst(index.compartments, id);
        if (compartment == nullptr || compartment->getSpatialDimensions() == 0) return false;
        bool found = false;
        forEachNode(math, [&](const ASTNode& node) {
            if (found || !node.isName()) return;
            const Species* species = findFirst(index.species, nameOf(node));
            found = species != nullptr && species->getCompartment() == id && !species->getHasOnlySubstanceUnits();
        });
        return found;
    };
    for (unsigned int n = 0; n < model.getNumInitialAssignments(); ++n) {
        const InitialAssignment* assignment = model.getInitialAssignment(n);
        if (assignment->isSetMath() && namesItsSpecies(assignment->getSymbol(), assignment->getMath())) return true;
    }
    for (unsigned int n = 0; n < model.getNumRules(); ++n) {
        const Rule* rule = model.getRule(n);
        if (rule->isSetMath() && rule->isAssignment() && namesItsSpecies(rule->getVariable(), rule->getMath())) return true;
    }
    return false;
}

// A formula that libSBML's MathML checks read, and where it stands.
struct CheckedFormula {
    const ASTNode* math;
    const KineticLaw* law;      // the kinetic law that it is, or null
    const Reaction* reaction;   // that law's reaction
    const std::string* target;  // for the dependency links, what it sets: an initial assignment's
                                // symbol, an assignment rule's variable or a law's reaction; or null
};

// The formulas that libSBML's MathML checks read, in their order.
template <typename Visit>
void forEachCheckedFormula(const Model& model, Visit visit) {
    auto formula = [&](const ASTNode* math, const KineticLaw* law, const Reaction* reaction, const std::string* target) {
        if (math != nullptr) visit(CheckedFormula{math, law, reaction, target});
    };
    for (unsigned int n = 0; n < model.getNumRules(); ++n) {
        const Rule* rule = model.getRule(n);
        formula(rule->getMath(), nullptr, nullptr, rule->isAssignment() ? &rule->getVariable() : nullptr);
    }
    for (unsigned int r = 0; r < model.getNumReactions(); ++r) {
        const Reaction* reaction = model.getReaction(r);
        if (reaction->isSetKineticLaw()) {
            formula(reaction->getKineticLaw()->getMath(), reaction->getKineticLaw(), reaction, &reaction->getId());
        }
        for (const ListOf* list : {reaction->getListOfProducts(), reaction->getListOfReactants()}) {
            for (unsigned int n = 0; n < list->size(); ++n) {
                const SpeciesReference* reference = static_cast<const SpeciesReference*>(list->get(n));
                if (reference->isSetStoichiometryMath()) {
                    formula(reference->getStoichiometryMath()->getMath(), nullptr, nullptr, nullptr);
                }
            }
        }
    }
    for (unsigned int e = 0; e < model.getNumEvents(); ++e) {
        const Event* event = model.getEvent(e);
        if (event->isSetTrigger()) formula(event->getTrigger()->getMath(), nullptr, nullptr, nullptr);
        if (event->isSetDelay()) formula(event->getDelay()->getMath(), nullptr, nullptr, nullptr);
        if (event->isSetPriority()) formula(event->getPriority()->getMath(), nullptr, nullptr, nullptr);
        for (unsigned int n = 0; n < event->getNumEventAssignments(); ++n) {
            formula(event->getEventAssignment(n)->getMath(), nullptr, nullptr, nullptr);
        }
    }
    for (unsigned int n = 0; n < model.getNumInitialAssignments(); ++n) {
        const InitialAssignment* assignment = model.getInitialAssignment(n);
        formula(assignment->getMath(), nullptr, nullptr, &assignment->getSymbol());
    }
    for (unsigned int n = 0; n < model.getNumConstraints(); ++n) formula(model.getConstraint(n)->getMath(), nullptr, nullptr, nullptr);
}

struct FamilyOutcome {
    bool error = false;         // it found an error
    bool reported = false;      // it found anything
    bool undefinedCall = false; // it found a call of an undefined function
};

// Formulas on which libSBML's MathML checks find nothing, told apart in one walk: libSBML
// runs each of its fifteen checks as a walk of its own over every formula, which takes
// longer than the rest of the validation. A number is a number with no units or with
// units that name a unit; a name names anything but, in Level 2 Version 5, a compartment
// without dimensions (FormulaFindings checks undefined names); arithmetic and the
// elementary functions take numbers, as many as libSBML asks for; a call names a
// function definition with as many arguments, whose body is such arithmetic on its
// arguments; a piecewise has numbers for values and, for conditions, comparisons of two
// numbers, their and, or, xor and not, true and false. Every formula must give a number,
// as every formula outside events and constraints must. Anything else, and any model with
// events or constraints, is left to libSBML's checks.
class PlainFormulas {
public:
    PlainFormulas(const Model& model, const ModelLookups& index)
        : index_(index), level_(model.getLevel()), version_(model.getVersion()) {}

    bool number(const ASTNode& node, bool inBody) {
        unsigned int count = node.getNumChildren();
        switch (node.getType()) {
            case AST_INTEGER:
            case AST_REAL:
            case AST_REAL_E:
            case AST_RATIONAL:
                return count == 0 && knownUnits(node.getUnits());
            case AST_NAME:
                return count == 0 && node.getName() != nullptr && !dimensionlessCompartment(node.getName());
            case AST_NAME_TIME:
            case AST_NAME_AVOGADRO:
            case AST_CONSTANT_E:
            case AST_CONSTANT_PI:
                return count == 0;
            case AST_PLUS:
            case AST_TIMES:
                return numbers(node, inBody);
            case AST_MINUS:
            case AST_FUNCTION_ROOT:
                return count >= 1 && count <= 2 && numbers(node, inBody);
            case AST_DIVIDE:
            case AST_POWER:
            case AST_FUNCTION_POWER:
            case AST_FUNCTION_LOG:
                return count == 2 && numbers(node, inBody);
            case AST_FUNCTION:
                return definedCall(node) && numbers(node, inBody);
            case AST_FUNCTION_PIECEWISE:
                if (inBody || count == 0) return false;
                for (unsigned int n = 0; n < count; ++n) {
                    if (!(n % 2 == 0 ? number(*node.getChild(n), false) : condition(*node.getChild(n)))) return false;
                }
                return true;
            default:
                return count == 1 && isUnaryFunction(node.getType()) && number(*node.getChild(0), inBody);
        }
    }

private:
    // Whether every child of the node is a number.
    bool numbers(const ASTNode& node, bool inBody) {
        for (unsigned int n = 0; n < node.getNumChildren(); ++n) {
            if (!number(*node.getChild(n), inBody)) return false;
        }
        return true;
    }

    bool condition(const ASTNode& node) {
        unsigned int count = node.getNumChildren();
        switch (node.getType()) {
            case AST_RELATIONAL_EQ:
            case AST_RELATIONAL_NEQ:
            case AST_RELATIONAL_GEQ:
            case AST_RELATIONAL_GT:
            case AST_RELATIONAL_LEQ:
            case AST_RELATIONAL_LT:
                return count == 2 && numbers(node, false);
            case AST_LOGICAL_AND:
            case AST_LOGICAL_OR:
            case AST_LOGICAL_XOR:
                for (unsigned int n = 0; n < count; ++n) {
                    if (!condition(*node.getChild(n))) return false;
                }
                return true;
            case AST_LOGICAL_NOT:
                return count == 1 && condition(*node.getChild(0));
            case AST_CONSTANT_TRUE:
            case AST_CONSTANT_FALSE:
                return count == 0;
            default:
                return false;
        }
    }

    static bool isUnaryFunction(ASTNodeType_t type) {
        switch (type) {
            case AST_FUNCTION_ABS: case AST_FUNCTION_CEILING: case AST_FUNCTION_EXP: case AST_FUNCTION_FACTORIAL:
            case AST_FUNCTION_FLOOR: case AST_FUNCTION_LN:
            case AST_FUNCTION_COS: case AST_FUNCTION_COT: case AST_FUNCTION_CSC: case AST_FUNCTION_SEC:
            case AST_FUNCTION_SIN: case AST_FUNCTION_TAN:
            case AST_FUNCTION_COSH: case AST_FUNCTION_COTH: case AST_FUNCTION_CSCH: case AST_FUNCTION_SECH:
            case AST_FUNCTION_SINH: case AST_FUNCTION_TANH:
            case AST_FUNCTION_ARCCOS: case AST_FUNCTION_ARCCOT: case AST_FUNCTION_ARCCSC: case AST_FUNCTION_ARCSEC:
            case AST_FUNCTION_ARCSIN: case AST_FUNCTION_ARCTAN:
            case AST_FUNCTION_ARCCOSH: case AST_FUNCTION_ARCCOTH: case AST_FUNCTION_ARCCSCH: case AST_FUNCTION_ARCSECH:
            case AST_FUNCTION_ARCSINH: case AST_FUNCTION_ARCTANH:
                return true;
            default:
                return false;
        }
    }

    bool knownUnits(const std::string& units) const {
        return units.empty() || Unit::isUnitKind(units, level_, version_) ||
               findFirst(index_.unitDefinitions, units) != nullptr;
    }

    bool dimensionlessCompartment(const std::string& name) const {
        if (level_ != 2 || version_ != 5) return false;
        const Compartment* compartment = findFirst(index_.compartments, name);
        return compartment != nullptr && compartment->getSpatialDimensions() == 0;
    }

    // A call with as many arguments as its function definition (the first of its
    // identifier) has, a lambda whose body is arithmetic; each body is looked at once, and
    // a definition that calls itself, directly or not, is not arithmetic.
    bool definedCall(const ASTNode& call) {
        if (call.getName() == nullptr) return false;
        const FunctionDefinition* definition = findFirst(index_.functions, call.getName());
        if (definition == nullptr || !definition->isSetMath() || !definition->getMath()->isLambda()) return false;
        unsigned int count = call.getNumChildren();
        if (definition->getNumArguments() != count || definition->getMath()->getNumChildren() != count + 1 ||
            definition->getBody() == nullptr) {
            return false;
        }
        auto known = bodies_.emplace(definition, false);
        if (!known.second) return known.first->second;
        bool arithmetic = number(*definition->getBody(), true);
        bodies_[definition] = arithmetic;
        return arithmetic;
    }

    const ModelLookups& index_;
    unsigned int level_;
    unsigned int version_;
    std::unordered_map<const FunctionDefinition*, bool> bodies_;  // false while being looked at
};

// What the checks made here find in the formulas. Each formula is looked at by all of them
// in turn while it is at hand: passes of their own over all the formulas would read a
// large model from memory once per check.
class FormulaFindings {
public:
    FormulaFindings(const Model& model, const ModelLookups& index)
        : index_(index), level_(model.getLevel()), version_(model.getVersion()) {
        PlainFormulas plainFormulas(model, index);
        plain_ = model.getNumEvents() == 0 && model.getNumConstraints() == 0;
        forEachCheckedFormula(model, [&](const CheckedFormula& formula) {
            speciesOfReaction(formula.reaction);
            forEachNode(formula.math, [&](const ASTNode& node) {
                if (node.getType() == AST_FUNCTION) checkCall(node);
                if (!node.isName()) return;
                const std::string name = nameOf(node);
                const unsigned int kinds = index_.kindsOf(name);
                checkName(node, name, kinds, formula.law);
                if (formula.law != nullptr && !lawSpecies_) lawSpecies_ = namesSpeciesOutside(name, kinds, formula.law);
                if (formula.target != nullptr) link(*formula.target, name, kinds, formula.law);
            });
            plain_ = plain_ && plainFormulas.number(*formula.math, false);
        });
    }

    // Names that name no component (kinetic laws may also name their own local
    // parameters), and local parameters named outside their kinetic law.
    const FamilyOutcome& math() const { return math_; }

    // Whether libSBML's MathML checks would find nothing (see PlainFormulas).
    bool plain() const { return plain_; }

    // A kinetic law naming a species that its reaction lacks.
    bool lawSpeciesNotInReaction() const { return lawSpecies_; }

    // A call that names no function definition (libSBML looks at the outermost calls only).
    bool undefinedCall() const { return undefinedCall_; }

    // libSBML links an assignment's target, or a reaction, to every reaction, assignment
    // rule variable and initial assignment symbol its formula names, and reports a chain of
    // links that returns to where it started.
    bool dependencyCycle() const {
        velkor::Graph graph(nodeOf_.size());
        for (const auto& edge : links_) graph.addEdge(edge.first, edge.second);
        std::vector<std::size_t> order;
        return !graph.findCycle(order).empty();
    }

private:
    // kinds: what name is in the lookups (ModelLookups::kindsOf)
    void checkName(const ASTNode& node, const std::string& name, unsigned int kinds, const KineticLaw* law) {
        if (level_ == 1 || math_.error || node.getType() != AST_NAME) return;
        if (node.getName() == nullptr) {
            math_.error = math_.reported = true;
            return;
        }
        const bool reactionsNamed = !(level_ == 2 && version_ == 1);
        const bool referencesNamed = level_ > 2;
        const bool referenceIdsShadow = level_ > 2 || (level_ == 2 && version_ == 5);
        bool global = (kinds & (ModelLookups::CompartmentId | ModelLookups::SpeciesId | ModelLookups::ParameterId)) != 0;
        bool local = (kinds & ModelLookups::LocalParameterId) != 0;
        if (!local) {
            if (!global && !(reactionsNamed && (kinds & ModelLookups::ReactionId)) &&
                !(referencesNamed && (kinds & ModelLookups::SpeciesReferenceKey))) {
                report(ComponentNameUndefined);
            }
            return;
        }
        if (global || (kinds & ModelLookups::ReactionId)) return;
        if (referenceIdsShadow && (kinds & ModelLookups::SpeciesReferenceId)) return;
        if (law == nullptr || law->getParameter(name) == nullptr) report(LocalParameterOutOfScope);
    }

    void checkCall(const ASTNode& node) {
        if (level_ > 1 && (node.getName() == nullptr || !findFirst(index_.functions, node.getName()))) undefinedCall_ = true;
    }

    void report(unsigned int check) {
        math_.reported = true;
        math_.error = math_.error || reportsError(check, level_, version_);
    }

    // The species of the reaction's reactants, products and modifiers.
    void speciesOfReaction(const Reaction* reaction) {
        inReaction_.clear();
        if (reaction == nullptr) return;
        for (const ListOf* list : {reaction->getListOfReactants(), reaction->getListOfProducts(), reaction->getListOfModifiers()}) {
            for (unsigned int n = 0; n < list->size(); ++n) {
                inReaction_.push_back(&static_cast<const SimpleSpeciesReference*>(list->get(n))->getSpecies());
            }
        }
    }

    bool namesSpeciesOutside(const std::string& name, unsigned int kinds, const KineticLaw* law) const {
        if (!(kinds & ModelLookups::SpeciesId) || law->getParameter(name) != nullptr) return false;
        for (const std::string* species : inReaction_) {
            if (*species == name) return false;
        }
        return true;
    }

    void link(const std::string& target, const std::string& name, unsigned int kinds, const KineticLaw* law) {
        const unsigned int linked =
            ModelLookups::ReactionId | ModelLookups::AssignmentRuleVariable | ModelLookups::InitialAssignmentSymbol;
        if (!(kinds & linked)) return;
        if (law != nullptr && law->getParameter(name) != nullptr) return;
        links_.emplace_back(this->node(target), this->node(name));
    }

    // identifiers numbered as they come
    std::size_t node(const std::string& id) {
        auto found = nodeOf_.find(id);
        return found != nodeOf_.end() ? found->second : nodeOf_.emplace(id, nodeOf_.size()).first->second;
    }

    const ModelLookups& index_;
    unsigned int level_;
    unsigned int version_;
    FamilyOutcome math_;
    bool plain_ = true;
    bool lawSpecies_ = false;
    bool undefinedCall_ = false;
    std::vector<const std::string*> inReaction_;
    std::unordered_map<std::string, std::size_t> nodeOf_;
    std::vector<std::pair<std::size_t, std::size_t>> links_;
};

bool generalFindings(const Model& model, const ModelLookups& index, const FormulaFindings& formulas) {
    bool cyclesChecked = model.getLevel() > 2 || (model.getLevel() == 2 && model.getVersion() > 1);
    const bool callsChecked = reportsError(ApplyCiMustBeUserFunction, model.getLevel(), model.getVersion());
    const bool ruledSpeciesChecked = reportsError(SpeciesOfRuleAndReaction, model.getLevel(), model.getVersion());
    return (callsChecked && formulas.undefinedCall()) || (ruledSpeciesChecked && speciesOfRuleAndReaction(model, index)) ||
           assignedTwice(model) ||
           initialisedUndefined(model, index) || ruleVariableFindings(model, index) ||
           eventAssignmentFindings(model, index) || compartmentReferenceFindings(model, index) ||
           speciesTypeSharedInCompartment(model, index) ||
           conversionFactorFindings(model, index) ||
           speciesReferenceFindings(model, index) || formulas.lawSpeciesNotInReaction() ||
           (cyclesChecked && (formulas.dependencyCycle() || compartmentNamesItsSpecies(model, index)));
}

// Whether units name a unit kind, a predefined unit of the level (none at Level 3) or a unit
// definition of the model.
bool knownUnits(const std::string& units, unsigned int level, unsigned int version, const ModelLookups& index) {
    return Unit::isUnitKind(units, level, version) || Unit::isBuiltIn(units, level) ||
           findFirst(index.unitDefinitions, units) != nullptr;
}

// The units attributes of compartments, species and parameters: each a unit that libSBML
// accepts there at the level and version, a predefined unit by name or a unit definition
// of the right kind. Checked only where libSBML rates a wrong one an error.
bool unitAttributeFindings(const Model& model, const ModelLookups& index) {
    const unsigned int level = model.getLevel(), version = model.getVersion();
    const bool l2v1 = level == 2 && version == 1;
    const bool strict = level == 3;  // Level 3 takes no scaled variants of the predefined units
    auto isOneOf = [](const std::string& units, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (units == name) return true;
        }
        return false;
    };
    for (unsigned int n = 0; n < model.getNumCompartments(); ++n) {
        const Compartment* compartment = model.getCompartment(n);
        if (!compartment->isSetUnits()) continue;
        const std::string& units = compartment->getUnits();
        const UnitDefinition* definition = findFirst(index.unitDefinitions, units);
        bool dimensionless = !l2v1 && level > 1 &&
                             (units == "dimensionless" || (definition && definition->isVariantOfDimensionless(strict)));
        bool accepted = true;
        unsigned int check = 0;
        switch (compartment->getSpatialDimensions()) {
            case 1:
                check = LineUnits;
                accepted = level == 1 || dimensionless || units == "metre" || (level == 2 && units == "length") ||
                           (definition && definition->isVariantOfLength(strict));
                break;
            case 2:
                check = AreaUnits;
                accepted = level == 1 || dimensionless || (level == 2 && units == "area") ||
                           (definition && definition->isVariantOfArea(strict));
                break;
            case 3:
                check = VolumeUnits;
                accepted = dimensionless || units == "litre" || (level < 3 && units == "volume") ||
                           (level == 1 && units == "liter") || (definition && definition->isVariantOfVolume(strict));
                break;
        }
        if (!accepted && reportsError(check, level, version)) return true;
    }
    if (reportsError(SubstanceUnits, level, version)) {
        for (unsigned int n = 0; n < model.getNumSpecies(); ++n) {
            const Species* species = model.getSpecies(n);
            if (!species->isSetSubstanceUnits()) continue;
            const std::string& units = species->getSubstanceUnits();
            const UnitDefinition* definition = findFirst(index.unitDefinitions, units);
            bool accepted = isOneOf(units, {"item", "mole"}) || (level < 3 && units == "substance") ||
                            (definition && definition->isVariantOfSubstance(strict));
            if (level > 2 || (level == 2 && !l2v1)) {
                accepted = accepted || isOneOf(units, {"dimensionless", "gram", "kilogram"}) ||
                           (definition && (definition->isVariantOfDimensionless(strict) || definition->isVariantOfMass(strict)));
            }
            if (level == 3) accepted = accepted || units == "avogadro";
            if (!accepted) return true;
        }
    }
    if (reportsError(ParameterUnits, level, version)) {
        auto accepted = [&](const Parameter* parameter) {
            return !parameter->isSetUnits() || knownUnits(parameter->getUnits(), level, version, index);
        };
        for (unsigned int n = 0; n < model.getNumParameters(); ++n) {
            if (!accepted(model.getParameter(n))) return true;
        }
        for (unsigned int r = 0; r < model.getNumReactions(); ++r) {
            const Reaction* reaction = model.getReaction(r);
            if (!reaction->isSetKineticLaw()) continue;
            for (unsigned int n = 0; n < reaction->getKineticLaw()->getNumParameters(); ++n) {
                if (!accepted(reaction->getKineticLaw()->getParameter(n))) return true;
            }
        }
    }
    return false;
}

// ---- The identifier checks --------------------------------------------------------------

// Identifiers, each held by the element that has it, that tell whether one came twice.
class DistinctNames {
public:
    explicit DistinctNames(std::size_t expected = 0) { names_.reserve(expected); }
    void add(const std::string& name) { repeated_ = !names_.insert(&name).second || repeated_; }
    bool has(const std::string& name) const { return names_.count(&name) > 0; }
    bool repeated() const { return repeated_; }

private:
    struct Hash {
        std::size_t operator()(const std::string* name) const { return std::hash<std::string>()(*name); }
    };
    struct Same {
        bool operator()(const std::string* a, const std::string* b) const { return *a == *b; }
    };
    std::unordered_set<const std::string*, Hash, Same> names_;
    bool repeated_ = false;
};

// Whether libSBML's walk of the document's elements meets core elements only: the document
// has no packages or, at Level 2, only layout and render, which libSBML gives every Level 2
// document (layouts are kept in annotations there), and no layout.
bool onlyCoreElements(const SBMLDocument& document) {
    if (document.getNumPlugins() == 0) return true;
    if (document.getLevel() != 2) return false;
    for (unsigned int n = 0; n < document.getNumPlugins(); ++n) {
        const std::string& package = document.getPlugin(n)->getPackageName();
        if (package != "layout" && package != "render") return false;
    }
    const Model& model = *document.getModel();
    const LayoutModelPlugin* layout = static_cast<const LayoutModelPlugin*>(model.getPlugin("layout"));
    return model.getNumPlugins() == (layout != nullptr ? 1u : 0u) && (layout == nullptr || layout->getNumLayouts() == 0);
}

// libSBML's identifier checks, made in one walk over a document of core elements only (see
// onlyCoreElements) below Level 3 Version 2, whose check of identifiers takes every
// element's: whether any of them reports anything. They are the checks of identifiers that
// the model gives twice (10301 to 10306), of meta-identifiers that the document gives twice
// (10307), and of units that name no unit kind, predefined unit or unit definition (10313
// and 99303). libSBML's keep ordered maps and walk the document once per check.
class IdentifierChecks {
public:
    IdentifierChecks(const SBMLDocument& document, const ModelLookups& index)
        : document_(document), index_(index), level_(document.getLevel()), version_(document.getVersion()) {}

    bool findAnything() {
        const Model& model = *document_.getModel();
        const std::size_t elements = model.getNumSpecies() + model.getNumParameters() + 3 * model.getNumReactions();
        ids_ = DistinctNames(elements);
        metaIds_ = DistinctNames(elements);
        metaId(document_);
        modelWide(model);
        functionsAndUnits(model);
        compartmentsSpeciesParameters(model);
        rules(model);
        if (model.getNumReactions() > 0) metaId(*model.getListOfReactions());
        for (unsigned int r = 0; r < model.getNumReactions(); ++r) reaction(*model.getReaction(r));
        events(model);
        for (const ListOf* list : {static_cast<const ListOf*>(model.getListOfCompartmentTypes()),
                                   static_cast<const ListOf*>(model.getListOfSpeciesTypes())}) {
            metaIdsOfList(*list);
            idsOfList(*list, ids_);
        }
        return found_ || ids_.repeated() || metaIds_.repeated();
    }

private:
    // 10307: the meta-identifiers of the document and of every element that libSBML's
    // getAllElements lists below it, which takes a list only when it holds an element.
    void metaId(const SBase& element) {
        if (element.isSetMetaId()) metaIds_.add(element.getMetaId());
    }
    void metaIdsOfList(const ListOf& list) {
        if (list.size() == 0) return;
        metaId(list);
        for (unsigned int n = 0; n < list.size(); ++n) metaId(*list.get(n));
    }

    // 10301 (ids_): the identifiers of the model, its function definitions, compartments,
    // species, parameters, reactions, species references, events, compartment types and
    // species types; 10302: those of the unit definitions, apart; 10303: those of each
    // kinetic law's parameters, apart.
    static void id(const SBase& element, DistinctNames& names) {
        if (element.isSetId()) names.add(element.getId());
    }
    static void idsOfList(const ListOf& list, DistinctNames& names) {
        for (unsigned int n = 0; n < list.size(); ++n) id(*list.get(n), names);
    }

    // 10313 and 99303: units that name a unit kind, a predefined unit or a unit definition.
    void units(bool isSet, const std::string& units) {
        if (isSet && !knownUnits(units, level_, version_, index_)) found_ = true;
    }

    void modelWide(const Model& model) {
        metaId(model);
        id(model, ids_);
        // the model's units (Level 3)
        units(model.isSetSubstanceUnits(), model.getSubstanceUnits());
        units(model.isSetExtentUnits(), model.getExtentUnits());
        units(model.isSetTimeUnits(), model.getTimeUnits());
        units(model.isSetVolumeUnits(), model.getVolumeUnits());
        units(model.isSetAreaUnits(), model.getAreaUnits());
        units(model.isSetLengthUnits(), model.getLengthUnits());
    }

    void functionsAndUnits(const Model& model) {
        metaIdsOfList(*model.getListOfFunctionDefinitions());
        idsOfList(*model.getListOfFunctionDefinitions(), ids_);
        const ListOfUnitDefinitions& definitions = *model.getListOfUnitDefinitions();
        metaIdsOfList(definitions);
        DistinctNames definitionIds(definitions.size());
        idsOfList(definitions, definitionIds);
        for (unsigned int n = 0; n < definitions.size(); ++n) metaIdsOfList(*definitions.get(n)->getListOfUnits());
        found_ = found_ || definitionIds.repeated();
    }

    void compartmentsSpeciesParameters(const Model& model) {
        for (const ListOf* list : {static_cast<const ListOf*>(model.getListOfCompartments()),
                                   static_cast<const ListOf*>(model.getListOfSpecies()),
                                   static_cast<const ListOf*>(model.getListOfParameters())}) {
            metaIdsOfList(*list);
            idsOfList(*list, ids_);
        }
        for (unsigned int n = 0; n < model.getNumCompartments(); ++n) {
            const Compartment& compartment = *model.getCompartment(n);
            units(compartment.isSetUnits(), compartment.getUnits());
        }
        const bool l2v5 = level_ == 2 && version_ == 5;
        for (unsigned int n = 0; n < model.getNumSpecies(); ++n) {
            const Species& species = *model.getSpecies(n);
            units(species.isSetSubstanceUnits(), species.getSubstanceUnits());
            if (!l2v5) units(species.isSetSpatialSizeUnits(), species.getSpatialSizeUnits());
        }
        for (unsigned int n = 0; n < model.getNumParameters(); ++n) {
            const Parameter& parameter = *model.getParameter(n);
            units(parameter.isSetUnits(), parameter.getUnits());
        }
    }

    // 10304: no two rate or assignment rules of one variable, set or not.
    void rules(const Model& model) {
        for (const ListOf* list : {static_cast<const ListOf*>(model.getListOfInitialAssignments()),
                                   static_cast<const ListOf*>(model.getListOfRules()),
                                   static_cast<const ListOf*>(model.getListOfConstraints())}) {
            metaIdsOfList(*list);
        }
        DistinctNames variables(model.getNumRules());
        for (unsigned int n = 0; n < model.getNumRules(); ++n) {
            const Rule& rule = *model.getRule(n);
            if (rule.isAlgebraic()) continue;
            variables.add(rule.getVariable());
            if (rule.isAssignment()) assignedByRules_.add(rule.getVariable());
        }
        found_ = found_ || variables.repeated();
    }

    void reaction(const Reaction& reaction) {
        metaId(reaction);
        id(reaction, ids_);
        if (reaction.isSetKineticLaw()) kineticLaw(*reaction.getKineticLaw());
        for (const ListOf* list : {static_cast<const ListOf*>(reaction.getListOfReactants()),
                                   static_cast<const ListOf*>(reaction.getListOfProducts()),
                                   static_cast<const ListOf*>(reaction.getListOfModifiers())}) {
            metaIdsOfList(*list);
            idsOfList(*list, ids_);
        }
    }

    // Below Level 3 a kinetic law's parameters are in its list of parameters (its list of
    // local parameters stays empty); at Level 3 the list of parameters is the list of local
    // parameters.
    void kineticLaw(const KineticLaw& law) {
        metaId(law);
        units(law.isSetSubstanceUnits(), law.getSubstanceUnits());
        units(law.isSetTimeUnits(), law.getTimeUnits());
        lawParameters(*law.getListOfLocalParameters());
        if (level_ < 3) lawParameters(*law.getListOfParameters());
    }
    void lawParameters(const ListOf& list) {
        metaIdsOfList(list);
        DistinctNames lawIds(list.size());
        idsOfList(list, lawIds);
        for (unsigned int n = 0; n < list.size(); ++n) {
            const Parameter& parameter = *static_cast<const Parameter*>(list.get(n));
            units(parameter.isSetUnits(), parameter.getUnits());
        }
        found_ = found_ || lawIds.repeated();
    }

    // 10305: no two assignments of an event to one variable; 10306: no event assignment to
    // the variable of an assignment rule. An event's time units (Level 2 Versions 1 and 2)
    // are looked at in Level 2: libSBML reports none at Level 3 Version 1, whatever they
    // name, and Level 1 has no events.
    void events(const Model& model) {
        const ListOfEvents& events = *model.getListOfEvents();
        metaIdsOfList(events);
        idsOfList(events, ids_);
        for (unsigned int e = 0; e < events.size(); ++e) {
            const Event& event = *events.get(e);
            if (level_ == 2) units(event.isSetTimeUnits(), event.getTimeUnits());
            for (const SBase* part : {static_cast<const SBase*>(event.getTrigger()),
                                      static_cast<const SBase*>(event.getDelay()),
                                      static_cast<const SBase*>(event.getPriority())}) {
                if (part != nullptr) metaId(*part);
            }
            const ListOfEventAssignments& assignments = *event.getListOfEventAssignments();
            metaIdsOfList(assignments);
            DistinctNames variables(assignments.size());
            for (unsigned int n = 0; n < assignments.size(); ++n) {
                const EventAssignment& assignment = *assignments.get(n);
                if (!assignment.isSetVariable()) continue;
                variables.add(assignment.getVariable());
                if (assignedByRules_.has(assignment.getVariable())) found_ = true;
            }
            found_ = found_ || variables.repeated();
        }
    }

    const SBMLDocument& document_;
    const ModelLookups& index_;
    const unsigned int level_;
    const unsigned int version_;
    DistinctNames ids_;
    DistinctNames metaIds_;
    DistinctNames assignedByRules_;  // the variables of assignment rules
    bool found_ = false;
};

// ---- The validation --------------------------------------------------------------------

const std::unordered_set<unsigned int> noChecks;
// libSBML drops the other SBO findings when a term is unknown, which is only a warning
const std::unordered_set<unsigned int> sboChecksKept = {UnrecognisedSBOTerm};

// Runs one family's validator on the document.
template <typename Family>
FamilyOutcome runFamily(const SBMLDocument& document, const std::unordered_set<unsigned int>& madeHere,
                        bool onlyErrorsCount, const std::unordered_set<unsigned int>& alwaysKept = noChecks) {
    SelectedChecks<Family> validator(document, madeHere, onlyErrorsCount, alwaysKept);
    validator.init();
    FamilyOutcome outcome;
    // where only errors count, checks kept for what they do to the others' findings (an
    // unknown SBO term) change nothing unless one of the others can report an error
    if (validator.kept() == 0 || (onlyErrorsCount && !validator.mayFindError())) return outcome;
    validator.validate(document);
    const std::list<SBMLError>& found = validator.getFailures();
    outcome.reported = !found.empty();
    for (const SBMLError& finding : found) {
        outcome.error = outcome.error || isErrorSeverity(finding.getSeverity());
        outcome.undefinedCall = outcome.undefinedCall || finding.getErrorId() == ApplyCiMustBeUserFunction;
    }
    return outcome;
}

// Whether one of the family's checks, those made here left out, reports an error at the
// document's level and version.
template <typename Family>
bool familyMayFindError(const SBMLDocument& document, const std::unordered_set<unsigned int>& madeHere) {
    SelectedChecks<Family> checks(document, madeHere, true, noChecks);
    checks.init();
    return checks.mayFindError();
}

// libSBML's unit checks that can report an error at the document's level and version
// (those of Level 1 and Level 2 Versions 1 to 3), on parts of the model of this many
// elements each (see model_parts.h).
const unsigned int unitCheckPartSize = 64;

}  // namespace

bool unitChecksFindError(const SBMLDocument& document, unsigned int elementsPerPart) {
    if (!familyMayFindError<UnitConsistencyValidator>(document, unitChecksMadeHere)) return false;
    auto findsError = [](const SBMLDocument& part) {
        return runFamily<UnitConsistencyValidator>(part, unitChecksMadeHere, true).error;
    };
    switch (forEachModelPart(document, elementsPerPart, findsError)) {
    case PartsOutcome::Found: return true;
    case PartsOutcome::NoneFound: return false;
    default: return findsError(document);
    }
}

namespace {

// The families one by one, as SBMLDocument::checkConsistency runs them with every family
// switched on (the modelling-practice checks, last and never errors, left out), with the
// checks made here in place of libSBML's list-walking ones. Stops where libSBML stops:
// after a family that found an error, and after the identifier and MathML checks once they
// found anything; the other families only count their errors. False when an error was
// found or a check made here found something; undefinedCall tells whether the MathML
// checks found a call of an undefined function.
bool passesCoreChecks(const SBMLDocument& document, const ModelLookups& index, bool& undefinedCall) {
    const Model& model = *document.getModel();
    // libSBML stops after identifier findings of any severity, save some about units: any
    // finding hands the model to the converters. Made here where libSBML's checks meet core
    // elements only (not those of packages, nor comp's model definitions).
    const bool checkedHere = onlyCoreElements(document) && !(document.getLevel() == 3 && document.getVersion() > 1);
    if (checkedHere ? IdentifierChecks(document, index).findAnything()
                    : runFamily<IdentifierConsistencyValidator>(document, noChecks, false).reported) {
        return false;
    }
    FormulaFindings formulas(model, index);
    if (runFamily<ConsistencyValidator>(document, generalChecksMadeHere, true).error) return false;
    if (generalFindings(model, index, formulas)) return false;
    if (runFamily<SBOConsistencyValidator>(document, noChecks, true, sboChecksKept).error) return false;
    FamilyOutcome math = formulas.plain() ? FamilyOutcome()
                                          : runFamily<MathMLConsistencyValidator>(document, mathChecksMadeHere, false);
    const FamilyOutcome& mathHere = formulas.math();
    undefinedCall = math.undefinedCall;
    if (math.error || mathHere.error) return false;
    if (math.reported || mathHere.reported) return true;
    if (unitChecksFindError(document, unitCheckPartSize)) return false;
    if (unitAttributeFindings(model, index)) return false;
    // libSBML's over-determination check matches variables with equations only in a model
    // with an algebraic rule that has a formula; the family finds nothing in any other
    for (unsigned int n = 0; n < model.getNumRules(); ++n) {
        const Rule* rule = model.getRule(n);
        if (rule->isAlgebraic() && rule->isSetMath()) {
            return !runFamily<OverdeterminedValidator>(document, noChecks, true).error;
        }
    }
    return true;
}

// ---- The checks of packages ------------------------------------------------------------

// Whether libSBML rates a finding of one of a package's checks on the element an error (as
// VConstraint::logFailure rates it: the element's level and version, the document's
// version of the package).
bool packageReportsError(unsigned int id, const SBase& element, const char* package, unsigned int packageVersion) {
    return isErrorSeverity(SBMLError(id, element.getLevel(), element.getVersion(), "", 0, 0, LIBSBML_SEV_UNKNOWN,
                                     LIBSBML_CAT_SBML, package, packageVersion)
                               .getSeverity());
}

// ---- The checks of the fbc package ------------------------------------------------------

// libSBML's checks of a reaction's flux bounds look each bound's parameter up by a walk of
// the model's parameters, up to eight times per reaction; they are made here with lookups
// by hash (see fluxBoundFindings).
const std::unordered_set<unsigned int> fbcChecksMadeHere = {
    FbcReactionLwrBoundRefExists,       FbcReactionUpBoundRefExists,     FbcReactionConstantBoundsStrict,
    FbcReactionBoundsMustHaveValuesStrict, FbcReactionBoundsNotAssignedStrict, FbcReactionLwrBoundNotInfStrict,
    FbcReactionUpBoundNotNegInfStrict,  FbcReactionLwrLessThanUpStrict};

// Whether one of those checks finds an error in a reaction's flux bounds: each bound names
// a parameter and, in a strict model with both bounds set, parameters that are constant,
// have values, no initial assignment sets, the lower one not infinite, the upper one not
// minus infinite, the lower not above the upper. Each finding as libSBML's check makes it,
// with its preconditions, and counted where libSBML rates it an error.
bool fluxBoundFindings(Model& model, const ModelLookups& index, unsigned int fbcVersion) {
    const FbcModelPlugin* modelPlugin = static_cast<const FbcModelPlugin*>(model.getPlugin("fbc"));
    const bool strict = modelPlugin != nullptr && modelPlugin->getStrict();
    for (unsigned int r = 0; r < model.getNumReactions(); ++r) {
        const Reaction* reaction = model.getReaction(r);
        const FbcReactionPlugin* plugin = static_cast<const FbcReactionPlugin*>(reaction->getPlugin("fbc"));
        if (plugin == nullptr) continue;
        auto finding = [&](unsigned int id) { return packageReportsError(id, *reaction, "fbc", fbcVersion); };
        const bool second = plugin->getPackageVersion() > 1;
        const bool lowerSet = plugin->isSetLowerFluxBound(), upperSet = plugin->isSetUpperFluxBound();
        const std::string& lowerId = plugin->getLowerFluxBound();
        const std::string& upperId = plugin->getUpperFluxBound();
        const Parameter* lower = lowerSet ? findFirst(index.parameters, lowerId) : nullptr;
        const Parameter* upper = upperSet ? findFirst(index.parameters, upperId) : nullptr;
        if (second && lowerSet && lower == nullptr && finding(FbcReactionLwrBoundRefExists)) return true;
        if (second && upperSet && upper == nullptr && finding(FbcReactionUpBoundRefExists)) return true;
        if (!strict || !lowerSet || !upperSet) continue;
        if (upper != nullptr && std::isinf(upper->getValue()) && upper->getValue() < 0 &&
            finding(FbcReactionUpBoundNotNegInfStrict)) {
            return true;
        }
        if (!second || lower == nullptr) continue;
        if (std::isinf(lower->getValue()) && lower->getValue() > 0 && finding(FbcReactionLwrBoundNotInfStrict)) {
            return true;
        }
        if (upper == nullptr) continue;
        if ((!upper->getConstant() || !lower->getConstant()) && finding(FbcReactionConstantBoundsStrict)) return true;
        if ((std::isnan(upper->getValue()) || std::isnan(lower->getValue())) &&
            finding(FbcReactionBoundsMustHaveValuesStrict)) {
            return true;
        }
        if ((findFirst(index.initialAssignments, upperId) != nullptr ||
             findFirst(index.initialAssignments, lowerId) != nullptr) &&
            finding(FbcReactionBoundsNotAssignedStrict)) {
            return true;
        }
        if (std::isfinite(upper->getValue()) && std::isfinite(lower->getValue()) &&
            upper->getValue() < lower->getValue() && finding(FbcReactionLwrLessThanUpStrict)) {
            return true;
        }
    }
    return false;
}

// ---- The checks of the groups package ---------------------------------------------------

// libSBML's checks that a member of a group names an element of the model look the
// element up by Model::getElementBySId or getElementByMetaId, each a walk of the whole
// model; they are made here (see memberReferenceFindings).
const std::unordered_set<unsigned int> groupsChecksMadeHere = {GroupsMemberIdRefMustBeSBase,
                                                               GroupsMemberMetaIdRefMustBeSBase};

// Whether GroupsModelPlugin::getElementBySId (byId) or getElementByMetaId, which the
// model's lookups ask last, finds an element of the groups package: the groups, their lists
// of members and the members; by meta-identifier also the list of groups.
bool reachedInGroups(const SBase& element, bool byId) {
    switch (element.getTypeCode()) {
        case SBML_GROUPS_GROUP:
        case SBML_GROUPS_MEMBER:
            return true;
        case SBML_LIST_OF: {
            const int items = static_cast<const ListOf&>(element).getItemTypeCode();
            return items == SBML_GROUPS_MEMBER || (!byId && items == SBML_GROUPS_GROUP);
        }
        default:
            return false;
    }
}

// Whether Model::getElementBySId (byId) or getElementByMetaId finds the element: the core
// elements that the model's lists hold and the species references below them; by
// meta-identifier also the unit definitions, rules, initial assignments, local parameters
// and event assignments, whose identifiers libSBML's lookup passes by; and the elements of
// the groups package above.
bool reachedByModelLookup(const SBase& element, const Model& model, bool byId) {
    const std::string package = element.getPackageName();
    if (package == "groups") return reachedInGroups(element, byId);
    if (package != "core") return false;
    switch (element.getTypeCode()) {
        case SBML_FUNCTION_DEFINITION:
        case SBML_COMPARTMENT:
        case SBML_SPECIES:
        case SBML_REACTION:
        case SBML_SPECIES_REFERENCE:
        case SBML_MODIFIER_SPECIES_REFERENCE:
        case SBML_CONSTRAINT:
        case SBML_EVENT:
            return true;
        case SBML_UNIT_DEFINITION:
        case SBML_LOCAL_PARAMETER:
        case SBML_INITIAL_ASSIGNMENT:
        case SBML_ASSIGNMENT_RULE:
        case SBML_RATE_RULE:
        case SBML_ALGEBRAIC_RULE:
        case SBML_EVENT_ASSIGNMENT:
            return !byId;
        case SBML_PARAMETER:
            // not the parameters of a kinetic law
            return element.getParentSBMLObject() == model.getListOfParameters();
        default:
            return false;
    }
}

// Whether a member of a group names, by identifier or meta-identifier, nothing that
// libSBML's lookups find, where libSBML rates that an error. A name that one of the
// elements above has is found; any other is looked up as libSBML does.
bool memberReferenceFindings(Model& model, const ModelLookups&, unsigned int groupsVersion) {
    GroupsModelPlugin* plugin = static_cast<GroupsModelPlugin*>(model.getPlugin("groups"));
    if (plugin == nullptr || plugin->getNumGroups() == 0) return false;
    std::unordered_set<std::string> ids, metaIds;
    forEachElement(&model, [&](SBase* element) {
        if (element->isSetId() && reachedByModelLookup(*element, model, true)) ids.insert(element->getId());
        if (element->isSetMetaId() && reachedByModelLookup(*element, model, false)) {
            metaIds.insert(element->getMetaId());
        }
    });
    for (unsigned int g = 0; g < plugin->getNumGroups(); ++g) {
        const Group* group = plugin->getGroup(g);
        for (unsigned int n = 0; n < group->getNumMembers(); ++n) {
            const Member* member = group->getMember(n);
            if (member->isSetIdRef() && ids.count(member->getIdRef()) == 0 &&
                model.getElementBySId(member->getIdRef()) == nullptr &&
                packageReportsError(GroupsMemberIdRefMustBeSBase, *member, "groups", groupsVersion)) {
                return true;
            }
            if (member->isSetMetaIdRef() && metaIds.count(member->getMetaIdRef()) == 0 &&
                model.getElementByMetaId(member->getMetaIdRef()) == nullptr &&
                packageReportsError(GroupsMemberMetaIdRefMustBeSBase, *member, "groups", groupsVersion)) {
                return true;
            }
        }
    }
    return false;
}

// ---- The checks of the layout package ---------------------------------------------------

// libSBML's checks that a glyph names a compartment, species or reaction of the model,
// that a species reference glyph names a species reference (a search of every reaction)
// and a species glyph of its layout, each walk a list per glyph; they are made here (see
// glyphReferenceFindings).
const std::unordered_set<unsigned int> layoutChecksMadeHere = {
    LayoutCGCompartmentMustRefComp, LayoutSGSpeciesMustRefSpecies, LayoutRGReactionMustRefReaction,
    LayoutSRGSpeciesRefMustRefObject, LayoutSRGSpeciesGlyphMustRefObject};

// Whether the check holds for an element of the list.
template <typename Element, typename Check>
bool anyOf(const ListOf* list, Check check) {
    for (unsigned int n = 0; n < list->size(); ++n) {
        if (check(*static_cast<const Element*>(list->get(n)))) return true;
    }
    return false;
}

// Whether a glyph of a layout names nothing of what those checks look for, where libSBML
// rates that an error. Model::getSpeciesReference finds a reactant or product, and
// getModifierSpeciesReference a modifier, under its identifier or under its species.
bool glyphReferenceFindings(Model& model, const ModelLookups& index, unsigned int layoutVersion) {
    LayoutModelPlugin* plugin = static_cast<LayoutModelPlugin*>(model.getPlugin("layout"));
    if (plugin == nullptr || plugin->getNumLayouts() == 0) return false;
    std::unordered_set<std::string> modifiers;
    for (unsigned int r = 0; r < model.getNumReactions(); ++r) {
        const Reaction* reaction = model.getReaction(r);
        for (unsigned int n = 0; n < reaction->getNumModifiers(); ++n) {
            modifiers.insert(reaction->getModifier(n)->getId());
            modifiers.insert(reaction->getModifier(n)->getSpecies());
        }
    }
    auto referenceFound = [&](const std::string& id) {
        return findFirst(index.speciesReferences, id) != nullptr || modifiers.count(id) > 0;
    };
    // a glyph that names what the lookup lacks, where libSBML rates that an error
    auto dangles = [layoutVersion](const SBase& glyph, bool named, bool found, unsigned int id) {
        return named && !found && packageReportsError(id, glyph, "layout", layoutVersion);
    };
    for (unsigned int l = 0; l < plugin->getNumLayouts(); ++l) {
        const Layout* layout = plugin->getLayout(l);
        std::unordered_set<std::string> speciesGlyphs;
        for (unsigned int n = 0; n < layout->getNumSpeciesGlyphs(); ++n) speciesGlyphs.insert(layout->getSpeciesGlyph(n)->getId());
        auto speciesReferenceDangles = [&](const SpeciesReferenceGlyph& glyph) {
            return dangles(glyph, glyph.isSetSpeciesReferenceId(), referenceFound(glyph.getSpeciesReferenceId()),
                           LayoutSRGSpeciesRefMustRefObject) ||
                   dangles(glyph, glyph.isSetSpeciesGlyphId(), speciesGlyphs.count(glyph.getSpeciesGlyphId()) > 0,
                           LayoutSRGSpeciesGlyphMustRefObject);
        };
        auto compartmentDangles = [&](const CompartmentGlyph& glyph) {
            return dangles(glyph, glyph.isSetCompartmentId(), findFirst(index.compartments, glyph.getCompartmentId()),
                           LayoutCGCompartmentMustRefComp);
        };
        auto speciesDangles = [&](const SpeciesGlyph& glyph) {
            return dangles(glyph, glyph.isSetSpeciesId(), findFirst(index.species, glyph.getSpeciesId()),
                           LayoutSGSpeciesMustRefSpecies);
        };
        auto reactionDangles = [&](const ReactionGlyph& glyph) {
            return dangles(glyph, glyph.isSetReactionId(), findFirst(index.reactions, glyph.getReactionId()),
                           LayoutRGReactionMustRefReaction) ||
                   anyOf<SpeciesReferenceGlyph>(glyph.getListOfSpeciesReferenceGlyphs(), speciesReferenceDangles);
        };
        // The additional graphical objects, as Layout::accept visits them: glyphs of the
        // four kinds (a reaction glyph with its species reference glyphs) are checked as
        // in their own lists; a general glyph's reference glyphs are left to libSBML's
        // checks, and its sub-glyphs are visited by none.
        auto additionalDangles = [&](const GraphicalObject& object) {
            switch (object.getTypeCode()) {
                case SBML_LAYOUT_COMPARTMENTGLYPH: return compartmentDangles(static_cast<const CompartmentGlyph&>(object));
                case SBML_LAYOUT_SPECIESGLYPH: return speciesDangles(static_cast<const SpeciesGlyph&>(object));
                case SBML_LAYOUT_REACTIONGLYPH: return reactionDangles(static_cast<const ReactionGlyph&>(object));
                case SBML_LAYOUT_SPECIESREFERENCEGLYPH:
                    return speciesReferenceDangles(static_cast<const SpeciesReferenceGlyph&>(object));
                default: return false;
            }
        };
        if (anyOf<CompartmentGlyph>(layout->getListOfCompartmentGlyphs(), compartmentDangles) ||
            anyOf<SpeciesGlyph>(layout->getListOfSpeciesGlyphs(), speciesDangles) ||
            anyOf<ReactionGlyph>(layout->getListOfReactionGlyphs(), reactionDangles) ||
            anyOf<GraphicalObject>(layout->getListOfAdditionalGraphicalObjects(), additionalDangles)) {
            return true;
        }
    }
    return false;
}

// ---- The checks of the qual package -----------------------------------------------------

// libSBML's checks that a qualitative species' compartment, and an input's or output's
// qualitative species, are in the model, and that an input consumes and an output sets no
// constant qualitative species, look each one up by a walk of its list; its check that an
// output assigns a level to a qualitative species that no output before it assigned
// searches a list of those before it. They are made here (see transitionFindings).
const std::unordered_set<unsigned int> qualChecksMadeHere = {
    QualCompartmentMustReferExisting, QualInputQSMustBeExistingQS, QualInputConstantCannotBeConsumed,
    QualOutputQSMustBeExistingQS,     QualOutputConstantMustBeFalse, QualQSAssignedOnlyOnce};

// Whether one of those checks finds something in the qualitative species or the
// transitions that libSBML rates an error; each with its check's preconditions. A
// qualitative species is looked up as QualModelPlugin::getQualitativeSpecies finds it,
// the first with the identifier.
bool transitionFindings(Model& model, const ModelLookups& index, unsigned int qualVersion) {
    const QualModelPlugin* plugin = static_cast<const QualModelPlugin*>(model.getPlugin("qual"));
    if (plugin == nullptr) return false;
    auto finding = [qualVersion](unsigned int id, const SBase& element) {
        return packageReportsError(id, element, "qual", qualVersion);
    };
    const FirstById<const QualitativeSpecies> qualitativeSpecies =
        firstById<const QualitativeSpecies>(plugin->getListOfQualitativeSpecies(), idOf);
    for (unsigned int n = 0; n < plugin->getNumQualitativeSpecies(); ++n) {
        const QualitativeSpecies* species = plugin->getQualitativeSpecies(n);
        if (species->isSetCompartment() && findFirst(index.compartments, species->getCompartment()) == nullptr &&
            finding(QualCompartmentMustReferExisting, *species)) {
            return true;
        }
    }
    std::unordered_set<std::string> assigned;
    for (unsigned int t = 0; t < plugin->getNumTransitions(); ++t) {
        const Transition* transition = plugin->getTransition(t);
        for (unsigned int n = 0; n < transition->getNumInputs(); ++n) {
            const Input* input = transition->getInput(n);
            if (!input->isSetQualitativeSpecies()) continue;
            const QualitativeSpecies* species = findFirst(qualitativeSpecies, input->getQualitativeSpecies());
            if (species == nullptr && finding(QualInputQSMustBeExistingQS, *input)) return true;
            if (species != nullptr && input->isSetTransitionEffect() &&
                input->getTransitionEffect() == INPUT_TRANSITION_EFFECT_CONSUMPTION && species->isSetConstant() &&
                species->getConstant() && finding(QualInputConstantCannotBeConsumed, *input)) {
                return true;
            }
        }
        for (unsigned int n = 0; n < transition->getNumOutputs(); ++n) {
            const Output* output = transition->getOutput(n);
            if (output->isSetTransitionEffect() &&
                output->getTransitionEffect() == OUTPUT_TRANSITION_EFFECT_ASSIGNMENT_LEVEL &&
                !assigned.insert(output->getQualitativeSpecies()).second && finding(QualQSAssignedOnlyOnce, *output)) {
                return true;
            }
            if (!output->isSetQualitativeSpecies()) continue;
            const QualitativeSpecies* species = findFirst(qualitativeSpecies, output->getQualitativeSpecies());
            if (species == nullptr && finding(QualOutputQSMustBeExistingQS, *output)) return true;
            if (species != nullptr && species->isSetConstant() && species->getConstant() &&
                finding(QualOutputConstantMustBeFalse, *output)) {
                return true;
            }
        }
    }
    return false;
}

// ---- The package checks ---------------------------------------------------------------

// A package's checkConsistency with every family switched on, for the packages whose
// checks are partly made here: the identifier checks, which stop the run once they found
// an error, then the general ones with those made here left out, then those made here,
// then any later families (the qual package's checks of formulas); false when an error
// was found.
template <typename IdentifierFamily, typename Family, typename... LaterFamilies>
bool passesPackageFamilies(SBMLDocument& document, const ModelLookups& index,
                           const std::unordered_set<unsigned int>& madeHere,
                           bool (*findings)(Model&, const ModelLookups&, unsigned int), unsigned int packageVersion) {
    if (runFamily<IdentifierFamily>(document, noChecks, false).error) return false;
    if (runFamily<Family>(document, madeHere, false).error) return false;
    if (findings(*document.getModel(), index, packageVersion)) return false;
    const bool laterErrors[] = {false, runFamily<LaterFamilies>(document, noChecks, false).error...};
    for (bool error : laterErrors) {
        if (error) return false;
    }
    return true;
}

bool passesFbcChecks(SBMLDocument& document, const ModelLookups& index, unsigned int version) {
    return passesPackageFamilies<FbcIdentifierConsistencyValidator, FbcConsistencyValidator>(
        document, index, fbcChecksMadeHere, fluxBoundFindings, version);
}

// The layout checks as LayoutSBMLDocumentPlugin::checkConsistency runs them, after the
// lists of identifiers it prepares for them.
bool passesLayoutChecks(SBMLDocument& document, const ModelLookups& index, unsigned int version) {
    LayoutSBMLDocumentPlugin* plugin = static_cast<LayoutSBMLDocumentPlugin*>(document.getPlugin("layout"));
    if (!plugin->haveValidationListsBeenPopulated()) plugin->populateValidationLists();
    return passesPackageFamilies<LayoutIdentifierConsistencyValidator, LayoutConsistencyValidator>(
        document, index, layoutChecksMadeHere, glyphReferenceFindings, version);
}

bool passesGroupsChecks(SBMLDocument& document, const ModelLookups& index, unsigned int version) {
    return passesPackageFamilies<GroupsIdentifierConsistencyValidator, GroupsConsistencyValidator>(
        document, index, groupsChecksMadeHere, memberReferenceFindings, version);
}

bool passesQualChecks(SBMLDocument& document, const ModelLookups& index, unsigned int version) {
    return passesPackageFamilies<QualIdentifierConsistencyValidator, QualConsistencyValidator,
                                 QualMathConsistencyValidator>(document, index, qualChecksMadeHere, transitionFindings,
                                                               version);
}

// The packages whose checks are partly made here.
const struct {
    const char* package;
    bool (*passes)(SBMLDocument&, const ModelLookups&, unsigned int);
} packageChecks[] = {{"fbc", passesFbcChecks},
                     {"groups", passesGroupsChecks},
                     {"layout", passesLayoutChecks},
                     {"qual", passesQualChecks}};

// Whether a unit check that the comp package's checks run can report an error in the
// document: its own, and the core ones in the documents it validates (each model
// definition as a model, and the flattened model). At Level 3 none can. The comp checks
// then run without the unit families, which work out the units of every formula and leave
// them in the model, where each of the comp checks' copies of the document copies them by
// a walk of a list per unit (10,000 species that replace elements of submodels: minutes).
// Errors that its unit check's lookups of replaced elements log, its check that a
// replacement replaces an element of its own class has logged first.
bool compUnitChecksCount(const SBMLDocument& document, unsigned int compVersion) {
    return familyMayFindError<UnitConsistencyValidator>(document, noChecks) ||
           packageReportsError(CompReplacedUnitsShouldMatch, document, "comp", compVersion);
}

// The checks of the document's packages, as SBMLDocument::checkConsistency runs them after
// the core checks, with every family switched on; false when they found an error. Those of
// the packages above go through their routine unless model definitions of the comp
// package are there, whose elements libSBML's checks would look up in the main model.
bool passesPackageChecks(SBMLDocument* document, const ModelLookups& index) {
    if (document->getNumPlugins() == 0) return true;
    const bool partlyHere = document->getPlugin("comp") == nullptr;
    unsigned char applicable = document->getApplicableValidators();
    bool refused = false;
    for (unsigned int n = 0; n < document->getNumPlugins() && !refused; ++n) {
        SBMLDocumentPlugin* plugin = static_cast<SBMLDocumentPlugin*>(document->getPlugin(n));
        const bool comp = plugin->getPackageName() == "comp";
        document->setApplicableValidators(comp && !compUnitChecksCount(*document, plugin->getPackageVersion())
                                              ? AllChecksON & ~UnitsCheckON
                                              : AllChecksON);
        bool checked = false;
        for (const auto& entry : packageChecks) {
            if (partlyHere && plugin->getPackageName() == entry.package) {
                refused = !entry.passes(*document, index, plugin->getPackageVersion());
                checked = true;
            }
        }
        if (!checked) plugin->checkConsistency();
    }
    document->setApplicableValidators(applicable);
    return !refused && !logHoldsError(document->getErrorLog());
}

}  // namespace

bool passesConverterValidation(SBMLDocument* document) {
    const SBMLErrorLog* log = document->getErrorLog();
    if (logHoldsError(log)) return false;
    bool undefinedCall = false;
    const ModelLookups index(*document->getModel());
    if (!passesCoreChecks(*document, index, undefinedCall) || !passesPackageChecks(document, index)) return false;
    undefinedCall = undefinedCall || log->contains(ApplyCiMustBeUserFunction);
    return document->getModel()->getNumFunctionDefinitions() == 0 || !undefinedCall;
}
