// The R/deSolve writer: the converted model as one R script for deSolve, with a
// derivative function for its ODE solvers or, when the algebraic rules make the model a
// DAE, a residual function for daspk.
#include "export/conversion.h"
#include "export/equations.h"
#include "export/output_file.h"
#include "export/queries.h"
#include "formula/formula.h"

#include <Rcpp.h>

#include <sstream>

// The name under which deSolve's vectors carry id: the input model's identifier,
// back-ticked when the conversion renamed it because R reserves it.
std::string rQuotedName(const std::string& id) {
    // Looks the id up in renameMap. An id with no entry is its own name; one with an entry is
    // replaced by the mapped name in back-ticks, so that R reads it as one name even where it is
    // reserved, both inside c(...) and as a list element's name.
    auto found = renameMap.find(id);
    return found == renameMap.end() ? id : "`" + found->second + "`";
}

// The values of the assignment-rule variables as extra outputs, "c(y = y, ...)", or "".
std::string rRuleOutputs(const Model* model) {
    // Builds the list one variable at a time: the first opens "c(" and later ones are prefixed ",
    // ". The left side is the output's name in deSolve's result and the right side is the variable
    // inside the function. For rules on y and z, where y was renamed from a reserved word w, this
    // gives "c(`w` = y, z = z)".
    std::string outputs;
    for (const std::string& variable : assignmentRuleVariables(model)) {
        outputs += (outputs.empty() ? "c(" : ", ") + rQuotedName(variable) + " = " + variable;
    }
    // The closing parenthesis goes on only when a variable was written, so a model without
    // assignment rules gives "" and not "c()".
    return outputs.empty() ? "" : outputs + ")";
}

static std::string rFormula(const ASTNode* math) {
    return velkor::formulaToDialect(math, velkor::Dialect::R);
}

// One line per assignment rule, in rule order (the rules are sorted by dependency).
static void writeAssignmentRules(std::ostream& out, const Model* model) {
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        const Rule* rule = model->getRule(i);
        // Indented by three spaces because both callers write these lines inside a function body:
        // the with(...) block of InitialDerivatives and massBalances. Each line can read the
        // variables of the lines before it.
        if (rule->isAssignment()) out << "   " << rule->getVariable() << " = " << rFormula(rule->getMath()) << "\n";
    }
}

// The separator after entry `position` (from 0) of a vector of `count` entries.
static const char* separator(size_t position, size_t count, const char* text) {
    // The last entry takes no separator, because R rejects a trailing empty argument in c(...).
    // For count 3, positions 0 and 1 get text and position 2 gets "". A count of 0 never reaches
    // here.
    return position + 1 < count ? text : "";
}

