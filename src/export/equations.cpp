/*
 * Gathers what every target writer reads of a converted model: each species' derivative with its
 * dilution term, the split of algebraic rules between undetermined species and the compartments
 * and parameters they may fix, and the warnings about what a generated file cannot honour.
 * prepareWriterModel is the entry point. It indexes the model once, computes the layout and pairs
 * the leftover rules with variables when the target writes a DAE. It then evaluates values at t =
 * 0 only if an assignment rule sizes a compartment, and raises its warnings in a fixed order. The
 * rate, rate-rule species and replaced-reaction data come from the shared tables compartmentRates,
 * rateRuleSpecies and replacedReactions rather than from parameters.
 */
#include "export/equations.h"

#include "export/algebraic_rules.h"
#include "export/conversion.h"
#include "r_warning.h"

#include <sbml/packages/comp/extension/CompModelPlugin.h>

#include <cmath>
#include <set>

// A rate rule wins over a compartment's differentiated assignment rule. The returned tree belongs
// to the rule or to the compartmentRates entry, so the caller must not free it.
const ASTNode* variableRate(const Model* model, const ModelIndex& index, const std::string& id) {
    int32_t rule = rateRuleIndex(index, id);
    if (rule >= 0) return model->getRule(rule)->getMath();
    auto found = compartmentRates.find(id);
    if (found != compartmentRates.end()) return found->second.get();
    return nullptr;
}

// No dilution applies to a species whose state is an amount (hasOnlySubstanceUnits) or that
// rateRuleSpecies lists. Otherwise the compartment is returned only when variableRate finds a rate
// for it, so a compartment without one gives "".
std::string dilutionCompartment(const Model* model, const ModelIndex& index, const Species* species) {
    if (species->getHasOnlySubstanceUnits()) return "";
    // rateRuleSpecies holds the identifiers as the input model spelled them
    if (rateRuleSpecies.count(sourceName(species->getIdAttribute())) != 0) return "";
    const std::string& compartment = species->getCompartment();
    return variableRate(model, index, compartment) != nullptr ? compartment : "";
}

// The base is the rate rule written by writeFormula, or "0" without one. The dilution term
// subtracts S times the compartment rate divided by the compartment. For example, rule text r and
// compartment rate text q for S in V give "(r) - S * (q) / V", and with no rule the result is "-S
// * (q) / V".
std::string speciesRateExpression(const Model* model, const ModelIndex& index, const Species* species,
                                  FormulaWriter writeFormula) {
    const std::string& id = species->getIdAttribute();
    int32_t rule = rateRuleIndex(index, id);
    std::string compartment = dilutionCompartment(model, index, species);
    std::string base = rule >= 0 ? writeFormula(model->getRule(rule)->getMath()) : "0";
    if (compartment.empty()) return base;
    std::string dilution =
        id + " * (" + writeFormula(variableRate(model, index, compartment)) + ") / " + compartment;
    if (rule < 0) return "-" + dilution;
    return "(" + base + ") - " + dilution;
}

