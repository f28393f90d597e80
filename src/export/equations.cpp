#include "export/equations.h"

#include "export/algebraic_rules.h"
#include "export/conversion.h"
#include "r_warning.h"

#include <cmath>
#include <set>

const ASTNode* variableRate(const Model* model, const ModelIndex& index, const std::string& id) {
    int32_t rule = rateRuleIndex(index, id);
    if (rule >= 0) return model->getRule(rule)->getMath();
    auto found = compartmentRates.find(id);
    if (found != compartmentRates.end()) return found->second.get();
    return nullptr;
}

std::string dilutionCompartment(const Model* model, const ModelIndex& index, const Species* species) {
    if (species->getHasOnlySubstanceUnits()) return "";
    // rateRuleSpecies holds the identifiers as the input model spelled them
    if (rateRuleSpecies.count(sourceName(species->getIdAttribute())) != 0) return "";
    const std::string& compartment = species->getCompartment();
    return variableRate(model, index, compartment) != nullptr ? compartment : "";
}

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

AlgebraicLayout algebraicLayout(const Model* model, const ModelIndex& index) {
    AlgebraicLayout layout;
    layout.stateSpecies = speciesWithoutAssignmentRule(model, index);
    layout.algebraicRules = algebraicRuleIndices(model);
    layout.undetermined = undeterminedSpecies(model, index, layout.stateSpecies);
    layout.speciesTakingRules = 0;
    for (uint32_t position : layout.undetermined) {
        const Species* species = model->getSpecies(layout.stateSpecies[position]);
        // undetermined species have no rate rule
        if (dilutionCompartment(model, index, species).empty()) ++layout.speciesTakingRules;
    }
    std::set<std::string> named;
    for (uint32_t rule : layout.algebraicRules) collectNames(model->getRule(rule)->getMath(), named);
    auto mayBeFixed = [&index, &named](const std::string& id) {
        return named.count(id) != 0 && variableRules(index, id) == nullptr;
    };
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

static void appendToList(std::string& list, const std::string& id) {
    if (!list.empty()) list += ", ";
    list += id;
}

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

WriterModel prepareWriterModel(SBMLDocument* document, const std::string& target, bool hasDaeForm) {
    if (document == nullptr || document->getModel() == nullptr) {
        Rcpp::stop("The SBML document holds no model to write.");
    }
    const Model* model = document->getModel();
    WriterModel writerModel{model, indexModel(model), {}, {}};
    writerModel.layout = algebraicLayout(model, writerModel.index);
    const AlgebraicLayout& layout = writerModel.layout;
    if (hasDaeForm && layout.formsDae) {
        // The species take the first rules; the compartments and parameters the rest.
        for (size_t j = 0; j < layout.ruleVariables.size(); ++j) {
            const std::string& id = layout.ruleVariables[j];
            writerModel.index.daeVariables.emplace_back(id, layout.algebraicRules[layout.speciesTakingRules + j]);
            writerModel.index.daeVariableIds.insert(id);
        }
    }
    // The values at t = 0 are looked up only for compartments that an assignment rule sizes
    // (the species' initial values, the warning below); without one the table stays empty.
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        if (hasAssignmentRule(writerModel.index, model->getCompartment(i)->getIdAttribute())) {
            writerModel.timeZero = valuesAtTimeZero(model, writerModel.index);
            break;
        }
    }
    const std::vector<uint32_t>& rules = writerModel.layout.algebraicRules;
    if (hasDaeForm && !rules.empty() && !writerModel.layout.formsDae) {
        warnAlgebraicRules(target, static_cast<unsigned int>(rules.size()), false);
    }
    warnCompartmentRules(model, writerModel.index, writerModel.timeZero, target);
    warnUndefinedValues(model, writerModel.index, target);
    return writerModel;
}
