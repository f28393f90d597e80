// The ubiquity writer: the converted model as one ubiquity system file of tagged lines
// ("<P> " parameters, "<I> " initial conditions, "<Ad> " algebraic definitions, "<IF:"
// conditional definitions, "<ODE:" equations, "<O> " outputs).
//
// ubiquity has no piecewise function: before writing, every piecewise in a rule is lifted
// into a variable velkor_pw<n> of its own, defined by "<Ad>" and "<IF:" lines, and the rule
// names that variable instead. Nor has it abs, min, max or xor, which the translator writes
// as arithmetic or logic that names each operand more than once, as it does the operands
// between the first and the last of a relation of three or more: every such operand that is
// more than a name or a number is lifted alike, into a variable velkor_op<n> defined by one
// "<Ad>" line (and so is each inner pair of a xor of three or more), so that the text grows
// with the formula and not with the nesting of these operations or the operands of a xor.
#include "export/conversion.h"
#include "export/equations.h"
#include "export/output_file.h"
#include "export/queries.h"
#include "formula/formula.h"
#include "r_warning.h"

#include <Rcpp.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

namespace {

// A subformula lifted out of a formula into a variable of its own: a piecewise, or an operand
// that the translator would write more than once (then kind names what it is an operand of).
struct Lifted {
    std::string name;
    std::unique_ptr<ASTNode> tree;
    std::string kind;  // empty for a piecewise
};

// The kinds of lifted operands whose heading names abs, min and max alone.
bool operandOfExtreme(const std::string& kind) {
    return kind == "abs" || kind == "min" || kind == "max";
}

// The variables lifted out of one formula, in the order of lifting: inner ones before the
// subformulas that hold them.
typedef std::vector<Lifted> LiftedList;

// The numbers of the lifted variables of one file, each kind counted on its own.
struct LiftCounters {
    int piecewise = 0;
    int operand = 0;
};

// Whether node is a single name or number, or one that expandMathML makes of it (the empty
// xor, sum and the like): what the translator writes as one token.
bool writtenAsOneToken(const ASTNode* node) {
    auto token = [](const ASTNode* written) { return written->isName() || written->isNumber() || written->isConstant(); };
    return token(node) || (node->getNumChildren() == 0 && velkor::withExpansion(node, token));
}

// What a lifted operand of node is named an operand of: its function, or a relation.
std::string operandKind(const ASTNode* node) {
    if (node->isRelational()) return "a relation";
    if (node->getType() == AST_LOGICAL_XOR) return "xor";
    const char* function = node->getName();
    return function != nullptr ? function : "abs";
}

// Whether node or a node below it is a piecewise, an operand that the translator would write
// more than once and that is more than a name or a number, or a xor of three or more: what
// liftSubformulas lifts. A walk without recursion, as a long sum of reaction terms is a
// formula as deep as it is long.
bool hasLiftable(const ASTNode* tree) {
    return velkor::anyNode(tree, [](const ASTNode& node) {
        if (node.getType() == AST_FUNCTION_PIECEWISE || velkor::ubiquityXorPairs(&node)) return true;
        for (unsigned int i = 0; i < node.getNumChildren(); ++i) {
            if (velkor::ubiquityRepeatsOperand(&node, i) && !writtenAsOneToken(node.getChild(i))) return true;
        }
        return false;
    });
}

// Takes operand into list as a new operand variable of the kind; returns the variable's name.
std::string liftOperand(ASTNode* operand, const std::string& kind, LiftedList& list, LiftCounters& counters) {
    std::string name = "velkor_op" + std::to_string(++counters.operand);
    list.push_back({name, std::unique_ptr<ASTNode>(operand), kind});
    return name;
}

// At node, whose children are lifted already: replaces every operand that the translator
// would write more than once and that is more than a name or a number by the name of a new
// operand variable, and node itself, when a piecewise, by the name of a new piecewise
// variable, each taken by list. A xor of three or more becomes the nested pairs that the
// translator makes of it, ((a xor b) xor c) ..., each inner pair an operand variable in
// turn. Returns node, or the node that replaces it.
ASTNode* liftAt(ASTNode* node, LiftedList& list, LiftCounters& counters) {
    for (unsigned int i = 0; i < node->getNumChildren(); ++i) {
        const ASTNode* operand = node->getChild(i);
        if (!velkor::ubiquityRepeatsOperand(node, i) || writtenAsOneToken(operand)) continue;
        const std::string name = liftOperand(operand->deepCopy(), operandKind(node), list, counters);
        node->replaceChild(i, velkor::nameNode(name.c_str()), true);
    }
    if (velkor::ubiquityXorPairs(node)) {
        ASTNode* pair = velkor::opNode(AST_LOGICAL_XOR, node->getChild(0)->deepCopy(), node->getChild(1)->deepCopy());
        for (unsigned int i = 2; i < node->getNumChildren(); ++i) {
            const std::string name = liftOperand(pair, "xor", list, counters);
            pair = velkor::opNode(AST_LOGICAL_XOR, velkor::nameNode(name.c_str()), node->getChild(i)->deepCopy());
        }
        return pair;
    }
    if (node->getType() != AST_FUNCTION_PIECEWISE) return node;
    const std::string name = "velkor_pw" + std::to_string(++counters.piecewise);
    list.push_back({name, std::unique_ptr<ASTNode>(node->deepCopy()), ""});
    return velkor::nameNode(name.c_str());
}

// liftAt at every node of the tree, children first, without recursion: a species' sum of
// terms is a formula as deep as it is long. Returns root, or the node that replaces it.
ASTNode* liftSubformulas(ASTNode* root, LiftedList& list, LiftCounters& counters) {
    // each node on the path from the root, with the number of its children visited
    std::vector<std::pair<ASTNode*, unsigned int>> path{{root, 0}};
    while (true) {
        ASTNode* node = path.back().first;
        const unsigned int visited = path.back().second;
        if (visited < node->getNumChildren()) {
            ++path.back().second;
            path.emplace_back(node->getChild(visited), 0);
            continue;
        }
        ASTNode* lifted = liftAt(node, list, counters);
        path.pop_back();
        if (path.empty()) return lifted;
        if (lifted != node) path.back().first->replaceChild(path.back().second - 1, lifted, true);
    }
}

// Lifts the subformulas of tree into list; tree may be replaced.
void liftInto(std::unique_ptr<ASTNode>& tree, LiftedList& list, LiftCounters& counters) {
    ASTNode* lifted = liftSubformulas(tree.get(), list, counters);
    if (lifted != tree.get()) tree.reset(lifted);
}

// The lines that define the lifted variables of list; empties the list.
void writeLiftedLines(std::ostream& out, LiftedList& list) {
    for (Lifted& entry : list) {
        const std::string& name = entry.name;
        const ASTNode* tree = entry.tree.get();
        if (!entry.kind.empty()) {
            out << "<Ad> " << name << " = " << velkor::formulaToUbiquity(tree) << "   # operand of " << entry.kind
                << "\n";
            continue;
        }
        const unsigned int n = tree->getNumChildren();
        out << "<Ad> " << name << " = 0.0   # piecewise, defined by the <IF> lines below" << "\n";
        // The pieces: value, condition, value, condition, ..., then the otherwise-value when n is odd.
        for (unsigned int i = 1; i < n; i += 2) {
            out << "<IF:" << name << ":COND> " << velkor::formulaToUbiquity(tree->getChild(i)) << "; "
                << velkor::formulaToUbiquity(tree->getChild(i - 1)) << "\n";
        }
        out << "<IF:" << name << ":ELSE> "
            << (n % 2 == 1 ? velkor::formulaToUbiquity(tree->getChild(n - 1)) : "(0.0/0.0)") << "\n";
    }
    list.clear();
}

// What the lists lifted: a piecewise, an operand of abs, min or max, an operand of another kind.
struct LiftedKinds {
    bool piecewise = false;
    bool extreme = false;
    bool other = false;
};

LiftedKinds liftedKinds(const std::vector<LiftedList>& lists) {
    LiftedKinds kinds;
    for (const LiftedList& list : lists) {
        for (const Lifted& entry : list) {
            (entry.kind.empty() ? kinds.piecewise : operandOfExtreme(entry.kind) ? kinds.extreme : kinds.other) = true;
        }
    }
    return kinds;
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
    // name the lifted variables, which are not the model's.
    const WriterModel gathered = prepareWriterModel(document, "ubiquity", false);
    Model* model = document->getModel();
    const ModelIndex& index = gathered.index;
    const std::map<std::string, double>& timeZero = gathered.timeZero;

    // Lift the piecewise subformulas and the operands written more than once out of the rules,
    // and gather what ubiquity cannot express in each rule and in its lifted variables, one
    // rule after another (its formula is looked at again while it is at hand).
    const unsigned int ruleCount = model->getNumRules();
    // One list per rule, and a last one for the size derivatives of the dilution terms.
    std::vector<LiftedList> lifted(ruleCount + 1);
    std::vector<std::string> unsupported;
    LiftCounters counters;
    for (unsigned int i = 0; i < ruleCount; ++i) {
        Rule* rule = model->getRule(i);
        const ASTNode* math = ruleMath(rule);
        if (math != nullptr && hasLiftable(math)) {
            std::unique_ptr<ASTNode> copy(math->deepCopy());
            liftInto(copy, lifted[i], counters);
            rule->setMath(copy.get());
            math = ruleMath(rule);
        }
        if (math != nullptr) scanUnsupported(math, unsupported);
        for (const Lifted& entry : lifted[i]) {
            if (!entry.kind.empty()) {
                scanUnsupported(entry.tree.get(), unsupported);
                continue;
            }
            for (unsigned int c = 0; c < entry.tree->getNumChildren(); ++c) {
                if (const ASTNode* child = entry.tree->getChild(c)) scanUnsupported(child, unsupported);
            }
        }
    }

    const std::vector<uint32_t>& S = gathered.layout.stateSpecies;
    // The size derivatives that the species equations take for their dilution terms (those
    // of the compartments that rate rules drive are rules), each once.
    std::set<std::string> diluting;
    for (uint32_t k : S) {
        const std::string compartment = dilutionCompartment(model, index, model->getSpecies(k));
        if (compartment.empty() || !diluting.insert(compartment).second) continue;
        auto rate = compartmentRates.find(compartment);
        if (rate != compartmentRates.end() && rate->second.get() == variableRate(model, index, compartment) &&
            hasLiftable(rate->second.get())) {
            liftInto(rate->second, lifted[ruleCount], counters);
        }
    }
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

    // Rules: the assignment rules with their lifted variables, then the lifted variables of
    // the other rules and of the dilution terms
    if (ruleCount > 0) {
        bool anyAssignment = false;
        for (unsigned int i = 0; i < ruleCount; ++i) {
            const Rule* rule = model->getRule(i);
            if (!rule->isAssignment()) continue;
            if (!anyAssignment) out << "# Assignment rules" << "\n";
            anyAssignment = true;
            writeLiftedLines(out, lifted[i]);
            out << "<Ad> " << rule->getVariable() << " = " << velkor::formulaToUbiquity(ruleMath(rule)) << "\n";
        }
        if (anyAssignment) out << "\n";
    }
    const LiftedKinds kinds = liftedKinds(lifted);
    const bool anyOperand = kinds.extreme || kinds.other;
    if (kinds.piecewise || anyOperand) {
        const char* operands = kinds.other ? "operands of abs, min, max, xor and relations" : "operands of abs, min and max";
        out << "# " << (kinds.piecewise ? "piecewise expressions" : "") << (kinds.piecewise && anyOperand ? " and " : "")
            << (anyOperand ? operands : "") << " in the mass balances" << "\n";
        for (LiftedList& list : lifted) writeLiftedLines(out, list);
        out << "\n";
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