// The rules form a DAE only when their count equals speciesTakingRules plus ruleVariables. For
// example, 2 algebraic rules, one undetermined species without dilution and one non-constant
// parameter named in a rule give 1 + 1 = 2, so formsDae is true. A model without algebraic rules
// is never a DAE.
AlgebraicLayout algebraicLayout(const Model* model, const ModelIndex& index) {
    AlgebraicLayout layout;
    layout.stateSpecies = speciesWithoutAssignmentRule(model, index);
    layout.algebraicRules = algebraicRuleIndices(model);
    layout.undetermined = undeterminedSpecies(model, index, layout.stateSpecies);
    layout.speciesTakingRules = 0;
    // Only undetermined species without a dilution term take an algebraic rule. One with dilution
    // keeps its -[S]*(dV/dt)/V derivative, so it is not counted.
    for (uint32_t position : layout.undetermined) {
        const Species* species = model->getSpecies(layout.stateSpecies[position]);
        // undetermined species have no rate rule
        if (dilutionCompartment(model, index, species).empty()) ++layout.speciesTakingRules;
    }
    std::set<std::string> named;
    for (uint32_t rule : layout.algebraicRules) collectNames(model->getRule(rule)->getMath(), named);
    // A compartment or parameter may be fixed only when some algebraic rule names it and
    // variableRules finds no rule driving it.
    auto mayBeFixed = [&index, &named](const std::string& id) {
        return named.count(id) != 0 && variableRules(index, id) == nullptr;
    };
    // Compartments are pushed before parameters, and prepareWriterModel pairs ruleVariables with
    // the rules in this order, so reordering these loops reassigns rules.
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        const Compartment* compartment = model->getCompartment(i);
        if (!compartment->getConstant() && mayBeFixed(compartment->getIdAttribute())) {
            layout.ruleVariables.push_back(compartment->getIdAttribute());
        }
    }
    for (unsigned int i = 0; i < model->getNumParameters(); ++i) {
        const Parameter* parameter = model->getParameter(i);
        if (!parameter->getConstant() && mayBeFixed(parameter->getIdAttribute())) {
            layout.ruleVariables.push_back(parameter->getIdAttribute());
        }
    }
    layout.formsDae = !layout.algebraicRules.empty() &&
                      layout.speciesTakingRules + layout.ruleVariables.size() == layout.algebraicRules.size();
    return layout;
}

// Joins identifiers with ", ": appending "a" then "b" to an empty list gives "a, b".
static void appendToList(std::string& list, const std::string& id) {
    if (!list.empty()) list += ", ";
    list += id;
}

// Lists every compartment and parameter whose value is NaN and that no assignment rule sets, then
// raises one warning naming them all. Species are not checked here, and nothing is raised when the
// list is empty.
void warnUndefinedValues(const Model* model, const ModelIndex& index, const std::string& target) {
    std::string list;
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        const Compartment* compartment = model->getCompartment(i);
        if (std::isnan(compartmentSize(compartment)) &&
            !hasAssignmentRule(index, compartment->getIdAttribute())) {
            appendToList(list, compartment->getIdAttribute());
        }
    }
    for (unsigned int i = 0; i < model->getNumParameters(); ++i) {
        const Parameter* parameter = model->getParameter(i);
        if (std::isnan(parameter->getValue()) && !hasAssignmentRule(index, parameter->getIdAttribute())) {
            appendToList(list, parameter->getIdAttribute());
        }
    }
    if (list.empty()) return;
    velkor::raiseWarning("No value is defined for " + list + ", so " + target +
                         " receives NaN for it. If an algebraic rule determines it, velkor could not "
                         "solve that rule for it: only a rule linear in a single undetermined "
                         "variable is solved.");
}

// With withoutDaeForm the target writes no DAE at all and the rule count is named. Otherwise the
// rules did not pair up exactly with the undetermined variables.
void warnAlgebraicRules(const std::string& target, unsigned int ruleCount, bool withoutDaeForm) {
    std::string sentence =
        withoutDaeForm
            ? target + " cannot enforce the " + std::to_string(ruleCount) + " algebraic rule(s) in this model"
            : "The algebraic rules in this model do not determine exactly the undetermined variables, "
              "so no DAE was written for " + target;
    velkor::raiseWarning(sentence +
                         ". They are written out as comments, and the species they constrain are left "
                         "at a zero derivative, so the generated code runs but does not honour the "
                         "constraint.");
}

// Only compartments sized by an assignment rule are checked, in two independent tests. A missing
// entry in compartmentRates means the dilution term is dropped. A missing entry in timeZero means
// the initial concentrations used the declared size.
void warnCompartmentRules(const Model* model, const ModelIndex& index,
                          const std::map<std::string, double>& timeZero, const std::string& target) {
    std::string notDifferentiated;
    std::string notEvaluated;
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        const std::string& id = model->getCompartment(i)->getIdAttribute();
        if (!hasAssignmentRule(index, id)) continue;
        if (compartmentRates.count(id) == 0) appendToList(notDifferentiated, id);
        if (timeZero.count(id) == 0) appendToList(notEvaluated, id);
    }
    if (!notDifferentiated.empty()) {
        velkor::raiseWarning("Compartment(s) " + notDifferentiated + " follow an assignment rule, so " +
                             target +
                             " receives the right volume but no dilution term for the species inside "
                             "them. d[S]/dt is missing -[S]*(dV/dt)/V: the rule could not be "
                             "differentiated (it reads a species, or uses piecewise, min, max, abs or "
                             "another function velkor does not differentiate).");
    }
    if (!notEvaluated.empty()) {
        velkor::raiseWarning("The assignment rule for compartment(s) " + notEvaluated +
                             " could not be evaluated at t = 0, so species initial values inside them "
                             "were converted with the declared size instead.");
    }
}

