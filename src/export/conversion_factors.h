// Conversion factors and reactions named in formulas: both are collected while the
// reactions still exist and applied after libSBML's reaction replacement.
#ifndef VELKOR_EXPORT_CONVERSION_FACTORS_H
#define VELKOR_EXPORT_CONVERSION_FACTORS_H

#include <sbml/SBMLTypes.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

LIBSBML_CPP_NAMESPACE_USE

// (species identifier, conversion-factor identifier), species in model order.
using ConversionFactorList = std::vector<std::pair<std::string, std::string>>;

// A reaction that formulas name, with a copy of its kinetic-law formula (none when the
// reaction has no kinetic law or no formula). The list owns the trees.
struct ReactionRate {
    std::string id;
    std::unique_ptr<ASTNode> formula;
};
using ReactionRateList = std::vector<ReactionRate>;

// The species whose reaction terms a conversion factor (their own, else the model's)
// scales: not boundary, not constant, not driven by a rate rule, and listed as a
// reactant or product of some reaction.
ConversionFactorList speciesConversionFactors(const Model* model);

// The reactions whose identifiers a rule, initial assignment or kinetic law names (named:
// those identifiers), each with its kinetic-law formula in which the kinetic law's
// parameters are their values; in the model's order.
ReactionRateList reactionRateFormulas(const Model* model, const std::unordered_set<std::string>& named);

// Turns the formula F of each listed species' rate rule into factor * F.
void applyConversionFactors(Model* model, const ConversionFactorList& factors);

// Makes each listed reaction identifier a non-constant parameter that an assignment rule
// sets to the reaction's formula; consumes the list's trees.
void addReactionRateRules(Model* model, ReactionRateList& rates);

#endif
