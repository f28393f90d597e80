// getModel, echoSBML and printSBML: read an SBML file, report libSBML's log of it and
// either hand R a model handle or print a summary of the model.
#include "access/model_handle.h"
#include "export/input_guards.h"
#include "export/sbml_reading.h"
#include "r_warning.h"

#include <iomanip>
#include <memory>
#include <string>

namespace {

// What getModel adds to an error that stops it.
const std::string modelNotLoaded = "The model was not loaded.";

// Reads the file that the R argument names; the argument must be one string. A file
// that the guards refuse stops with an R error that says why and what `consequence`
// followed; so does, for a handle (`forQueries`), a model whose formulas the queries
// could not list safely or would list as other formulas. A formula that libSBML reads as
// another one goes to `misreadMath` (see guardInputFile).
std::unique_ptr<SBMLDocument> readFile(SEXP file, std::string& path, const std::string& consequence = "",
                                       bool forQueries = false, std::string* misreadMath = nullptr) {
    path = Rcpp::as<std::string>(file);
    velkor::refuseUnlessGuarded(path, consequence, [&] { velkor::guardInputFile(path, misreadMath); });
    std::unique_ptr<SBMLDocument> document = velkor::readSBMLFile(path);
    if (forQueries) {
        velkor::refuseUnlessGuarded(path, consequence, [&] { velkor::guardModelMath(*document); });
    }
    return document;
}

// The heading that every report starts with: the file and one count of its log.
void printHeading(const std::string& path, unsigned int errors) {
    Rcpp::Rcout << std::endl
                << "  filename: " << path << std::endl
                << "  error(s): " << errors << std::endl;
}

void printFileLine(const std::string& path, const SBMLDocument& document) {
    Rcpp::Rcout << std::endl
                << "File: " << path << " (Level " << document.getLevel() << ", version "
                << document.getVersion() << ")" << std::endl;
}

// One line of the model summary: the label right-aligned in 19 characters, then ": ".
template <class Value>
void printSummaryLine(const char* label, const Value& value) {
    Rcpp::Rcout << std::setw(19) << label << ": " << value << std::endl;
}

void printSummary(const SBMLDocument& document, const Model& model) {
    printSummaryLine(document.getLevel() == 1 ? "name" : "id",
                     model.isSetId() ? model.getId() : std::string("(empty)"));
    if (model.isSetSBOTerm()) printSummaryLine("model sboTerm", model.getSBOTerm());
    printSummaryLine("functionDefinitions", model.getNumFunctionDefinitions());
    printSummaryLine("unitDefinitions", model.getNumUnitDefinitions());
    printSummaryLine("compartmentTypes", model.getNumCompartmentTypes());
    printSummaryLine("specieTypes", model.getNumSpeciesTypes());
    printSummaryLine("compartments", model.getNumCompartments());
    printSummaryLine("species", model.getNumSpecies());
    printSummaryLine("parameters", model.getNumParameters());
    printSummaryLine("initialAssignments", model.getNumInitialAssignments());
    printSummaryLine("rules", model.getNumRules());
    printSummaryLine("constraints", model.getNumConstraints());
    printSummaryLine("reactions", model.getNumReactions());
    printSummaryLine("events", model.getNumEvents());
    Rcpp::Rcout << std::endl;
}

}  // namespace

SEXP getModel(SEXP file) {
    std::string path;
    std::string misreadMath;
    std::unique_ptr<SBMLDocument> document = readFile(file, path, modelNotLoaded, true, &misreadMath);
    unsigned int errors = document->getNumErrors(LIBSBML_SEV_ERROR) +
                          document->getNumErrors(LIBSBML_SEV_FATAL);
    unsigned int total = document->getNumErrors();
    unsigned int warnings = errors < total ? total - errors : 0;

    printHeading(path, errors);
    if (warnings > 0) Rcpp::Rcout << "  warning(s): " << warnings << std::endl;
    Rcpp::Rcout << std::endl;

    if (errors > 0) {
        Rcpp::Rcerr << "Encountered the following SBML errors:" << std::endl;
        document->printErrors(Rcpp::Rcerr);
        velkor::stopReading(path, "libSBML reported " + std::to_string(errors) + " SBML error(s), listed above",
                            modelNotLoaded);
    }
    if (warnings > 0) {
        Rcpp::Rcerr << "libSBML reported the following non-fatal diagnostics:" << std::endl;
        document->printErrors(Rcpp::Rcerr);
    }
    if (!misreadMath.empty()) velkor::stopReading(path, misreadMath, modelNotLoaded);
    if (warnings > 0) {
        // Under options(warn = 2) this throws, and the document is released on the way out.
        velkor::raiseWarning("'" + path + "' was read with " + std::to_string(warnings) +
                             " SBML warning(s), listed above.  The model was loaded anyway; "
                             "convertReactions() would accept it too.");
    }
    printFileLine(path, *document);
    return velkor::makeModelHandle(std::move(document));
}

int echoSBML(SEXP file) {
    std::string path;
    std::unique_ptr<SBMLDocument> document = readFile(file, path);
    unsigned int total = document->getNumErrors();
    printHeading(path, total);
    Rcpp::Rcout << std::endl;
    if (total > 0) document->printErrors(Rcpp::Rcerr);
    return static_cast<int>(total);
}

int printSBML(SEXP file) {
    std::string path;
    std::unique_ptr<SBMLDocument> document = readFile(file, path);
    unsigned int total = document->getNumErrors();
    printHeading(path, total);
    Rcpp::Rcout << std::endl;
    if (total > 0) {
        Rcpp::Rcerr << "Encountered the following SBML errors:" << std::endl;
        document->printErrors(Rcpp::Rcerr);
        return 1;
    }
    printFileLine(path, *document);
    const Model* model = document->getModel();
    if (model == nullptr) {
        Rcpp::Rcout << "No model present." << std::endl;
        return 1;
    }
    printSummary(*document, *model);
    return 0;
}
