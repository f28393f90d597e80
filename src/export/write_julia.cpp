// The Julia writer: the converted model as one script for DifferentialEquations, with an
// in-place derivative function massbalances!, the assignment-rule variables through
// observables, the vectors u0 and p and the problem prob; when the algebraic rules make
// the model a DAE, the problem carries a singular mass matrix.
#include "export/conversion.h"
#include "export/equations.h"
#include "export/output_file.h"
#include "export/queries.h"
#include "formula/formula.h"

#include <Rcpp.h>

#include <sstream>

// Every formula in the script passes through this Julia dialect conversion, except the species
// rate expressions, which go through formulaToInfixJulia inside speciesRateExpression.
static std::string juliaFormula(const ASTNode* math) {
    return velkor::formulaToDialect(math, velkor::Dialect::Julia);
}

// The opening lines of a function of (u, p, t): time, compartments, parameters and
// states by name, then the assignment rules in their (dependency) order.
static void writeJuliaPrelude(std::ostream& out, const Model* model, const ModelIndex& index,
                              const std::vector<uint32_t>& parameters, const std::vector<uint32_t>& stateSpecies,
                              const std::vector<RateState>& rateStates) {
    // The name time is bound to the solver's t.
    out << "    time = t\n\n";
    out << "    # Compartments\n";
    // Compartments from fixedCompartmentIndices become literal constants inside the function
    // rather than entries of p.
    for (uint32_t i : fixedCompartmentIndices(model, index)) {
        const Compartment* compartment = model->getCompartment(i);
        const std::string& id = compartment->getIdAttribute();
        out << "    " << id << " = ";
        writeNumber(out, compartmentSize(compartment), rSpellings) << "\n";
    }
    out << "\n";
    out << "    # Parameters\n";
    // Julia arrays start at 1, so the parameter at position i reads p[i + 1]; the p vector written
    // later walks the same list, so the third free parameter reads p[3] and is the third value of
    // p.
    for (size_t i = 0; i < parameters.size(); ++i) {
        out << "    " << model->getParameter(parameters[i])->getIdAttribute() << " = p[" << i + 1 << "]\n";
    }
    out << "\n";
    out << "    # States\n";
    const size_t n = stateSpecies.size();
    for (size_t i = 0; i < n; ++i) {
        out << "    " << model->getSpecies(stateSpecies[i])->getIdAttribute() << " = u[" << i + 1 << "]\n";
    }
    // Rate states follow the n species states, so with three species the first rate state reads
    // u[4]; du, u0 and the mass matrix use the same layout.
    for (size_t j = 0; j < rateStates.size(); ++j) {
        out << "    " << rateStates[j].id << " = u[" << n + j + 1 << "]\n";
    }
    out << "\n";
    bool anyRule = false;
    // Only assignment rules are written, in the model's rule order, so each variable must already
    // be defined by an earlier line when a later rule uses it.
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (!rule->isAssignment()) continue;
        // The heading, and the blank line after the loop, appear only when at least one assignment
        // rule exists.
        if (!anyRule) out << "    # Assignment rules\n";
        anyRule = true;
        out << "    " << rule->getVariable() << " = " << juliaFormula(rule->getMath()) << "\n";
    }
    if (anyRule) out << "\n";
}

