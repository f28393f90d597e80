/*
 * Collects two lists while the reactions still exist and applies them after they are replaced.
 * speciesConversionFactors pairs each species whose reaction terms a conversion factor scales with
 * that factor. reactionRateFormulas copies the kinetic-law formulas of the reactions that formulas
 * name. Later, applyConversionFactors multiplies the rate rule of each listed species by its
 * factor, and addReactionRateRules turns each named reaction into a parameter that an assignment
 * rule sets. Both collectors must run before the replacement, since they read the reactions and
 * their kinetic laws.
 */
#include "export/conversion_factors.h"

#include "export/queries.h"

#include <unordered_set>

namespace {

// The species that some reaction has among its reactants or products.
std::unordered_set<std::string> reactingSpecies(const Model* model) {
    std::unordered_set<std::string> species;
    for (unsigned int r = 0; r < model->getNumReactions(); ++r) {
        const Reaction* reaction = model->getReaction(r);
        for (unsigned int k = 0; k < reaction->getNumReactants(); ++k) species.insert(reaction->getReactant(k)->getSpecies());
        for (unsigned int k = 0; k < reaction->getNumProducts(); ++k) species.insert(reaction->getProduct(k)->getSpecies());
    }
    return species;
}

}  // namespace

ConversionFactorList speciesConversionFactors(const Model* model) {
    ConversionFactorList factors;
    if (model == nullptr) return factors;
    const std::string modelFactor = model->isSetConversionFactor() ? model->getConversionFactor() : std::string();
    bool anyFactor = !modelFactor.empty();
    // The scan stops at the first species with its own factor. With no factor anywhere, the list
    // stays empty and the model is never indexed.
    for (unsigned int i = 0; i < model->getNumSpecies() && !anyFactor; ++i) {
        anyFactor = model->getSpecies(i)->isSetConversionFactor();
    }
    if (!anyFactor) return factors;
    const std::unordered_set<std::string> reacting = reactingSpecies(model);
    const ModelIndex rules = indexModel(model);
    for (unsigned int i = 0; i < model->getNumSpecies(); ++i) {
        const Species* species = model->getSpecies(i);
        const std::string& id = species->getIdAttribute();
        // A species' own factor wins over the model's: with model factor k, a species with no
        // factor gets k, and one naming cf gets cf.
        const std::string factor = species->isSetConversionFactor() ? species->getConversionFactor() : modelFactor;
        if (factor.empty() || species->getBoundaryCondition() || species->getConstant()) continue;
        // libSBML's getRateRule: the first rule of the variable, if it is a rate rule
        const VariableRules* ruled = variableRules(rules, id);
        if (ruled != nullptr && model->getRule(ruled->first)->getTypeCode() == SBML_RATE_RULE) continue;
        // A species that no reaction lists has no reaction terms to scale, so it gets no entry
        // even when a factor applies.
        if (reacting.count(id) != 0) factors.emplace_back(id, factor);
    }
    return factors;
}

ReactionRateList reactionRateFormulas(const Model* model, const std::unordered_set<std::string>& named) {
    ReactionRateList rates;
    if (model == nullptr || named.empty()) return rates;
    for (unsigned int r = 0; r < model->getNumReactions(); ++r) {
        const Reaction* reaction = model->getReaction(r);
        const std::string& id = reaction->getIdAttribute();
        if (named.count(id) == 0) continue;
        std::unique_ptr<ASTNode> formula;
        const KineticLaw* law = reaction->getKineticLaw();
        if (law != nullptr && law->isSetMath()) {
            formula.reset(law->getMath()->deepCopy());
            // Each local parameter of the kinetic law is replaced by its value, because a local
            // parameter's name means nothing outside its kinetic law.
            for (unsigned int k = 0; k < law->getNumParameters(); ++k) {
                const Parameter* parameter = law->getParameter(k);
                ASTNode value(AST_REAL);
                value.setValue(parameter->getValue());
                formula->replaceArgument(parameter->getIdAttribute(), &value);
            }
        }
        // A reaction without a kinetic law or formula still gets an entry, with a null formula, so
        // it still becomes a parameter.
        rates.push_back({id, std::move(formula)});
    }
    return rates;
}

void applyConversionFactors(Model* model, const ConversionFactorList& factors) {
    if (model == nullptr || factors.empty()) return;
    // the factors change formulas only, so the rules stay where the index found them
    const ModelIndex index = indexModel(model);
    for (const auto& entry : factors) {
        const int position = rateRuleIndex(index, entry.first);
        // A listed species whose variable has no rate rule is left unchanged.
        if (position < 0) continue;
        Rule* rule = model->getRule(position);
        if (!rule->isSetMath()) continue;
        // For example, a rate rule F = k1 - k2 with factor cf becomes cf * (k1 - k2).
        ASTNode product(AST_TIMES);
        ASTNode* factor = new ASTNode(AST_NAME);
        factor->setName(entry.second.c_str());
        product.addChild(factor);
        product.addChild(rule->getMath()->deepCopy());
        rule->setMath(&product);
    }
}

void addReactionRateRules(Model* model, ReactionRateList& rates) {
    if (model == nullptr) return;
    for (ReactionRate& rate : rates) {
        Parameter* parameter = model->createParameter();
        parameter->setId(rate.id);
        parameter->setConstant(false);
        // A reaction with no formula becomes a parameter with no rule to set it.
        if (rate.formula) {
            AssignmentRule* rule = model->createAssignmentRule();
            rule->setVariable(rate.id);
            rule->setMath(rate.formula.get());
            rate.formula.reset();
        }
    }
}
