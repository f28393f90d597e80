// The ubiquity writer: the converted model as one ubiquity system file of tagged lines
// ("<P> " parameters, "<I> " initial conditions, "<Ad> " algebraic definitions, "<IF:"
// conditional definitions, "<ODE:" equations, "<O> " outputs).
//
// ubiquity has no piecewise function: before writing, every piecewise in a rule is lifted
// into a variable velkor_pw<n> of its own, defined by "<Ad>" and "<IF:" lines, and the rule
// names that variable instead.
#include "export/conversion.h"
#include "export/equations.h"
#include "export/output_file.h"
#include "export/queries.h"
#include "formula/formula.h"
#include "r_warning.h"

#include <Rcpp.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// The piecewise variables lifted out of one rule, in the order of lifting: inner ones
// before the piecewise that holds them.
typedef std::vector<std::pair<std::string, std::unique_ptr<ASTNode>>> PiecewiseList;

// Replaces every piecewise below and at node, children first, by the name of a new
// piecewise variable that list takes. Returns node, or the name node that replaces it.
ASTNode* liftPiecewise(ASTNode* node, PiecewiseList& list, int& counter) {
    for (unsigned int i = 0; i < node->getNumChildren(); ++i) {
        ASTNode* child = node->getChild(i);
        ASTNode* lifted = liftPiecewise(child, list, counter);
        if (lifted != child) node->replaceChild(i, lifted, true);
    }
    if (node->getType() != AST_FUNCTION_PIECEWISE) return node;
    const std::string name = "velkor_pw" + std::to_string(++counter);
    list.emplace_back(name, std::unique_ptr<ASTNode>(node->deepCopy()));
    return velkor::nameNode(name.c_str());
}

// The lines that define the piecewise variables of list; empties the list.
void writePiecewiseLines(std::ostream& out, PiecewiseList& list) {
    for (auto& entry : list) {
        const std::string& name = entry.first;
        const ASTNode* tree = entry.second.get();
        const unsigned int n = tree->getNumChildren();
        out << "<Ad> " << name << " = 0.0   # piecewise, defined by the <IF> lines below" << "\n";
        // The pieces: value, condition, value, condition, ..., then the otherwise-value when n is odd.
        for (unsigned int i = 1; i < n; i += 2) {
            out << "<IF:" << name << ":COND> " << velkor::formulaToUbiquity(tree->getChild(i)) << "; "
                << velkor::formulaToUbiquity(tree->getChild(i - 1)) << "\n";
        }
        out << "<IF:" << name << ":ELSE> "
            << (n % 2 == 1 ? velkor::formulaToUbiquity(tree->getChild(n - 1)) : "(0.0/0.0)") << "\n";
        entry.second.reset();
    }
    list.clear();
}

// Adds to names what ubiquity has no equivalent for in tree, as it will be written.
void scanUnsupported(const ASTNode* tree, std::vector<std::string>& names) {
    velkor::withExpansion(tree, [&names](const ASTNode* expanded) { velkor::ubiquityUnsupportedNode(expanded, names); });
}

const ASTNode* ruleMath(const Rule* rule) {
    return rule->isSetMath() ? rule->getMath() : nullptr;
}

