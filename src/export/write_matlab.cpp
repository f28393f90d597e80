// The MATLAB writer: the converted model as one MATLAB function file that solves it with
// ode15s, with a singular mass matrix when the algebraic rules make the model a DAE, and
// returns the assignment-rule variables at each output time as well.
#include "export/conversion.h"
#include "export/equations.h"
#include "export/output_file.h"
#include "export/queries.h"
#include "formula/formula.h"

#include <Rcpp.h>

#include <sstream>
#include <vector>

// The name of the generated function: the output file's name without its extension, every
// character other than an ASCII letter or digit replaced by "_", and "sbml_" put in front
// when it would not begin with a letter.
static std::string matlabFunctionName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading "." starts a hidden file's name, not an extension.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (char& c : name) {
        if (!isLetter(c) && !(c >= '0' && c <= '9')) c = '_';
    }
    if (name.empty() || !isLetter(name[0])) name = "sbml_" + name;
    return name;
}

// The items separated by ", ".
static std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The start of a nested function that receives the state vector as `states`: the states by
// name, then the assignment rules in rule order (sorted by dependency).
static void writeMatlabPrelude(std::ostream& out, const Model* model, const std::vector<uint32_t>& S,
                               const std::vector<RateState>& R) {
    out << "        % States\n";
    for (size_t k = 0; k < S.size(); ++k) {
        out << "        " << model->getSpecies(S[k])->getIdAttribute() << " = states(" << k + 1 << ");\n";
    }
    for (size_t j = 0; j < R.size(); ++j) {
        out << "        " << R[j].id << " = states(" << S.size() + j + 1 << ");\n";
    }
    out << "\n";
    bool anyAssignment = false;
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        if (!rule->isAssignment()) continue;
        if (!anyAssignment) out << "        % Assignment rules\n";
        anyAssignment = true;
        out << "        " << rule->getVariable() << " = " << velkor::formulaToInfixMatlab(rule->getMath()) << ";\n";
    }
    if (anyAssignment) out << "\n";
}

