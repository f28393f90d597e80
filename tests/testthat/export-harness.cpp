// Test harness: reaches the renaming step and the compartment size derivatives directly,
// on models and formulas given as text. Compiled by the tests with Rcpp::sourceCpp against
// the package's source tree.
#include <Rcpp.h>

#include <sstream>

#include "export/algebraic_rules.cpp"
#include "export/compartment_rates.cpp"
#include "export/queries.cpp"
#include "export/reserved_names.cpp"

// The conversion's tables, which convert.cpp defines in the package.
std::map<std::string, std::string> renameMap;
std::map<std::string, std::unique_ptr<ASTNode>> compartmentRates;

namespace {

std::unique_ptr<SBMLDocument> readModel(const std::string& sbml) {
    std::unique_ptr<SBMLDocument> document(readSBMLFromString(sbml.c_str()));
    if (document->getNumErrors(LIBSBML_SEV_ERROR) + document->getNumErrors(LIBSBML_SEV_FATAL) > 0 ||
        document->getModel() == nullptr) {
        std::ostringstream log;
        document->printErrors(log);
        Rcpp::stop("the test model does not read:\n" + log.str());
    }
    return document;
}

// A formula in R's syntax, as the generated R files write it.
std::string formulaText(const ASTNode* tree) {
    return tree == nullptr ? "" : velkor::formulaToInfix(tree);
}

// A formula as libSBML writes it, with every name as the model holds it.
std::string plainText(const ASTNode* tree) {
    if (tree == nullptr) return "";
    std::unique_ptr<char, void (*)(void*)> text(SBML_formulaToL3String(tree), std::free);
    return text.get();
}

}  // namespace

// Renames for the format; returns the identifiers of all elements afterwards (element name,
// a blank, the identifier), the model's math (rules, event triggers and assignments), the
// compartment of each species ("S in C") and renameMap.
// [[Rcpp::export]]
Rcpp::List renameInModel(std::string sbml, std::string format) {
    std::unique_ptr<SBMLDocument> document = readModel(sbml);
    Model* model = document->getModel();
    renameReservedIdentifiers(model, format);

    std::vector<std::string> ids;
    std::unique_ptr<List> elements(model->getAllElements());
    for (unsigned int n = 0; n < elements->getSize(); ++n) {
        SBase* element = static_cast<SBase*>(elements->get(n));
        if (element->isSetIdAttribute()) ids.push_back(element->getElementName() + " " + element->getIdAttribute());
    }
    std::vector<std::string> math;
    for (unsigned int n = 0; n < model->getNumRules(); ++n) {
        const Rule* rule = model->getRule(n);
        math.push_back(rule->getVariable() + " = " + plainText(rule->getMath()));
    }
    for (unsigned int n = 0; n < model->getNumEvents(); ++n) {
        const Event* event = model->getEvent(n);
        math.push_back("when " + plainText(event->getTrigger()->getMath()));
        for (unsigned int k = 0; k < event->getNumEventAssignments(); ++k) {
            const EventAssignment* assignment = event->getEventAssignment(k);
            math.push_back(assignment->getVariable() + " = " + plainText(assignment->getMath()));
        }
    }
    // what elements refer to by attribute: each species' compartment
    std::vector<std::string> references;
    for (unsigned int n = 0; n < model->getNumSpecies(); ++n) {
        const Species* species = model->getSpecies(n);
        references.push_back(species->getIdAttribute() + " in " + species->getCompartment());
    }
    Rcpp::CharacterVector renames(renameMap.size());
    Rcpp::CharacterVector newIds(renameMap.size());
    int k = 0;
    for (const auto& entry : renameMap) {
        newIds[k] = entry.first;
        renames[k++] = entry.second;
    }
    renames.attr("names") = newIds;
    return Rcpp::List::create(Rcpp::Named("ids") = ids, Rcpp::Named("math") = math,
                              Rcpp::Named("references") = references, Rcpp::Named("renameMap") = renames);
}

// The derivative of an infix formula by a variable ("time" for the csymbol time) in R's
// syntax: "0" for zero, NA when it cannot be formed.
// [[Rcpp::export]]
Rcpp::CharacterVector derivativeText(std::string formula, std::string variable) {
    std::unique_ptr<ASTNode> tree(SBML_parseL3Formula(formula.c_str()));
    if (!tree) Rcpp::stop("the test formula does not parse");
    bool ok = true;
    std::unique_ptr<ASTNode> derivative = differentiate(tree.get(), variable == "time" ? timeKey : variable, ok);
    if (!ok) return Rcpp::CharacterVector::create(NA_STRING);
    return Rcpp::CharacterVector::create(derivative ? formulaText(derivative.get()) : "0");
}

// Builds compartmentRates for the model; returns one element per entry, named by the
// compartment: the derivative in R's syntax, or NA for an entry without a tree.
// [[Rcpp::export]]
Rcpp::CharacterVector compartmentRateTexts(std::string sbml) {
    std::unique_ptr<SBMLDocument> document = readModel(sbml);
    buildCompartmentRates(document->getModel());
    Rcpp::CharacterVector texts(compartmentRates.size());
    Rcpp::CharacterVector names(compartmentRates.size());
    int k = 0;
    for (const auto& entry : compartmentRates) {
        names[k] = entry.first;
        if (entry.second) texts[k] = formulaText(entry.second.get());
        else texts[k] = NA_STRING;
        ++k;
    }
    texts.attr("names") = names;
    return texts;
}