// A "<P>" line: a fixed value without bounds, in the element's own units or else 1.
void writeParameterLine(std::ostream& out, const std::string& id, double value, bool hasUnits,
                        const std::string& units) {
    out << "<P> " << id << " ";
    writeNumber(out, value, rSpellings) << " -inf inf " << (hasUnits ? units : "1") << " yes System" << "\n";
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

void writeFileUbiquity(SBMLDocument* document, std::string outputFile) {
    // Gathered before the lift: the t = 0 values could not be evaluated from rules that
    // name the piecewise variables, which are not the model's.
    const WriterModel gathered = prepareWriterModel(document, "ubiquity", false);
    Model* model = document->getModel();
    const ModelIndex& index = gathered.index;
    const std::map<std::string, double>& timeZero = gathered.timeZero;

    // Lift the piecewise subformulas out of the rules, and gather what ubiquity cannot
    // express in each rule and in its lifted piecewise variables, one rule after another
    // (its formula is looked at again while it is at hand).
    const unsigned int ruleCount = model->getNumRules();
    std::vector<PiecewiseList> piecewise(ruleCount);
    std::vector<std::string> unsupported;
    int counter = 0;
    for (unsigned int i = 0; i < ruleCount; ++i) {
        Rule* rule = model->getRule(i);
        const ASTNode* math = ruleMath(rule);
        if (math != nullptr && velkor::hasPiecewise(math)) {
            std::unique_ptr<ASTNode> copy(math->deepCopy());
            ASTNode* lifted = liftPiecewise(copy.get(), piecewise[i], counter);
            std::unique_ptr<ASTNode> result(lifted);
            if (lifted == copy.get()) copy.release();
            rule->setMath(result.get());
            math = ruleMath(rule);
        }
        if (math != nullptr) scanUnsupported(math, unsupported);
        for (const auto& entry : piecewise[i]) {
            for (unsigned int c = 0; c < entry.second->getNumChildren(); ++c) {
                if (const ASTNode* child = entry.second->getChild(c)) scanUnsupported(child, unsupported);
            }
        }
    }

    const std::vector<uint32_t>& S = gathered.layout.stateSpecies;
    const std::vector<RateState> R = collectRateStates(model, index);

    std::sort(unsupported.begin(), unsupported.end());
    unsupported.erase(std::unique(unsupported.begin(), unsupported.end()), unsupported.end());
    const std::string L = joined(unsupported);

    const std::vector<uint32_t> P = freeParameterIndices(model, index);

    std::ostringstream out;
    out.precision(15);

    // Header
    out << "# Automatically generated ubiquity system file by velkor" << "\n";
    out << "#" << "\n";
    out << "# Build with:  cfg <- build_system(system_file = \"<this file>\")" << "\n";
    out << "#" << "\n";
    if (!unsupported.empty()) {
        out << "# WARNING: this model uses constructs with no ubiquity equivalent," << "\n";
        out << "#          left below as plain calls: " << L << "\n";
        out << "#          The file will not build until they are replaced by hand." << "\n";
        out << "#" << "\n";
        velkor::raiseWarning("ubiquity has no equivalent for: " + L +
                             ". They were written out unchanged and the system file will not build until "
                             "they are replaced.");
    }
    out << "# Model Summary" << "\n";
    out << "#        compartments: " << model->getNumCompartments() << "\n";
    out << "#             species: " << model->getNumSpecies() << "\n";
    out << "#          parameters: " << model->getNumParameters() << "\n";
    out << "#               rules: " << ruleCount << "\n";
    out << "#              events: " << model->getNumEvents() << "\n";
    out << "\n";

    // Compartments, parameters, initial conditions
    out << "# Compartment volumes" << "\n";
    const std::vector<uint32_t> fixedCompartments = fixedCompartmentIndices(model, index);
    for (uint32_t i : fixedCompartments) {
        const Compartment* compartment = model->getCompartment(i);
        const std::string& id = compartment->getId();
        writeParameterLine(out, id, compartmentSize(compartment), compartment->isSetUnits(), compartment->getUnits());
    }
    out << "\n";
    out << "# Parameters" << "\n";
    for (uint32_t i : P) {
        const Parameter* parameter = model->getParameter(i);
        writeParameterLine(out, parameter->getIdAttribute(), parameter->getValue(), parameter->isSetUnits(),
                           parameter->getUnits());
    }
    // ubiquity cannot simulate a system without parameters.
    if (fixedCompartments.empty() && P.empty()) {
        out << "# placeholder parameter, not in the SBML model: ubiquity needs at least one" << "\n";
        writeParameterLine(out, "velkor_placeholder_parameter", 0.0, false, "");
    }
    out << "\n";
    out << "# Initial conditions" << "\n";
    for (uint32_t k : S) {
        const Species* species = model->getSpecies(k);
        out << "<I> " << species->getIdAttribute() << " = ";
        writeNumber(out, speciesInitialValue(model, index, timeZero, species), ubiquitySpellings) << "\n";
    }
    for (const RateState& state : R) {
        out << "<I> " << state.id << " = ";
        writeNumber(out, state.initialValue, ubiquitySpellings) << "   # " << state.kindLabel << ", integrated"
                                                                 << "\n";
    }
    out << "\n";

    // Rules: the assignment rules with their piecewise variables, then the piecewise
    // variables of the other rules
    if (ruleCount > 0) {
        bool anyAssignment = false;
        for (unsigned int i = 0; i < ruleCount; ++i) {
            const Rule* rule = model->getRule(i);
            if (!rule->isAssignment()) continue;
            if (!anyAssignment) out << "# Assignment rules" << "\n";
            anyAssignment = true;
            writePiecewiseLines(out, piecewise[i]);
            out << "<Ad> " << rule->getVariable() << " = " << velkor::formulaToUbiquity(ruleMath(rule)) << "\n";
        }
        if (anyAssignment) out << "\n";
        bool anyPiecewise = false;
        for (PiecewiseList& list : piecewise) {
            if (list.empty()) continue;
            if (!anyPiecewise) out << "# piecewise expressions in the mass balances" << "\n";
            anyPiecewise = true;
            writePiecewiseLines(out, list);
        }
        if (anyPiecewise) out << "\n";
    }

    // Mass balances
    out << "# Mass balances" << "\n";
    for (uint32_t k : S) {
        const Species* species = model->getSpecies(k);
        const std::string& id = species->getIdAttribute();
        const std::string dilution = dilutionCompartment(model, index, species);
        if (rateRuleIndex(index, id) >= 0 || !dilution.empty()) {
            out << "<ODE:" << id << "> " << speciesRateExpression(model, index, species, velkor::formulaToUbiquity)
                << (dilution.empty() ? "" : "   # includes dilution by the changing volume") << "\n";
        } else {
            out << "<ODE:" << id << "> 0   # no rate rule, held constant" << "\n";
        }
    }
    for (const RateState& state : R) {
        out << "<ODE:" << state.id << "> " << velkor::formulaToUbiquity(state.rateMath) << "   # "
            << state.kindLabel << "\n";
    }
    const std::vector<uint32_t>& A = gathered.layout.algebraicRules;
    for (uint32_t rule : A) {
        out << "# Algebraic rule, NOT enforced here: 0 = " << velkor::formulaToUbiquity(ruleMath(model->getRule(rule)))
            << "\n";
    }
    if (!A.empty()) warnAlgebraicRules("ubiquity", static_cast<unsigned int>(A.size()), true);
    out << "\n";

    // Outputs
    out << "# Outputs" << "\n";
    for (uint32_t k : S) {
        const std::string& id = model->getSpecies(k)->getIdAttribute();
        out << "<O> " << id << "_out = " << id << "\n";
    }
    for (const RateState& state : R) out << "<O> " << state.id << "_out = " << state.id << "\n";
    for (const std::string& variable : assignmentRuleVariables(model)) {
        out << "<O> " << variable << "_out = " << variable << "\n";
    }

    velkor::writeOutputFile(outputFile, out.str());
}
