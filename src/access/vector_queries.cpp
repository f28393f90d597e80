// Vectors read from the model behind a handle, in model order.
#include "access/model_handle.h"

#include <string>

namespace {

// A compartment's or species' name when it has one, else its identifier.
std::string displayName(const SBase& element) {
    return element.isSetName() ? element.getName() : element.getIdAttribute();
}

}  // namespace

Rcpp::CharacterVector getCmtNames(SEXP handle) {
    const Model* model = velkor::modelFromHandle(handle);
    Rcpp::CharacterVector names(model->getNumCompartments());
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        names[i] = displayName(*model->getCompartment(i));
    }
    return names;
}

Rcpp::NumericVector getCmtSizes(SEXP handle) {
    const Model* model = velkor::modelFromHandle(handle);
    Rcpp::NumericVector sizes(model->getNumCompartments());
    for (unsigned int i = 0; i < model->getNumCompartments(); ++i) {
        sizes[i] = model->getCompartment(i)->getSize();
    }
    return sizes;
}

int getNumSpecies(SEXP handle) {
    return static_cast<int>(velkor::modelFromHandle(handle)->getNumSpecies());
}

Rcpp::CharacterVector getSpeciesNames(SEXP handle) {
    const Model& model = velkor::modelWith(handle, &Model::getNumSpecies, "No species present.");
    Rcpp::CharacterVector names(model.getNumSpecies());
    for (unsigned int i = 0; i < model.getNumSpecies(); ++i) {
        names[i] = displayName(*model.getSpecies(i));
    }
    return names;
}

// Each species' initial amount when set, else its initial concentration when set, else
// NA; named by the species' identifiers.
Rcpp::NumericVector getSpeciesIC(SEXP handle) {
    const Model& model = velkor::modelWith(handle, &Model::getNumSpecies, "No species present.");
    Rcpp::NumericVector values(model.getNumSpecies());
    Rcpp::CharacterVector ids(model.getNumSpecies());
    for (unsigned int i = 0; i < model.getNumSpecies(); ++i) {
        const Species* species = model.getSpecies(i);
        if (species->isSetInitialAmount()) {
            values[i] = species->getInitialAmount();
        } else if (species->isSetInitialConcentration()) {
            values[i] = species->getInitialConcentration();
        } else {
            values[i] = NA_REAL;
        }
        ids[i] = species->getIdAttribute();
    }
    values.names() = ids;
    return values;
}