namespace {

// The targets as the writers name them in their warnings; a set of targets is a mask of
// their bits, the bit of a target being 1 << its place here.
const char* const targetNames[] = {"deSolve", "mrgsolve", "rxode2", "MATLAB", "Julia", "ubiquity"};
// The bits follow the places in targetNames: rxode2 is third, giving 4, and ubiquity sixth, giving
// 32. everyTarget is 63, the six low bits.
const unsigned int rxode2Bit = 1u << 2;
const unsigned int ubiquityBit = 1u << 5;
const unsigned int everyTarget = (1u << 6) - 1;

// An unknown target gives 0, which no construct's mask meets, so warnUnhonoured raises nothing for
// it.
unsigned int targetBit(const std::string& target) {
    for (unsigned int n = 0; n < sizeof targetNames / sizeof targetNames[0]; ++n) {
        if (target == targetNames[n]) return 1u << n;
    }
    return 0;
}

// 1 when a rule that the file evaluates calls the function of the given type, else 0: the
// algebraic rules count only where the file writes them as equations, not as comments.
unsigned int rulesCalling(const Model* model, bool writesDae, ASTNodeType_t function) {
    return rulesUse(model, function, writesDae) ? 1 : 0;
}

// The warning on calls of a function that the target does not have.
std::string callsWithoutFunction(const std::string& function, const std::string& target) {
    return "The model calls " + function + ", which " + target +
           " has no function for: the generated file writes the calls as they stand, and " + target +
           " stops with an error on them.";
}

// What a generated file leaves out or cannot run: how many of it the converted model holds
// (none: nothing to say; for calls, only whether there are any), the targets that cannot
// honour it, and the warning for a target and that number.
//
// rxode2 has a delay of its own for the states of a model, and whether it runs rateOf is not
// known here, so it is not warned about either; ubiquity warns about delay itself, among
// the calls it has no equivalent for.
struct Unhonoured {
    unsigned int (*count)(const Model* model, bool writesDae);
    // A mask of targetBit values naming the targets that are warned about this construct.
    unsigned int targets;
    std::string (*warning)(const std::string& target, const std::string& count);
};

// Warnings come out in the order of this table. A new construct needs a count, a mask and a
// message here.
const Unhonoured unhonoured[] = {
    {[](const Model* model, bool) { return model->getNumEvents(); }, everyTarget,
     [](const std::string& target, const std::string& count) {
         return "The model has " + count + " event(s), which " + target +
                " does not carry out: the generated file leaves them out, so it simulates the model as if "
                "no event ever fired.";
     }},
    {[](const Model*, bool) { return replacedReactions.fast; }, everyTarget,
     [](const std::string& target, const std::string& count) {
         return "The model has " + count + " fast reaction(s), which " + target +
                " does not hold at equilibrium: the generated file integrates their kinetic laws like those "
                "of any other reaction, so the species they change approach equilibrium at the pace of "
                "those laws rather than at once.";
     }},
    {[](const Model*, bool) { return replacedReactions.withoutLaw; }, everyTarget,
     [](const std::string& target, const std::string& count) {
         return "The model has " + count + " reaction(s) without a kinetic law: the generated file for " + target +
                " gives them no rate, so they change none of their species.";
     }},
    {[](const Model* model, bool writesDae) { return rulesCalling(model, writesDae, AST_FUNCTION_DELAY); },
     everyTarget & ~rxode2Bit & ~ubiquityBit,
     [](const std::string& target, const std::string&) { return callsWithoutFunction("delay", target); }},
    {[](const Model* model, bool writesDae) { return rulesCalling(model, writesDae, AST_FUNCTION_RATE_OF); },
     everyTarget & ~rxode2Bit,
     [](const std::string& target, const std::string&) { return callsWithoutFunction("rateOf", target); }},
    {[](const Model* model, bool) { return model->getNumConstraints(); }, everyTarget,
     [](const std::string& target, const std::string& count) {
         return "The model has " + count + " constraint(s), which " + target +
                " does not check: the generated file leaves them out, so a simulation that breaks them runs "
                "on without a word.";
     }},
    {[](const Model* model, bool) {
         // A model without the comp plugin yields a null pointer here and so counts 0 submodels.
         const auto* plugin = static_cast<const CompModelPlugin*>(model->getPlugin("comp"));
         return plugin != nullptr ? plugin->getNumSubmodels() : 0u;
     },
     everyTarget,
     [](const std::string& target, const std::string& count) {
         return "The model has " + count + " submodel(s) of the comp package, which velkor does not flatten: "
                "the generated file for " + target + " leaves them out, so it simulates the top-level model alone.";
     }},
};

// One warning for each construct of the model that the target's file cannot honour.
// writesDae: the file writes the algebraic rules as equations, not as comments.
void warnUnhonoured(const Model* model, const std::string& target, bool writesDae) {
    // A construct's count is computed only when its mask includes the target. For rxode2, for
    // example, the delay and rateOf entries never look at the rules.
    const unsigned int bit = targetBit(target);
    for (const Unhonoured& construct : unhonoured) {
        if ((construct.targets & bit) == 0) continue;
        const unsigned int count = construct.count(model, writesDae);
        if (count > 0) velkor::raiseWarning(construct.warning(target, std::to_string(count)));
    }
}

}  // namespace