void writeFileJulia(SBMLDocument* document, std::string outputFile) {
    const WriterModel gathered = prepareWriterModel(document, "Julia", true);
    const Model* model = gathered.model;
    const ModelIndex& index = gathered.index;
    const AlgebraicLayout& layout = gathered.layout;
    const std::vector<uint32_t>& S = layout.stateSpecies;
    const std::vector<uint32_t>& A = layout.algebraicRules;
    const std::vector<uint32_t>& U = layout.undetermined;
    const std::vector<RateState> R = collectRateStates(model, index);
    const size_t n = S.size();
    // total is the length of u, du and u0: the species states first, then the rate states.
    const size_t total = n + R.size();
    const std::map<std::string, double>& timeZero = gathered.timeZero;

    std::ostringstream out;
    out.precision(15);

    // Header and summary
    out << "# Automatically generated Julia model file by velkor\n";
    out << "#\n";
    out << (layout.formsDae ? "# Solve with:  using DifferentialEquations; sol = solve(prob, Rodas5())\n"
                            : "# Solve with:  using DifferentialEquations; sol = solve(prob)\n");
    out << "# Elements of u are, in order: ";
    // The separator is checked against total rather than n, so the last species ends the line only
    // when there are no rate states.
    for (size_t k = 0; k < n; ++k) {
        out << model->getSpecies(S[k])->getIdAttribute() << (k + 1 < total ? ", " : "\n");
    }
    for (size_t j = 0; j < R.size(); ++j) out << R[j].id << (n + j + 1 < total ? ", " : "\n");
    out << "#\n";
    out << "# Model Summary\n";
    out << "#        compartments: " << model->getNumCompartments() << "\n";
    out << "#             species: " << model->getNumSpecies() << "\n";
    out << "#          parameters: " << model->getNumParameters() << "\n";
    out << "#               rules: " << model->getNumRules() << "\n";
    out << "#              events: " << model->getNumEvents() << "\n\n";
    const std::vector<std::string> observables = assignmentRuleVariables(model);
    if (!observables.empty()) {
        out << "# Assignment-rule variables at each saved time:\n";
        out << "#   obs = [observables(sol.u[i], p, sol.t[i]) for i in eachindex(sol.t)]\n";
        out << "#\n";
    }
    out << "using DifferentialEquations\n";
    // factorial is written through gamma, which Julia has from SpecialFunctions.
    if (rulesUse(model, AST_FUNCTION_FACTORIAL)) out << "using SpecialFunctions\n";
    out << "\n";
    // P fixes the order of p for both the prelude's p[i + 1] reads and the p vector written below.
    const std::vector<uint32_t> P = freeParameterIndices(model, index);

    // The derivative function
    out << "function massbalances!(du, u, p, t)\n\n";
    writeJuliaPrelude(out, model, index, P, S, R);
    out << "    # Mass balances\n";
    // This marks the species rows that receive an algebraic rule; only these become zero rows of
    // the mass matrix.
    std::vector<bool> fixedByRule(n, false);
    size_t rulesUsed = 0;
    size_t nextUndetermined = 0;
    for (size_t k = 0; k < n; ++k) {
        const Species* species = model->getSpecies(S[k]);
        const std::string& id = species->getIdAttribute();
        // U is consumed in order, so it must hold ascending positions into S. For example, with U
        // = {1, 3}, k = 1 matches U[0] and k = 3 matches U[1]. The cursor advances even when the
        // species has its own rate, so that species takes no rule.
        const bool undetermined = nextUndetermined < U.size() && U[nextUndetermined] == k;
        if (undetermined) ++nextUndetermined;
        const std::string diluted = dilutionCompartment(model, index, species);
        // A rate rule or dilution takes precedence: the species keeps its own derivative even when
        // it is undetermined, and it uses up no algebraic rule.
        if (rateRuleIndex(index, id) >= 0 || !diluted.empty()) {
            out << "    du[" << k + 1 << "] = " << speciesRateExpression(model, index, species, velkor::formulaToInfixJulia)
                << "  # " << id << (diluted.empty() ? "" : ", with dilution") << "\n";
        } else if (layout.formsDae && rulesUsed < A.size() && undetermined) {
            out << "    du[" << k + 1 << "] = " << juliaFormula(model->getRule(A[rulesUsed])->getMath())
                << "  # algebraic rule fixing " << id << "\n";
            ++rulesUsed;
            fixedByRule[k] = true;
        } else {
            out << "    du[" << k + 1 << "] = 0.0  # " << id << " has no rate rule and is held constant\n";
        }
    }
    for (size_t j = 0; j < R.size(); ++j) {
        out << "    du[" << n + j + 1 << "] = " << juliaFormula(R[j].rateMath) << "  # "
            << rateStateComment(R[j]) << "\n";
    }
    // Without the DAE form, the algebraic rules appear only as comments, and the solver never sees
    // them.
    if (!layout.formsDae) {
        for (uint32_t rule : A) {
            out << "    # Algebraic rule, NOT enforced here: 0 = " << juliaFormula(model->getRule(rule)->getMath()) << "\n";
        }
    }
    out << "\n";
    out << "    return nothing\n";
    out << "end\n\n";

    // The assignment-rule variables, as a named tuple
    if (!observables.empty()) {
        out << "function observables(u, p, t)\n\n";
        writeJuliaPrelude(out, model, index, P, S, R);
        out << "    return (";
        for (size_t i = 0; i < observables.size(); ++i) {
            out << observables[i] << " = " << observables[i] << (i + 1 < observables.size() ? ", " : "");
        }
        // A single-field named tuple needs a trailing comma in Julia, as in (x = x,); without it,
        // the parentheses would just wrap an assignment.
        out << (observables.size() == 1 ? ",)" : ")") << "\n";
        out << "end\n\n";
    }

    // Initial values, parameters, time span and problem
    out << "u0 = Float64[";
    // u0 follows the order of u: species in S order, then rate states, with the separator again
    // checked against total.
    for (size_t k = 0; k < n; ++k) {
        writeNumber(out, speciesInitialValue(model, index, timeZero, model->getSpecies(S[k])), rSpellings)
            << (k + 1 < total ? ", " : "");
    }
    for (size_t j = 0; j < R.size(); ++j) {
        writeNumber(out, R[j].initialValue, rSpellings) << (n + j + 1 < total ? ", " : "");
    }
    out << "]\n";
    out << "p = Float64[";
    for (size_t i = 0; i < P.size(); ++i) {
        writeNumber(out, model->getParameter(P[i])->getValue(), rSpellings) << (i + 1 < P.size() ? ", " : "");
    }
    out << "]\n";
    // The time span is always 0 to 10; the user edits tspan to change it.
    out << "tspan = (0.0, 10.0)\n";
    if (layout.formsDae) {
        // Only the rows that hold an algebraic rule are zero: a species that keeps its own
        // derivative (a diluted one among them) stays a differential state.
        out << "\n# Mass matrix: a zero row marks a state fixed by an algebraic rule,\n";
        out << "# so that row reads 0 = residual rather than du = f.\n";
        // M starts all zero, and only rows set to 1.0 are differential. Species rows marked in
        // fixedByRule stay zero, as do rate states flagged algebraic.
        out << "M = zeros(" << total << ", " << total << ")\n";
        for (size_t k = 0; k < n; ++k) {
            if (fixedByRule[k]) continue;
            out << "M[" << k + 1 << ", " << k + 1 << "] = 1.0  # " << model->getSpecies(S[k])->getIdAttribute() << "\n";
        }
        for (size_t j = 0; j < R.size(); ++j) {
            if (!R[j].algebraic) out << "M[" << n + j + 1 << ", " << n + j + 1 << "] = 1.0  # " << R[j].id << "\n";
        }
        // The mass matrix reaches the problem only through this ODEFunction wrapper; the plain ODE
        // branch passes massbalances! directly.
        out << "\nmassbalances = ODEFunction(massbalances!; mass_matrix = M)\n";
        out << "prob = ODEProblem(massbalances, u0, tspan, p)\n";
    } else {
        out << "prob = ODEProblem(massbalances!, u0, tspan, p)\n";
    }

    // The whole script is built in memory and written in one call.
    velkor::writeOutputFile(outputFile, out.str());
}
