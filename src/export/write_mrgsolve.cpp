// The mrgsolve writer: the converted model as one mrgsolve model specification file. Its
// code blocks ($GLOBAL, $MAIN, $ODE, $TABLE) are C++, so every formula is written in the
// C-like syntax, with the model's time as SOLVERTIME inside $ODE and as TIME inside $TABLE.
// mrgsolve has no differential-algebraic form: algebraic rules are written as comments.
#include "export/write_mrgsolve.h"

#include "export/conversion.h"
#include "export/equations.h"
#include "export/model_elements.h"
#include "export/output_file.h"
#include "export/queries.h"
#include "formula/formula.h"

#include <Rcpp.h>

#include <memory>
#include <sstream>
#include <vector>

std::string formulaWithTimeName(const ASTNode* formula, const char* timeName) {
    if (formula == nullptr) return "";
    // the translator copies the formula anyway; a second copy only where time is named
    bool namesTime = false;
    forEachNode(formula, [&](const ASTNode& node) { namesTime = namesTime || node.getType() == AST_NAME_TIME; });
    if (!namesTime) return velkor::formulaToDialect(formula, velkor::Dialect::CLike);
    std::unique_ptr<ASTNode> copy(formula->deepCopy());
    // An explicit stack: formulas can be nested deeper than the call stack allows.
    std::vector<ASTNode*> pending{copy.get()};
    while (!pending.empty()) {
        ASTNode* node = pending.back();
        pending.pop_back();
        if (node->getType() == AST_NAME_TIME) {
            node->setType(AST_NAME);
            node->setName(timeName);
        }
        for (unsigned int i = 0; i < node->getNumChildren(); ++i) pending.push_back(node->getChild(i));
    }
    return velkor::formulaToDialect(copy.get(), velkor::Dialect::CLike);
}

std::string formulaToInfixMrgsolve(const ASTNode* formula) {
    return formulaWithTimeName(formula, "SOLVERTIME");
}

void writeFileMrgsolve(SBMLDocument* document, std::string outputFile) {
    const WriterModel gathered = prepareWriterModel(document, "mrgsolve", false);
    const Model* model = gathered.model;
    const ModelIndex& index = gathered.index;
    const std::vector<uint32_t>& S = gathered.layout.stateSpecies;
    const std::vector<RateState> R = collectRateStates(model, index);

    std::ostringstream out;
    out.precision(15);

    // Header and the problem block, left empty
    out << "## Automatically generated mrgsolve model file by velkor\n" << "\n";
    out << "$PROB\n" << "\n";
    if (rulesUsePiecewise(model)) {
        out << "$GLOBAL\n";
        out << "inline double velkor_ifelse(bool c, double a, double b) { return c ? a : b; }\n\n";
    }

    // Parameters, in R syntax
    const std::vector<uint32_t> P = freeParameterIndices(model, index);
    if (!P.empty()) {
        out << "$PARAM\n";
        for (uint32_t i : P) {
            const Parameter* parameter = model->getParameter(i);
            out << parameter->getIdAttribute() << " = ";
            writeNumber(out, parameter->getValue(), rSpellings) << "\n";
        }
    }

    // States
    out << "\n$CMT\n";
    for (uint32_t i : S) out << model->getSpecies(i)->getIdAttribute() << "\n";
    for (const RateState& state : R) out << state.id << "\n";

    // Initial values and the compartments that no rule drives
    out << "\n$MAIN\n";
    for (uint32_t i : S) {
        const Species* species = model->getSpecies(i);
        out << species->getIdAttribute() << "_0 = ";
        writeNumber(out, speciesInitialValue(model, index, gathered.timeZero, species), cSpellings) << ";\n";
    }
    for (const RateState& state : R) {
        out << state.id << "_0 = ";
        writeNumber(out, state.initialValue, cSpellings) << ";\n";
    }
    for (uint32_t i : fixedCompartmentIndices(model, index)) {
        const Compartment* compartment = model->getCompartment(i);
        const std::string& id = compartment->getIdAttribute();
        out << "double " << id << " = ";
        writeNumber(out, compartmentSize(compartment), cSpellings) << ";\n";
    }

    // Derivatives; the assignment rules come first, sorted by dependency
    out << "\n$ODE\n";
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (rule->isAssignment()) {
            out << "double " << rule->getVariable() << " = " << formulaToInfixMrgsolve(rule->getMath()) << ";\n";
        }
    }
    for (uint32_t i : S) {
        const Species* species = model->getSpecies(i);
        const std::string& x = species->getIdAttribute();
        const bool diluted = !dilutionCompartment(model, index, species).empty();
        if (rateRuleIndex(index, x) >= 0 || diluted) {
            out << "dxdt_" << x << " = " << speciesRateExpression(model, index, species, formulaToInfixMrgsolve)
                << ";" << (diluted ? " // includes dilution by the changing volume" : "") << "\n";
        } else {
            out << "dxdt_" << x << " = 0; // " << x << " has no rate rule and is held constant\n";
        }
    }
    for (const RateState& state : R) {
        out << "dxdt_" << state.id << " = " << formulaToInfixMrgsolve(state.rateMath) << "; // "
            << state.kindLabel << "\n";
    }
    const std::vector<uint32_t>& A = gathered.layout.algebraicRules;
    for (uint32_t rule : A) {
        out << "// Algebraic rule, NOT enforced here: 0 = " << formulaToInfixMrgsolve(model->getRule(rule)->getMath())
            << "\n";
    }
    if (!A.empty()) warnAlgebraicRules("mrgsolve", static_cast<unsigned int>(A.size()), true);

    // The assignment-rule variables at each output time, declared in $ODE
    const std::vector<std::string> captured = assignmentRuleVariables(model);
    if (!captured.empty()) {
        out << "\n$TABLE\n";
        for (unsigned int i = 0; i < model->getNumRules(); ++i) {
            const Rule* rule = model->getRule(i);
            if (rule->isAssignment()) {
                out << rule->getVariable() << " = " << formulaWithTimeName(rule->getMath(), "TIME") << ";\n";
            }
        }
        out << "\n$CAPTURE";
        for (const std::string& variable : captured) out << " " << variable;
        out << "\n";
    }

    velkor::writeOutputFile(outputFile, out.str());
}
