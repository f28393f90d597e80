// Preparation of species references before libSBML's reaction replacement: identifiers
// of references that formulas name become parameters, and a species listed more than
// once among a reaction's reactants (or products) is merged into one reference.
#ifndef VELKOR_EXPORT_SPECIES_REFS_H
#define VELKOR_EXPORT_SPECIES_REFS_H

#include <sbml/SBMLTypes.h>

#include "export/id_table.h"

#include <functional>
#include <set>
#include <string>
#include <unordered_set>

LIBSBML_CPP_NAMESPACE_USE

// The candidates that the formulas of the rules, initial assignments and kinetic laws use
// as plain names, found in one walk over the model.
std::unordered_set<std::string> modelMathNamesAmong(const Model* model, const IdSet& candidates);

// Calls visit for every species reference of the model: reaction by reaction in model
// order (the number of reactions is read again at each step), reactants then products.
void forEachSpeciesReference(Model* model, const std::function<void(SpeciesReference*)>& visit);

// Hands the identifier of every species reference that formulas name, and that no rule
// with a formula sets, to a new constant parameter carrying its stoichiometry; the
// reference becomes "velkor_sr_" + identifier.
void promoteSpeciesReferenceIds(Model* model);

// Merges the references of a reaction's reactants (and of its products) that name the
// same species into one whose stoichiometry is their sum.
void mergeStoichiometries(Model* model);

#endif
