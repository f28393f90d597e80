// Listings of the model's rules, kinetic laws, function definitions and events on R's
// console, every formula in R syntax. Items are numbered by their position in the
// model's list; an item without math is skipped and keeps its number.
#include "access/model_handle.h"
#include "formula/formula.h"

#include <string>

namespace {

std::string formulaText(const ASTNode* math) {
    return velkor::formulaToDialect(math, velkor::Dialect::R);
}

}  // namespace

void printEventAssignmentMath(unsigned int number, const EventAssignment* assignment) {
    if (!assignment->isSetMath()) return;
    Rcpp::Rcout << "  EventAssignment " << number << ", trigger: " << assignment->getVariable()
                << " = " << formulaText(assignment->getMath()) << std::endl;
}

int getRuleMath(SEXP handle) {
    const Model& model =
        velkor::modelWith(handle, &Model::getNumRules, "No Rules present in the model.");
    for (unsigned int i = 0; i < model.getNumRules(); ++i) {
        const Rule* rule = model.getRule(i);
        if (!rule->isSetMath()) continue;
        std::string formula = formulaText(rule->getMath());
        Rcpp::Rcout << "Rule " << i << ", formula: ";
        if (!rule->getVariable().empty()) {
            Rcpp::Rcout << rule->getVariable() << " = " << formula << std::endl;
        } else {
            Rcpp::Rcout << formula << " = 0" << std::endl;
        }
    }
    return 0;
}

int getReactionMath(SEXP handle) {
    const Model& model =
        velkor::modelWith(handle, &Model::getNumReactions, "No Reactions present in the model.");
    for (unsigned int i = 0; i < model.getNumReactions(); ++i) {
        const Reaction* reaction = model.getReaction(i);
        if (!reaction->isSetKineticLaw() || !reaction->getKineticLaw()->isSetMath()) continue;
        Rcpp::Rcout << "Reaction " << i << ", formula: "
                    << formulaText(reaction->getKineticLaw()->getMath()) << std::endl;
    }
    return 0;
}

// A definition's formula is a lambda whose children are its argument names followed by
// its body.
int getFunctionDefinition(SEXP handle) {
    const Model& model = velkor::modelWith(handle, &Model::getNumFunctionDefinitions,
                                     "No Function definitions present in the model.");
    for (unsigned int i = 0; i < model.getNumFunctionDefinitions(); ++i) {
        const FunctionDefinition* definition = model.getFunctionDefinition(i);
        if (!definition->isSetMath()) continue;
        const ASTNode* lambda = definition->getMath();
        unsigned int children = lambda->getNumChildren();
        std::string body =
            children == 0 ? "No Function Body Defined)" : formulaText(lambda->getChild(children - 1));
        Rcpp::Rcout << "FunctionDefinition " << i << ", " << definition->getId() << "(";
        for (unsigned int a = 0; a + 1 < children; ++a) {
            // An argument without a name prints as nothing: a null char* would put the
            // stream into a failed state and silence every later line.
            const char* argument = lambda->getChild(a)->getName();
            Rcpp::Rcout << (a > 0 ? ", " : "") << (argument != nullptr ? argument : "");
        }
        Rcpp::Rcout << ") := " << body << std::endl;
    }
    return 0;
}

int getEventMath(SEXP handle) {
    const Model& model =
        velkor::modelWith(handle, &Model::getNumEvents, "No Events present in the model.");
    for (unsigned int i = 0; i < model.getNumEvents(); ++i) {
        const Event* event = model.getEvent(i);
        if (event->isSetDelay()) {
            Rcpp::Rcout << "Event " << i << " delay: " << formulaText(event->getDelay()->getMath())
                        << std::endl;
        }
        if (event->isSetTrigger()) {
            Rcpp::Rcout << "Event " << i
                        << " trigger: " << formulaText(event->getTrigger()->getMath()) << std::endl;
        }
        for (unsigned int j = 0; j < event->getNumEventAssignments(); ++j) {
            printEventAssignmentMath(j + 1, event->getEventAssignment(j));
        }
    }
    return 0;
}
