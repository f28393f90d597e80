// The parameters, reactions and species of the model behind a handle as data frames,
// one row per element in model order.
#include "access/model_handle.h"
#include "formula/formula.h"

#include <string>
#include <vector>

namespace {

// The columns of one table, made for a fixed number of rows and filled cell by cell;
// "Number" (1, 2, ... as doubles) comes first.
class Table {
public:
    explicit Table(unsigned int rows) : rows_(rows) {
        Rcpp::NumericVector number = numeric("Number");
        for (unsigned int i = 0; i < rows; ++i) number[i] = i + 1;
    }

    unsigned int rows() const { return rows_; }

    Rcpp::NumericVector numeric(const char* name) { return add<Rcpp::NumericVector>(name); }
    Rcpp::CharacterVector text(const char* name) { return add<Rcpp::CharacterVector>(name); }
    Rcpp::LogicalVector logical(const char* name) { return add<Rcpp::LogicalVector>(name); }

    // The named list of the columns, turned into a data frame by R's as.data.frame.
    Rcpp::DataFrame frame() const {
        Rcpp::List list(columns_.size());
        for (std::size_t i = 0; i < columns_.size(); ++i) list[i] = columns_[i];
        list.names() = Rcpp::CharacterVector(names_.begin(), names_.end());
        return Rcpp::DataFrame(list);
    }

private:
    template <class Column>
    Column add(const char* name) {
        Column column(rows_);
        columns_.push_back(column);
        names_.push_back(name);
        return column;  // shares its storage with the table's column
    }

    unsigned int rows_;
    std::vector<Rcpp::RObject> columns_;
    std::vector<std::string> names_;
};

}  // namespace

Rcpp::DataFrame getParameterTable(SEXP handle) {
    const Model& model = velkor::modelWith(handle, &Model::getNumParameters, "No parameters present in the model.");
    Table table(model.getNumParameters());
    Rcpp::CharacterVector id = table.text("ID");
    Rcpp::CharacterVector name = table.text("Name");
    Rcpp::NumericVector value = table.numeric("Value");
    Rcpp::CharacterVector units = table.text("Units");
    for (unsigned int i = 0; i < table.rows(); ++i) {
        const Parameter* parameter = model.getParameter(i);
        id[i] = parameter->getIdAttribute();
        name[i] = parameter->getName();
        value[i] = parameter->getValue();
        units[i] = parameter->getUnits();
    }
    return table.frame();
}

Rcpp::DataFrame getReactionTable(SEXP handle) {
    const Model& model = velkor::modelWith(handle, &Model::getNumReactions, "No reactions present in the model.");
    Table table(model.getNumReactions());
    Rcpp::CharacterVector id = table.text("ID");
    Rcpp::CharacterVector name = table.text("Name");
    Rcpp::LogicalVector reversible = table.logical("Reversible");
    Rcpp::CharacterVector rateLaw = table.text("RateLaw");
    for (unsigned int i = 0; i < table.rows(); ++i) {
        const Reaction* reaction = model.getReaction(i);
        id[i] = reaction->getIdAttribute();
        name[i] = reaction->getName();
        reversible[i] = reaction->getReversible();
        const KineticLaw* law = reaction->isSetKineticLaw() ? reaction->getKineticLaw() : nullptr;
        rateLaw[i] = law != nullptr && law->isSetMath()
                         ? velkor::formulaToDialect(law->getMath(), velkor::Dialect::R)
                         : std::string();
    }
    return table.frame();
}

Rcpp::DataFrame getSpeciesTable(SEXP handle) {
    const Model& model = velkor::modelWith(handle, &Model::getNumSpecies, "No species present.");
    Table table(model.getNumSpecies());
    Rcpp::CharacterVector name = table.text("Name");
    Rcpp::CharacterVector id = table.text("ID");
    Rcpp::NumericVector concentration = table.numeric("InitialConcentration");
    Rcpp::NumericVector amount = table.numeric("InitialAmount");
    Rcpp::CharacterVector compartment = table.text("Compartment");
    Rcpp::NumericVector volume = table.numeric("CompartmentVol");
    Rcpp::NumericVector boundary = table.numeric("BoundaryCondition");
    Rcpp::LogicalVector constant = table.logical("Constant");
    for (unsigned int i = 0; i < table.rows(); ++i) {
        const Species* species = model.getSpecies(i);
        name[i] = species->getName();
        id[i] = species->getIdAttribute();
        concentration[i] = species->getInitialConcentration();
        amount[i] = species->getInitialAmount();
        compartment[i] = species->getCompartment();
        // A species whose compartment is not in the model has no volume to read: NaN, as
        // for a compartment without a size.
        const Compartment* home = model.getCompartment(species->getCompartment());
        volume[i] = home != nullptr ? home->getVolume() : R_NaN;
        boundary[i] = species->getBoundaryCondition() ? 1 : 0;
        constant[i] = species->getConstant();
    }
    return table.frame();
}