WriterModel prepareWriterModel(SBMLDocument* document, const std::string& target, bool hasDaeForm) {
    if (document == nullptr || document->getModel() == nullptr) {
        // Rcpp::stop raises an R error, so nothing below runs without a model.
        Rcpp::stop("The SBML document holds no model to write.");
    }
    const Model* model = document->getModel();
    // The layout is computed from the index before any DAE variables are added to it. The pairing
    // below then writes into the copy held by writerModel.
    WriterModel writerModel{model, indexModel(model), {}, {}};
    writerModel.layout = algebraicLayout(model, writerModel.index);
    const AlgebraicLayout& layout = writerModel.layout;
    if (hasDaeForm && layout.formsDae) {
        // The species take the first rules; the compartments and parameters the rest.
        for (size_t j = 0; j < layout.ruleVariables.size(); ++j) {
            const std::string& id = layout.ruleVariables[j];
            // The species hold the first speciesTakingRules rules, so variable j takes the rule at
            // speciesTakingRules + j. For example, with 2 such species and rules [4, 7, 9], the
            // single rule variable takes rule 9.
            writerModel.index.daeVariables.emplace_back(id, layout.algebraicRules[layout.speciesTakingRules + j]);
            writerModel.index.daeVariableIds.insert(id);
        }
    }
    // The values at t = 0 are looked up only for compartments that an assignment rule sizes
    // (the species' initial values, the warning below); without one the table stays empty.
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        // valuesAtTimeZero covers the whole model in one call, so the first compartment with an
        // assignment rule is enough and the loop stops there.
        if (hasAssignmentRule(writerModel.index, model->getCompartment(i)->getIdAttribute())) {
            writerModel.timeZero = valuesAtTimeZero(model, writerModel.index);
            break;
        }
    }
    const std::vector<uint32_t>& rules = writerModel.layout.algebraicRules;
    // Targets without a DAE form get no algebraic-rule warning from this function.
    if (hasDaeForm && !rules.empty() && !writerModel.layout.formsDae) {
        warnAlgebraicRules(target, static_cast<unsigned int>(rules.size()), false);
    }
    warnCompartmentRules(model, writerModel.index, writerModel.timeZero, target);
    warnUndefinedValues(model, writerModel.index, target);
    // writesDae is true only when the pairing above was made, so calls inside algebraic rules
    // count only when the file writes those rules as equations.
    warnUnhonoured(model, target, hasDaeForm && layout.formsDae);
    return writerModel;
}
