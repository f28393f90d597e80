// The nlmixr2/rxode2 writer: the converted model as an R script that defines one model
// function, with an ini block of parameter values and a model block of initial
// conditions, assignment rules and "d/dt(...)" equations. rxode2 has no DAE form, so
// algebraic rules are written as comments only.
#include "export/algebraic_rules.h"
#include "export/conversion.h"
#include "export/equations.h"
#include "export/model_elements.h"
#include "export/output_file.h"
#include "export/queries.h"
#include "formula/formula.h"

#include <Rcpp.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_set>
#include <vector>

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

// rxode2's parser recurses once per term of a sum: at its default C stack it reads a sum of
// some 125 terms and stops at one of 150 ("C stack usage ... too close to the limit"). A
// longer sum at the top of a formula is written in parts of at most this many terms.
const size_t maxSumTerms = 100;

// The terms of the sum at the top of tree, in order: the operands of its additions down the
// first operands ((a + b) + c, as libSBML sums a species' terms, gives a, b, c); none when
// tree is no addition.
static std::vector<const ASTNode*> sumTerms(const ASTNode* tree) {
    std::vector<const ASTNode*> chain;
    for (const ASTNode* node = tree; node != nullptr && node->getType() == AST_PLUS && node->getNumChildren() > 0;
         node = node->getChild(0)) {
        chain.push_back(node);
    }
    if (chain.empty()) return {};
    std::vector<const ASTNode*> terms{chain.back()->getChild(0)};
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        for (unsigned int i = 1; i < (*link)->getNumChildren(); ++i) terms.push_back((*link)->getChild(i));
    }
    return terms;
}

// Partial sums of the long sums of a model's rules: each is named velkor_<variable>_sum<k>,
// with underscores appended while an element of the model or an earlier partial sum has
// that name.
class PartialSums {
public:
    explicit PartialSums(Model* model) : model_(model) {}

    // The lines that define the partial sums of rule's formula when the sum at its top has
    // more than maxSumTerms terms, "" otherwise. Each partial sum is the one before (the
    // first one aside) plus the next terms; the rule keeps the last partial sum plus the
    // terms after it. The terms are added in the order of the whole sum, so the value is the
    // same.
    std::string split(Rule* rule) {
        const std::vector<const ASTNode*> terms = sumTerms(rule->isSetMath() ? rule->getMath() : nullptr);
        if (terms.size() <= maxSumTerms) return "";
        if (!taken_) taken_.reset(new std::unordered_set<std::string>(takenIds(model_)));
        std::string lines;
        std::string previous;
        size_t next = 0;
        int count = 0;
        // A sum of the partial sum before, if any, and the terms from next on, up to last.
        auto sum = [&](size_t last) {
            std::unique_ptr<ASTNode> tree(new ASTNode(AST_PLUS));
            if (!previous.empty()) tree->addChild(velkor::nameNode(previous.c_str()));
            for (; next < last; ++next) tree->addChild(terms[next]->deepCopy());
            return tree;
        };
        while (terms.size() - next + (previous.empty() ? 0 : 1) > maxSumTerms) {
            const size_t last = next + maxSumTerms - (previous.empty() ? 0 : 1);
            const std::string name =
                unusedId(*taken_, "velkor_" + rule->getVariable() + "_sum" + std::to_string(++count));
            taken_->insert(name);
            lines += "    " + name + " <- " + rFormula(sum(last).get()) + "\n";
            previous = name;
        }
        rule->setMath(sum(terms.size()).get());
        return lines;
    }

private:
    Model* model_;
    std::unique_ptr<std::unordered_set<std::string>> taken_;
};

void writeFileNlmixr2(SBMLDocument* document, std::string outputFile) {
    const WriterModel gathered = prepareWriterModel(document, "rxode2", false);
    const Model* model = gathered.model;
    const ModelIndex& index = gathered.index;
    const std::vector<uint32_t>& S = gathered.layout.stateSpecies;

    std::ostringstream out;
    out.precision(15);

    out << "## Automatically generated nlmixr2/rxode model file by velkor\n";
    out << "\n";
    out << "model <- function() {\n";

    // Parameter values. rxode2 refuses a parameter in ini that no equation reads, and a
    // value there that is not finite: such parameters are set at the top of the model block.
    const std::vector<RateState> unsplit = collectRateStates(model, index);
    const std::set<std::string> read = namesInEquations(model, index, S, unsplit);

    // The partial sums of the formulas that the model block writes: those of each assignment
    // rule, by rule, and those of the rate rules, all written before the first rate (a
    // species' dilution term reads its compartment's rate). The rules then hold what is left
    // of their sums, and the other states are gathered again with those formulas.
    PartialSums parts(document->getModel());
    std::vector<std::string> assignmentPartialSums(model->getNumRules());
    for (unsigned int i = 0; i < model->getNumRules(); ++i) {
        if (model->getRule(i)->isAssignment()) assignmentPartialSums[i] = parts.split(document->getModel()->getRule(i));
    }
    std::string ratePartialSums;
    auto splitRate = [&](const std::string& id) {
        const int32_t rule = rateRuleIndex(index, id);
        if (rule >= 0) ratePartialSums += parts.split(document->getModel()->getRule(rule));
    };
    for (uint32_t s : S) splitRate(model->getSpecies(s)->getIdAttribute());
    for (const RateState& state : unsplit) splitRate(state.id);
    const std::vector<RateState> R = collectRateStates(model, index);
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
        if (rule->isAssignment()) {
            out << assignmentPartialSums[i] << "    " << rule->getVariable() << " <- " << rFormula(rule->getMath()) << "\n";
        }
    }

    // Differential equations
    out << ratePartialSums;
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