void writeFileR(SBMLDocument* document, std::string outputFile) {
    const WriterModel gathered = prepareWriterModel(document, "deSolve", true);
    const Model* model = gathered.model;
    const ModelIndex& index = gathered.index;
    const AlgebraicLayout& layout = gathered.layout;
    const std::vector<uint32_t>& S = layout.stateSpecies;
    const std::vector<uint32_t>& A = layout.algebraicRules;
    const std::vector<uint32_t>& U = layout.undetermined;
    const std::vector<RateState> R = collectRateStates(model, index);
    const std::map<std::string, double>& timeZero = gathered.timeZero;

    const size_t nS = S.size();
    // Every vector written below lists the species first and the rate states after them.
    // Separators are therefore computed over this joint count, with rate state j at position nS +
    // j.
    const size_t total = nS + R.size();
    const std::vector<uint32_t> P = freeParameterIndices(model, index);
    auto speciesId = [model, &S](size_t k) { return model->getSpecies(S[k])->getIdAttribute(); };
    auto parameterId = [model, &P](size_t i) { return model->getParameter(P[i])->getIdAttribute(); };
    // A species gets a real equation only when it has a rate rule or is diluted by a compartment
    // whose size changes. Any other species is written as constant.
    auto hasRateOrDilution = [model, &index](const Species* species) {
        return rateRuleIndex(index, species->getIdAttribute()) >= 0 ||
               !dilutionCompartment(model, index, species).empty();
    };

    std::ostringstream out;
    out.precision(15);

    // Header and summary
    out << "## Automatically generated model file by velkor at " << "\n";
    out << "## Writing the model ODEs for solving in R" << "\n";
    out << "## Solving the model requires desolve package \n" << "\n";
    out << "## Model Summary " << "\n";
    out << "## functionDefinitions: " << model->getNumFunctionDefinitions() << "\n";
    out << "##     unitDefinitions: " << model->getNumUnitDefinitions() << "\n";
    out << "##    compartmentTypes: " << model->getNumCompartmentTypes() << "\n";
    out << "##        speciesTypes: " << model->getNumSpeciesTypes() << "\n";
    out << "##        compartments: " << model->getNumCompartments() << "\n";
    out << "##             species: " << model->getNumSpecies() << "\n";
    out << "##          parameters: " << model->getNumParameters() << "\n";
    out << "##  initialAssignments: " << model->getNumInitialAssignments() << "\n";
    out << "##               rules: " << model->getNumRules() << "\n";
    out << "##         constraints: " << model->getNumConstraints() << "\n";
    out << "##           reactions: " << model->getNumReactions() << "\n";
    out << "##              events: " << model->getNumEvents() << "\n";
    out << "\n";
    out << "## Load required packages" << "\n";
    out << "library(deSolve)" << "\n";
    out << "\n";

    // Units, compartments, initial amounts, parameters
    out << "## Units Definitions" << "\n";
    // Units are written as R comments only; the generated code reads no unit.
    for (unsigned int i = 0; i < model->getNumUnitDefinitions(); ++i) {
        const UnitDefinition* definition = model->getUnitDefinition(i);
        for (unsigned int u = 0; u < definition->getNumUnits(); ++u) {
            const Unit* unit = definition->getUnit(u);
            out << "## " << definition->getIdAttribute() << ": Kind=" << UnitKind_toString(unit->getKind())
                << ", : Exponent=" << unit->getExponent() << "\n";
        }
    }
    out << "\n";
    out << "## Compartments " << "\n";
    // The fixed compartments become top-level variables of the script. The formulas inside
    // massBalances then find them in the enclosing environment, not in states or params.
    for (uint32_t i : fixedCompartmentIndices(model, index)) {
        const Compartment* compartment = model->getCompartment(i);
        const std::string& id = compartment->getIdAttribute();
        out << id << " = ";
        writeNumber(out, compartmentSize(compartment), rSpellings) << "\n";
    }
    out << "\n";
    out << "## Initial Amounts" << "\n";
    out << "InitialAmounts <- c(" << "\n";
    for (size_t k = 0; k < nS; ++k) {
        const Species* species = model->getSpecies(S[k]);
        out << "         " << rQuotedName(species->getIdAttribute()) << " = ";
        writeNumber(out, speciesInitialValue(model, index, timeZero, species), rSpellings)
            << separator(k, total, ",") << "\n";
    }
    // A rate state sits at position nS + j, so the last species takes a comma only when rate
    // states follow it. For example, with nS = 2 and one rate state, positions 0 and 1 get "," and
    // position 2 gets none.
    for (size_t j = 0; j < R.size(); ++j) {
        out << "         " << rQuotedName(R[j].id) << " = ";
        writeNumber(out, R[j].initialValue, rSpellings)
            << separator(nS + j, total, ",") << "   ## " << R[j].kindLabel << (R[j].algebraic ? "" : ", integrated")
            << "\n";
    }
    out << "                    )" << "\n";
    out << "\n";
    out << "## Parameters" << "\n";
    out << "parameters <- c(" << "\n";
    for (size_t i = 0; i < P.size(); ++i) {
        out << "         " << rQuotedName(parameterId(i)) << " = ";
        writeNumber(out, model->getParameter(P[i])->getValue(), rSpellings)
            << separator(i, P.size(), ",") << "\n";
    }
    out << "               )" << "\n";
    out << "\n";
    out << "## Reactions " << "\n";
    out << "\n";

    if (layout.formsDae) {
        // Consistent initial derivatives
        out << "## Consistent initial derivatives for daspk.  The components for" << "\n";
        out << "## states fixed by an algebraic rule are not read." << "\n";
        // The names of InitialAmounts and parameters are the source names, so with() binds the
        // source names and not the converted ids.
        out << "InitialDerivatives <- with(as.list(c(InitialAmounts, parameters)), {" << "\n";
        std::vector<std::string> names;
        for (size_t k = 0; k < nS; ++k) names.push_back(speciesId(k));
        for (const RateState& state : R) names.push_back(state.id);
        for (size_t i = 0; i < P.size(); ++i) names.push_back(parameterId(i));
        // For each name that the conversion changed, the converted id is bound to the value under
        // its back-ticked source name. Without this, the formulas below, which use converted ids,
        // would find no such variable.
        for (const std::string& name : names) {
            if (sourceName(name) != name) out << "   " << name << " = `" << sourceName(name) << "`" << "\n";
        }
        // Binds time to 0 so that formulas reading time are evaluated at the start of the run. The
        // assignment rules come next so the rate expressions can read them.
        out << "   time = 0" << "\n";
        writeAssignmentRules(out, model);
        out << "   c(" << "\n";
        for (size_t k = 0; k < nS; ++k) {
            const Species* species = model->getSpecies(S[k]);
            out << "         " << rQuotedName(species->getIdAttribute()) << " = "
                << speciesRateExpression(model, index, species, velkor::formulaToInfix)
                << separator(k, total, ",") << "\n";
        }
        for (size_t j = 0; j < R.size(); ++j) {
            // An algebraic rate state gets 0 because daspk does not read that component. An
            // integrated one gets its rate.
            out << "         " << rQuotedName(R[j].id) << " = " << (R[j].algebraic ? "0" : rFormula(R[j].rateMath))
                << separator(nS + j, total, ",") << "\n";
        }
        out << "   )})" << "\n";
        out << "\n";
        out << "## Solve with:" << "\n";
        out << "##   solution <- daspk(y = InitialAmounts, dy = InitialDerivatives," << "\n";
        out << "##                     times = seq(0, 10, by = 0.1)," << "\n";
        out << "##                     res = massBalances, parms = parameters)" << "\n";
        out << "\n";
        out << "## Mass-Balances (ODEs)" << "\n";
        out << "## This model carries algebraic rules, so it is a DAE: massBalances is" << "\n";
        out << "## a residual function for daspk, not a derivative function for ode." << "\n";
        // The extra derivs argument carries daspk's current derivatives; the residual function
        // returns residuals, not derivatives.
        out << "massBalances <- function(time, states, derivs, params){" << "\n";
        out << "\n";
    } else {
        out << "## Mass-Balances (ODEs)" << "\n";
        out << "massBalances <- function(time, states, params){" << "\n";
        out << "\n";
    }

    // The body of massBalances
    out << "   ## Get States Names " << "\n";
    for (size_t k = 0; k < nS; ++k) {
        // Each state is read from the states vector under the name InitialAmounts gave it, and
        // bound to the converted id that the formulas use.
        out << "   " << speciesId(k) << " = states[[\"" << sourceName(speciesId(k)) << "\"]]" << "\n";
    }
    for (const RateState& state : R) {
        out << "   " << state.id << " = states[[\"" << sourceName(state.id) << "\"]]" << "\n";
    }
    out << "\n";
    out << "   ## Get Parameter Names " << "\n";
    for (size_t i = 0; i < P.size(); ++i) {
        out << "   " << parameterId(i) << " = params[[\"" << sourceName(parameterId(i)) << "\"]]" << "\n";
    }
    const std::string outputs = rRuleOutputs(model);
    // outputs is non-empty exactly when an assignment rule exists, so the rules are written only
    // then; the same string is appended to the returned list.
    if (!outputs.empty()) {
        out << "\n";
        out << "   ## Assignment Rules" << "\n";
        writeAssignmentRules(out, model);
    }
    out << "\n";

    if (layout.formsDae) {
        // Residual form: each undetermined species takes the next algebraic rule in rule order
        out << "   ## Residuals: 0 = d<state>/dt - f() for an integrated state," << "\n";
        out << "   ##            0 = g()               for one fixed by an algebraic rule" << "\n";
        // Assumes U lists positions in S in ascending order, since it is consumed by a single
        // forward cursor. nextUndetermined advances even for a species that has a rate, so such a
        // species uses up no algebraic rule. For example, with U = {1} and one rule in A: species
        // 0, with no rate, gets the constant residual, and species 1 gets that rule.
        size_t rulesUsed = 0;
        size_t nextUndetermined = 0;
        for (size_t i = 0; i < nS; ++i) {
            const Species* species = model->getSpecies(S[i]);
            const std::string& x = species->getIdAttribute();
            const bool undetermined = nextUndetermined < U.size() && U[nextUndetermined] == i;
            if (undetermined) ++nextUndetermined;
            if (hasRateOrDilution(species)) {
                out << "   res_" << x << " = derivs[[\"" << sourceName(x) << "\"]] - ("
                    << speciesRateExpression(model, index, species, velkor::formulaToInfix) << ")" << "\n";
            } else if (rulesUsed < A.size() && undetermined) {
                out << "   res_" << x << " = " << rFormula(model->getRule(A[rulesUsed])->getMath())
                    << "  ## algebraic rule fixing " << x << "\n";
                ++rulesUsed;
            } else {
                out << "   res_" << x << " = derivs[[\"" << sourceName(x) << "\"]]  ## " << x << " is constant" << "\n";
            }
        }
        for (const RateState& state : R) {
            // For an algebraic rate state, rateMath is the expression g that the rule sets to 0,
            // so it is written as the residual directly.
            if (state.algebraic) {
                out << "   res_" << state.id << " = " << rFormula(state.rateMath) << "  ## algebraic rule fixing "
                    << state.id << "\n";
            } else {
                out << "   res_" << state.id << " = derivs[[\"" << sourceName(state.id) << "\"]] - ("
                    << rFormula(state.rateMath) << ")" << "\n";
            }
        }
        out << "\n";
        out << "   ## Make a list of Residuals" << "\n";
        out << "   Residuals <- c(" << "\n";
        // The residuals are listed in the order of InitialAmounts, species then rate states,
        // because deSolve pairs each residual with a state by position.
        for (size_t k = 0; k < nS; ++k) out << "     res_" << speciesId(k) << separator(k, total, " ,") << "\n";
        for (size_t j = 0; j < R.size(); ++j) {
            out << "     res_" << R[j].id << separator(nS + j, total, " ,") << "\n";
        }
        out << "   )" << "\n";
        // deSolve takes the first element of the returned list as the residuals and any further
        // elements as extra outputs to record, here the assignment-rule values.
        out << "   return(list(Residuals" << (outputs.empty() ? "" : ", " + outputs) << "))" << "\n";
        out << "\n";
        out << "\n";
        out << "}" << "\n";
        out << "\n";
    } else {
        // Derivative form
        out << "   ## Mass Balances" << "\n";
        // In ODE form the order of the equations does not matter. Only the order of MassBalances
        // below must follow InitialAmounts.
        for (size_t k = 0; k < nS; ++k) {
            const Species* species = model->getSpecies(S[k]);
            const std::string& x = species->getIdAttribute();
            if (hasRateOrDilution(species)) {
                out << "   d" << x << "_dt = " << speciesRateExpression(model, index, species, velkor::formulaToInfix)
                    << (dilutionCompartment(model, index, species).empty() ? "" : "  ## includes dilution by the changing volume")
                    << "\n";
            } else {
                out << "   d" << x << "_dt = 0  ## " << x << " has no rate rule and is held constant" << "\n";
            }
        }
        for (const RateState& state : R) {
            out << "   d" << state.id << "_dt = " << rFormula(state.rateMath) << "  ## " << state.kindLabel << "\n";
        }
        // Algebraic rules remaining in the ODE form are recorded as comments only, so the solver
        // does not hold them.
        for (uint32_t rule : A) {
            out << "   ## Algebraic rule, NOT enforced here: 0 = " << rFormula(model->getRule(rule)->getMath()) << "\n";
        }
        out << "\n";
        out << "   ## Make a list of Mass Balances" << "\n";
        out << "   MassBalances <- c(" << "\n";
        // These entries use the same joint positions as InitialAmounts, so each derivative matches
        // its state by position.
        for (size_t k = 0; k < nS; ++k) out << "     d" << speciesId(k) << "_dt" << separator(k, total, " ,") << "\n";
        for (size_t j = 0; j < R.size(); ++j) {
            out << "     d" << R[j].id << "_dt" << separator(nS + j, total, " ,") << "\n";
        }
        out << "   )" << "\n";
        out << "   return(list(MassBalances" << (outputs.empty() ? "" : ", " + outputs) << "))" << "\n";
        out << "\n";
        out << "}" << "\n";
        out << "\n";
    }

    // The whole script is built in memory and written in one call at the end.
    velkor::writeOutputFile(outputFile, out.str());
}
