// The nlmixr2/rxode2 writer: the converted model as an R script that defines one model
// function, with an ini block of parameter values and a model block of initial
// conditions, assignment rules and "d/dt(...)" equations. rxode2 has no DAE form, so
// algebraic rules are written as comments only.
#include "export/algebraic_rules.h"
#include "export/conversion.h"
#include "export/equations.h"
#include "export/output_file.h"
#include "export/queries.h"
#include "formula/formula.h"

#include <Rcpp.h>

#include <cmath>
#include <set>
#include <sstream>

static std::string rFormula(const ASTNode* math) {
    return velkor::formulaToDialect(math, velkor::Dialect::R);
}

// The names that the equations of the model block read: the assignment rules, the species'
// rates with their dilution terms and the other states' rates. The algebraic rules are
// comments there, which rxode2 does not read.
static std::set<std::string> namesInEquations(const Model* model, const ModelIndex& index,
                                              const std::vector<uint32_t>& stateSpecies,
                                              const std::vector<RateState>& rateStates) {
    std::set<std::string> names;
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (rule->isAssignment()) collectNames(rule->getMath(), names);
    }
    for (uint32_t s : stateSpecies) {
        const Species* species = model->getSpecies(s);
        const int32_t rule = rateRuleIndex(index, species->getIdAttribute());
        if (rule >= 0) collectNames(model->getRule(rule)->getMath(), names);
        const std::string diluted = dilutionCompartment(model, index, species);
        if (!diluted.empty()) collectNames(variableRate(model, index, diluted), names);
    }
    for (const RateState& state : rateStates) collectNames(state.rateMath, names);
    return names;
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

    // Parameter values. rxode2 refuses a parameter in ini that no equation reads, and a
    // value there that is not finite: such parameters are set at the top of the model block.
    const std::set<std::string> read = namesInEquations(model, index, S, R);
    std::vector<const Parameter*> inIni;
    std::vector<std::pair<const Parameter*, const char*>> inModel;  // with why not in ini
    for (uint32_t i : freeParameterIndices(model, index)) {
        const Parameter* parameter = model->getParameter(i);
        if (read.count(parameter->getIdAttribute()) == 0) {
            inModel.emplace_back(parameter, "no equation reads it");
        } else if (!std::isfinite(parameter->getValue())) {
            inModel.emplace_back(parameter, "its value is not finite");
        } else {
            inIni.push_back(parameter);
        }
    }
    out << "  ini({\n";
    for (const Parameter* parameter : inIni) {
        out << "    " << parameter->getIdAttribute() << " <- ";
        writeNumber(out, parameter->getValue(), rSpellings) << "\n";
    }
    out << "  })\n";

    // Parameters left out of ini, compartments and initial conditions
    out << "  model({\n";
    for (const auto& parameter : inModel) {
        out << "    " << parameter.first->getIdAttribute() << " <- ";
        writeNumber(out, parameter.first->getValue(), rSpellings) << " # not in ini: " << parameter.second << "\n";
    }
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