void writeFileMatlab(SBMLDocument* document, std::string outputFile) {
    const WriterModel gathered = prepareWriterModel(document, "MATLAB", true);
    const Model* model = gathered.model;
    const ModelIndex& index = gathered.index;
    const std::string F = matlabFunctionName(outputFile);
    const AlgebraicLayout& layout = gathered.layout;
    const std::vector<uint32_t>& S = layout.stateSpecies;
    const std::vector<uint32_t>& A = layout.algebraicRules;
    const std::vector<uint32_t>& U = layout.undetermined;
    const std::vector<RateState> R = collectRateStates(model, index);
    const std::map<std::string, double>& timeZero = gathered.timeZero;

    const size_t n = S.size();
    const size_t N = n + R.size();
    const std::vector<std::string> observables = assignmentRuleVariables(model);
    const bool withObservables = !observables.empty();
    auto speciesId = [model, &S](size_t k) -> const std::string& { return model->getSpecies(S[k])->getIdAttribute(); };
    auto hasRateOrDilution = [model, &index](const Species* species) {
        return rateRuleIndex(index, species->getIdAttribute()) >= 0 ||
               !dilutionCompartment(model, index, species).empty();
    };

    // In the DAE form each undetermined species without rate or dilution takes the next
    // algebraic rule, in rule order; only the rows so taken are algebraic (zero in the mass
    // matrix). A diluted species keeps its differential row.
    std::vector<int32_t> ruleOfRow(n, -1);
    if (layout.formsDae) {
        size_t rulesUsed = 0;
        for (uint32_t position : U) {
            if (rulesUsed == A.size()) break;
            if (!hasRateOrDilution(model->getSpecies(S[position]))) ruleOfRow[position] = A[rulesUsed++];
        }
    }

    std::ostringstream out;
    out.precision(15);

    // Header and summary
    std::vector<std::string> columns;
    for (size_t k = 0; k < n; ++k) columns.push_back(speciesId(k));
    for (const RateState& state : R) columns.push_back(state.id);
    out << "% Automatically generated MATLAB model file by velkor\n";
    out << "%\n";
    out << "% Save as " << F << ".m, then solve with:  [t, y" << (withObservables ? ", obs" : "") << "] = " << F
        << "();\n";
    out << "% Columns of y are, in order: " << joined(columns) << "\n";
    if (withObservables) {
        out << "% Columns of obs, the assignment-rule variables, are: " << joined(observables) << "\n";
    }
    out << "%\n";
    out << "% Model Summary\n";
    out << "%        compartments: " << model->getNumCompartments() << "\n";
    out << "%             species: " << model->getNumSpecies() << "\n";
    out << "%          parameters: " << model->getNumParameters() << "\n";
    out << "%               rules: " << model->getNumRules() << "\n";
    out << "%              events: " << model->getNumEvents() << "\n\n";

    out << "function [t, y" << (withObservables ? ", velkor_obs" : "") << "] = " << F << "(tspan, y0)\n\n";
    out << "    if nargin < 1 || isempty(tspan)\n";
    out << "        tspan = [0 10];\n";
    out << "    end\n\n";

    // Compartments, parameters and initial values
    out << "    % Compartments\n";
    for (uint32_t i : fixedCompartmentIndices(model, index)) {
        const Compartment* compartment = model->getCompartment(i);
        const std::string& id = compartment->getIdAttribute();
        out << "    " << id << " = ";
        writeNumber(out, compartmentSize(compartment), rSpellings) << ";\n";
    }
    out << "\n";
    out << "    % Parameters\n";
    for (uint32_t i : freeParameterIndices(model, index)) {
        const Parameter* parameter = model->getParameter(i);
        out << "    " << parameter->getIdAttribute() << " = ";
        writeNumber(out, parameter->getValue(), rSpellings) << ";\n";
    }
    out << "\n";
    out << "    % Initial amounts\n";
    out << "    if nargin < 2 || isempty(y0)\n";
    out << "        y0 = [ ...\n";
    for (size_t k = 0; k < n; ++k) {
        out << "            ";
        writeNumber(out, speciesInitialValue(model, index, timeZero, model->getSpecies(S[k])), rSpellings)
            << "; % " << speciesId(k) << "\n";
    }
    for (const RateState& state : R) {
        out << "            ";
        writeNumber(out, state.initialValue, rSpellings) << "; % " << state.id << " (" << state.kindLabel << ")\n";
    }
    out << "        ];\n";
    out << "    end\n\n";

    // The solver call
    if (layout.formsDae) {
        out << "    % Mass matrix: a zero row marks a state fixed by an algebraic\n";
        out << "    % rule, so that row reads 0 = residual rather than dy/dt = f.\n";
        out << "    M = eye(" << N << ");\n";
        for (uint32_t position : U) {
            if (ruleOfRow[position] < 0) continue;
            out << "    M(" << position + 1 << ", " << position + 1 << ") = 0; % " << speciesId(position) << "\n";
        }
        for (size_t j = 0; j < R.size(); ++j) {
            if (R[j].algebraic) out << "    M(" << n + j + 1 << ", " << n + j + 1 << ") = 0; % " << R[j].id << "\n";
        }
        out << "    opts = odeset('Mass', M, 'MassSingular', 'yes');\n\n";
        out << "    [t, y] = ode15s(@massBalances, tspan, y0, opts);\n\n";
    } else {
        out << "    [t, y] = ode15s(@massBalances, tspan, y0);\n\n";
    }
    if (withObservables) {
        out << "    % Assignment-rule variables at each output time\n";
        out << "    velkor_obs = zeros(numel(t), " << observables.size() << ");\n";
        out << "    for velkor_i = 1:numel(t)\n";
        out << "        velkor_obs(velkor_i, :) = observables(t(velkor_i), y(velkor_i, :).');\n";
        out << "    end\n\n";
    }

    // The derivative function, nested so that it reads the compartments and parameters
    out << "    function dydt = massBalances(time, states)\n\n";
    writeMatlabPrelude(out, model, S, R);
    out << "        % Mass balances\n";
    out << "        dydt = zeros(" << N << ", 1);\n";
    for (size_t k = 0; k < n; ++k) {
        const Species* species = model->getSpecies(S[k]);
        const std::string& x = species->getIdAttribute();
        if (hasRateOrDilution(species)) {
            out << "        dydt(" << k + 1 << ") = "
                << speciesRateExpression(model, index, species, velkor::formulaToInfixMatlab) << "; % " << x
                << (dilutionCompartment(model, index, species).empty() ? "" : ", with dilution") << "\n";
        } else if (ruleOfRow[k] >= 0) {
            out << "        dydt(" << k + 1 << ") = "
                << velkor::formulaToInfixMatlab(model->getRule(ruleOfRow[k])->getMath())
                << "; % algebraic rule fixing " << x << "\n";
        } else {
            out << "        % dydt(" << k + 1 << ") stays 0: " << x << " has no rate rule and is held constant\n";
        }
    }
    for (size_t j = 0; j < R.size(); ++j) {
        out << "        dydt(" << n + j + 1 << ") = " << velkor::formulaToInfixMatlab(R[j].rateMath) << "; % "
            << rateStateComment(R[j]) << "\n";
    }
    if (!layout.formsDae) {
        for (uint32_t rule : A) {
            out << "        % Algebraic rule, NOT enforced here: 0 = "
                << velkor::formulaToInfixMatlab(model->getRule(rule)->getMath()) << "\n";
        }
    }
    out << "\n";
    out << "    end\n";

    // The assignment-rule variables for one time and state
    if (withObservables) {
        out << "\n";
        out << "    function velkor_row = observables(time, states)\n\n";
        writeMatlabPrelude(out, model, S, R);
        out << "        velkor_row = [" << joined(observables) << "];\n";
        out << "    end\n";
    }
    out << "end\n";

    // Piecewise formulas are written as calls of velkor_ifelse
    if (rulesUsePiecewise(model)) {
        out << "\nfunction v = velkor_ifelse(c, a, b)\n";
        out << "    if c\n";
        out << "        v = a;\n";
        out << "    else\n";
        out << "        v = b;\n";
        out << "    end\n";
        out << "end\n";
    }

    velkor::writeOutputFile(outputFile, out.str());
}
