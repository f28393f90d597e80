// The nlmixr2/rxode2 writer: the converted model as an R script that defines one model
// function, with an ini block of parameter values and a model block of initial
// conditions, assignment rules and "d/dt(...)" equations. rxode2 has no DAE form, so
// algebraic rules are written as comments only.
#include "export/conversion.h"
#include "export/equations.h"
#include "export/output_file.h"
#include "export/queries.h"
#include "formula/formula.h"

#include <Rcpp.h>

#include <sstream>

static std::string rFormula(const ASTNode* math) {
    return velkor::formulaToDialect(math, velkor::Dialect::R);
}

void writeFileNlmixr2(SBMLDocument* document, std::string outputFile) {
    const WriterModel gathered = prepareWriterModel(document, "rxode2", false);
    const Model* model = gathered.model;
    const ModelIndex& index = gathered.index;
    const std::vector<uint32_t>& S = gathered.layout.stateSpecies;
    const std::vector<RateState> R = collectRateStates(model, index);

    std::ostringstream out;
    out.precision(15);

    out << "## Automatically generated nlmixr2/rxode model file by velkor\n";
    out << "\n";
    out << "model <- function() {\n";

    // Parameter values
    out << "  ini({\n";
    for (uint32_t i : freeParameterIndices(model, index)) {
        const Parameter* parameter = model->getParameter(i);
        out << "    " << parameter->getIdAttribute() << " <- ";
        writeNumber(out, parameter->getValue(), rSpellings) << "\n";
    }
    out << "  })\n";

    // Compartments and initial conditions
    out << "  model({\n";
    for (uint32_t i : fixedCompartmentIndices(model, index)) {
        const Compartment* compartment = model->getCompartment(i);
        const std::string& id = compartment->getIdAttribute();
        out << "    " << id << " <- ";
        writeNumber(out, compartmentSize(compartment), rSpellings) << "\n";
    }
    for (uint32_t s : S) {
        const Species* species = model->getSpecies(s);
        out << "    " << species->getIdAttribute() << "(0) <- ";
        writeNumber(out, speciesInitialValue(model, index, gathered.timeZero, species), rSpellings) << "\n";
    }
    for (const RateState& state : R) {
        out << "    " << state.id << "(0) <- ";
        writeNumber(out, state.initialValue, rSpellings) << "\n";
    }

    // Assignment rules, already sorted by dependency
    out << "\n";
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (rule->isAssignment()) out << "    " << rule->getVariable() << " <- " << rFormula(rule->getMath()) << "\n";
    }

    // Differential equations
    for (uint32_t s : S) {
        const Species* species = model->getSpecies(s);
        const std::string& id = species->getIdAttribute();
        const std::string diluted = dilutionCompartment(model, index, species);
        if (rateRuleIndex(index, id) >= 0 || !diluted.empty()) {
            out << "    d/dt(" << id << ") <- " << speciesRateExpression(model, index, species, velkor::formulaToInfix)
                << (diluted.empty() ? "" : " # includes dilution by the changing volume") << "\n";
        } else {
            out << "    d/dt(" << id << ") <- 0 # " << id << " has no rate rule and is held constant\n";
        }
    }
    for (const RateState& state : R) {
        out << "    d/dt(" << state.id << ") <- " << rFormula(state.rateMath) << " # " << state.kindLabel << "\n";
    }
    const std::vector<uint32_t>& A = gathered.layout.algebraicRules;
    for (uint32_t rule : A) {
        out << "    # Algebraic rule, NOT enforced here: 0 = " << rFormula(model->getRule(rule)->getMath()) << "\n";
    }
    out << "  })\n";
    out << "}\n";

    if (!A.empty()) warnAlgebraicRules("rxode2", static_cast<unsigned int>(A.size()), true);
    velkor::writeOutputFile(outputFile, out.str());
}
