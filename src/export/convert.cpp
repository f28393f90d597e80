// One whole conversion: read an SBML file, reshape its model into rules that a plain
// ODE/DAE solver can run, and hand it to the writer of the requested format.
//
// The steps below run top to bottom in a fixed order; each relies on what the steps
// before it left in the model. The document is owned by a unique_ptr from the moment
// it is read, so that it is released on every path out of the conversion: after the
// writer returns, on any stop, and when an R warning turns into an error
// (options(warn = 2)) and unwinds through here as an exception.
//
// libSBML's five conversions are asked for along the direct route: the document is
// validated once (converter_validation.h) and converted without libSBML's validation
// before each conversion (model_conversions.h). A model that the validation refuses goes through libSBML's
// converters from a fresh reading of the file, so that libSBML lists its refusal.
#include <Rcpp.h>
#include <sbml/SBMLTypes.h>
#include <sbml/conversion/ConversionProperties.h>

#include "export/algebraic_rules.h"
#include "export/compartment_rates.h"
#include "export/conversion.h"
#include "export/conversion_factors.h"
#include "export/converter_validation.h"
#include "export/function_expansion.h"
#include "export/input_guards.h"
#include "export/model_elements.h"
#include "export/model_conversions.h"
#include "export/queries.h"
#include "export/reserved_names.h"
#include "export/sbml_reading.h"
#include "export/species_refs.h"
#include "export/stoichiometry_patch.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

LIBSBML_CPP_NAMESPACE_USE

std::set<std::string> rateRuleSpecies;
ReplacedReactions replacedReactions;
std::map<std::string, std::string> renameMap;
std::map<std::string, std::unique_ptr<ASTNode>> compartmentRates;

namespace {

// The formats and the writer that each one names, tried in this order.
typedef void (*Writer)(SBMLDocument*, std::string);
struct FormatWriter {
    const char* format;
    Writer writer;
};
const FormatWriter formatWriters[] = {
    {"R", writeFileR},
    {"deSolve", writeFileR},
    {"mrgsolve", writeFileMrgsolve},
    {"nlmixr2", writeFileNlmixr2},
    {"rxode2", writeFileNlmixr2},
    {"MATLAB", writeFileMatlab},
    {"matlab", writeFileMatlab},
    {"Julia", writeFileJulia},
    {"julia", writeFileJulia},
    {"ubiquity", writeFileUbiquity},
    {"Ubiquity", writeFileUbiquity},
};

// A model that the direct route cannot convert as libSBML's converters would: it is read
// again and converted through them.
struct ConvertersNeeded {};

// Asks for libSBML's conversions, each with the option just added to the properties, along
// the route chosen. Through the converters, a failure stops the conversion with the
// document's log; libSBML's log does not always say why a converter refused, so the failed
// option is named as well. Directly, the document is validated once, at the first request
// whose converter would validate it, and anything the converters would refuse is handed
// back to them.
class ConversionRequests {
public:
    ConversionRequests(SBMLDocument* document, ConversionRoute route) : document_(document), route_(route) {}

    void request(ConversionProperties& properties, const std::string& option, const std::string& description) {
        properties.addOption(option, true, description);
        if (route_ == ConversionRoute::Direct) {
            if (!validated_ && converterValidates(option, document_->getModel())) {
                if (!passesConverterValidation(document_)) throw ConvertersNeeded();
                validated_ = true;
            }
            if (!convertDirectly(document_, option, notes_)) throw ConvertersNeeded();
            return;
        }
        if (document_->convert(properties) != LIBSBML_OPERATION_SUCCESS) {
            Rcpp::Rcerr << "Unable to perform conversion due to the following:" << std::endl;
            document_->printErrors(Rcpp::Rcerr);
            Rcpp::Rcerr << "libSBML could not perform the conversion \"" << option << "\"." << std::endl;
            Rcpp::stop("Conversion failed.");
        }
    }

    // What the direct conversions pass on to the later ones (unused by the converters).
    DirectNotes& notes() { return notes_; }

private:
    SBMLDocument* document_;
    ConversionRoute route_;
    bool validated_ = false;
    DirectNotes notes_;
};

// What a conversion that stops before the writer adds to its error.
const std::string nothingWritten = "Nothing was written.";

// Reads the SBML file behind the guards that keep libSBML and the passes within bounds;
// stops when a guard refuses it, libSBML reports errors, the document holds no model or a
// formula of the model is malformed in a way that libSBML lets pass.
std::unique_ptr<SBMLDocument> readDocument(const std::string& input) {
    std::string misreadMath;
    velkor::refuseUnlessGuarded(input, nothingWritten, [&] { velkor::guardInputFile(input, &misreadMath); });
    std::unique_ptr<SBMLDocument> document = velkor::readSBMLFile(input);
    unsigned int errors = document->getNumErrors(LIBSBML_SEV_ERROR) + document->getNumErrors(LIBSBML_SEV_FATAL);
    if (errors > 0) {
        Rcpp::Rcerr << "Encountered the following SBML errors:" << std::endl;
        document->printErrors(Rcpp::Rcerr);
        velkor::stopReading(input, "libSBML reported " + std::to_string(errors) + " SBML error(s), listed above",
                            nothingWritten);
    }
    // SBML Level 3 Version 2 allows a document without a model; there is nothing to convert.
    if (document->getModel() == nullptr) {
        Rcpp::stop("Cannot convert '" + input + "': the SBML document holds no model.  " + nothingWritten);
    }
    if (!misreadMath.empty()) velkor::stopReading(input, misreadMath, nothingWritten);
    velkor::refuseUnlessGuarded(input, nothingWritten, [&] {
        velkor::guardModel(*document);
        velkor::guardSubmodels(*document, input);
    });
    return document;
}

}  // namespace

void convertReactions(SEXP inputFile, SEXP outputFile, std::string format) {
    // 1. Arguments.
    if (inputFile == nullptr) Rcpp::stop("Input file is not present.\n");
    if (outputFile == nullptr) Rcpp::stop("Output file is not present.\n");
    std::string input = Rcpp::as<std::string>(inputFile);
    if (input.empty()) Rcpp::stop("Input file path is empty.\n");
    std::string output = Rcpp::as<std::string>(outputFile);

    runConversion(input, output, format, ConversionRoute::Direct);
}

namespace {

// What step 8 asks of the model's formulas, found in one walk over them: the reactions that
// rules, initial assignments and kinetic laws name, and whether the edits around the
// expansions of function calls change any formula.
struct FormulaSurvey {
    std::unordered_set<std::string> namedReactions;
    bool editsChange = false;
};

FormulaSurvey surveyFormulas(SBMLDocument* document) {
    FormulaSurvey survey;
    const Model* model = document->getModel();
    IdSet reactionIds;
    for (unsigned int r = 0; r < model->getNumReactions(); ++r) reactionIds.insert(model->getReaction(r)->getIdAttribute());
    // Outside the model's lists (a package's elements) rules and kinetic laws may belong
    // to other models: the names are then looked for in the model's own lists.
    const bool inLists = formulasInModelLists(document);
    for (SBase* element : elementsWithMath(document)) {
        const int type = element->getTypeCode();
        const bool names = inLists && !reactionIds.empty() &&
                           (type == SBML_ASSIGNMENT_RULE || type == SBML_RATE_RULE || type == SBML_ALGEBRAIC_RULE ||
                            type == SBML_INITIAL_ASSIGNMENT || type == SBML_KINETIC_LAW);
        if (!names && survey.editsChange) continue;
        const ASTNode* formula = element->getMath();
        forEachNode(formula, [&](const ASTNode& node) {
            if (!survey.editsChange) survey.editsChange = expansionEditsChangeAt(node, &node == formula);
            if (names && node.getType() == AST_NAME && node.getName() != nullptr && reactionIds.count(node.getName()) > 0) {
                survey.namedReactions.insert(node.getName());
            }
        });
    }
    if (!inLists) survey.namedReactions = modelMathNamesAmong(model, reactionIds);
    return survey;
}

// Steps 3 to 18: the model is reshaped into rules that a plain ODE/DAE solver can run.
void reshapeModel(SBMLDocument* document, ConversionRoute route) {
    ConversionRequests requests(document, route);

    // 3. Rules and initial assignments without math.
    Model* model = document->getModel();
    for (ListOf* list : {static_cast<ListOf*>(model->getListOfRules()),
                         static_cast<ListOf*>(model->getListOfInitialAssignments())}) {
        std::vector<bool> withoutMath(list->size());
        for (unsigned int n = 0; n < list->size(); ++n) withoutMath[n] = !list->get(n)->isSetMath();
        deleteFromList(list, withoutMath);
    }

    // 4. Species driven by a rate rule, as the input spells them, and the fast reactions.
    // (a species' rule is the first rule with its identifier, as libSBML finds it)
    rateRuleSpecies.clear();
    const FirstById<const Rule> firstRules = firstById<const Rule>(model->getListOfRules(), variableOf);
    for (unsigned int n = 0; n < model->getNumSpecies(); ++n) {
        const std::string& id = model->getSpecies(n)->getIdAttribute();
        const Rule* rule = findFirst(firstRules, id);
        if (rule != nullptr && rule->getTypeCode() == SBML_RATE_RULE && rule->isSetMath()) rateRuleSpecies.insert(id);
    }
    // Fast reactions, which the replacement turns into rate rules like any other, and the
    // reactions without a kinetic law, which it drops.
    replacedReactions = ReplacedReactions();
    for (unsigned int n = 0; n < model->getNumReactions(); ++n) {
        const Reaction* reaction = model->getReaction(n);
        if (reaction->getFast()) ++replacedReactions.fast;
        if (!reaction->isSetKineticLaw() || !reaction->getKineticLaw()->isSetMath()) ++replacedReactions.withoutLaw;
    }

    // 5, 6. Species-reference identifiers that formulas name become parameters; a species
    // listed twice among a reaction's reactants (or products) is merged.
    promoteSpeciesReferenceIds(model);
    mergeStoichiometries(model);

    // 7. Compartments that reaction replacement would mistreat: zero-dimensional ones with
    // a size, and unit-size ones whose size an initial assignment sets.
    std::vector<std::pair<std::string, double>> zeroDimensional;
    std::vector<std::string> unitSizeAssigned;
    const FirstById<const InitialAssignment> assignments =
        firstById<const InitialAssignment>(model->getListOfInitialAssignments(), symbolOf);
    for (unsigned int n = 0; n < model->getNumCompartments(); ++n) {
        Compartment* compartment = model->getCompartment(n);
        const std::string& id = compartment->getIdAttribute();
        if (compartment->isSetSpatialDimensions() && compartment->getSpatialDimensionsAsDouble() == 0 &&
            compartment->isSetSize()) {
            zeroDimensional.emplace_back(id, compartment->getSpatialDimensionsAsDouble());
            compartment->setSpatialDimensions(3.0);
        }
        if (compartment->isSetSize() && compartment->getSize() == 1.0 && findFirst(assignments, id) != nullptr) {
            unitSizeAssigned.push_back(id);
            compartment->setSize(std::numeric_limits<double>::quiet_NaN());
        }
    }

    // 8. What reaction replacement would lose.
    StoichiometryPatch patch = buildStoichiometryPatch(model);
    ConversionFactorList conversionFactors = speciesConversionFactors(model);
    const FormulaSurvey survey = surveyFormulas(document);
    ReactionRateList reactionRates = reactionRateFormulas(model, survey.namedReactions);

    // libSBML 5.19.7's reaction replacement neither expands the initial assignments first
    // nor handles references whose identifier an assignment rule sets; see the header.
    FunctionExpansionEdits expansionEdits(document, survey.editsChange);
    if (model->getNumReactions() > 0) {
        std::vector<std::unique_ptr<InitialAssignment>> held = holdInitialAssignmentsFromExpansion(model);
        ConversionProperties expansion;
        expansionEdits.prepare();
        {
            BooleanConditionsForEvaluation conditions(model);
            requests.request(expansion, "expandInitialAssignments", "Expanding Initial Assignments");
        }
        expansionEdits.finish();
        returnHeldInitialAssignments(document->getModel(), held);
    }
    std::vector<StandIn> standIns = prepareReactionReplacement(document->getModel());

    // 9. Request 1: reactions become rate rules. The calls in the kinetic laws may be
    // expanded before the laws are copied when no edit of call arguments and no patched or
    // stood-in stoichiometry comes between the replacement and the expansion.
    requests.notes().lawCallsMayBeExpandedFirst = !expansionEdits.needed() && patch.empty() && standIns.empty();
    ConversionProperties properties;
    requests.request(properties, "replaceReactions", "Replace reactions with rateRules");

    // 10. The compartments get back what step 7 changed.
    model = document->getModel();
    const FirstById<Compartment> compartments = firstById<Compartment>(model->getListOfCompartments(), idOf);
    for (const auto& remembered : zeroDimensional) {
        Compartment* compartment = findFirst(compartments, remembered.first);
        if (compartment != nullptr) compartment->setSpatialDimensions(remembered.second);
    }
    for (const std::string& id : unitSizeAssigned) {
        Compartment* compartment = findFirst(compartments, id);
        if (compartment != nullptr && std::isnan(compartment->getSize())) compartment->setSize(1.0);
    }

    // 11, 12. The stoichiometries held across the replacement, conversion factors, and
    // the reactions that formulas name.
    finishReactionReplacement(model, standIns);
    restoreStoichiometryPatch(model, patch);
    applyConversionFactors(model, conversionFactors);
    addReactionRateRules(model, reactionRates);

    // 13. Request 2: local parameters become global ones.
    requests.request(properties, "promoteLocalParameters", "Promote Local Parameters to Global");

    // 14. Initial assignments that are constant NaN.
    removeNaNInitialAssignments(document->getModel());

    // 15. Request 3: initial assignments are evaluated into values. Their evaluation
    // expands function calls as request 4 does, so both run on prepared definitions; it
    // reads piecewise conditions that are numbers as SBML does only once they are made
    // boolean.
    expansionEdits.prepare();
    {
        BooleanConditionsForEvaluation conditions(document->getModel());
        requests.request(properties, "expandInitialAssignments", "Expanding Initial Assignments");
    }

    // 16. Request 4: calls of function definitions are replaced by their bodies.
    requests.request(properties, "expandFunctionDefinitions",
                      "Expand all function definitions in place");
    expansionEdits.finish();

    // 17. Algebraic rules linear in one undetermined variable.
    solveLinearAlgebraicRules(document->getModel());

    // 18. Request 5: rules sorted by dependency, with properties of its own.
    ConversionProperties sortProperties;
    requests.request(sortProperties, "sortRules", "Sort rules by dependency");
}

}  // namespace

ConversionRoute runConversion(const std::string& input, const std::string& output, const std::string& format,
                   ConversionRoute route, std::string* convertedModel) {
    // 2. Reading.
    std::unique_ptr<SBMLDocument> document = readDocument(input);

    // 3 to 18. A model that the direct route hands back is converted again from the file.
    try {
        reshapeModel(document.get(), route);
    } catch (const ConvertersNeeded&) {
        route = ConversionRoute::Converters;
        document = readDocument(input);
        reshapeModel(document.get(), route);
    }

    // 19. Identifiers that the format reserves get new names.
    renameReservedIdentifiers(document->getModel(), format);

    // 20. Time derivatives of the compartment sizes that assignment rules define.
    buildCompartmentRates(document->getModel());

    // 21. Summary.
    Rcpp::Rcout << "Conversion completed." << std::endl;
    Rcpp::Rcout << "Number of ODEs - " << document->getModel()->getNumRules() << std::endl;

    if (convertedModel != nullptr) {
        std::unique_ptr<char, void (*)(void*)> text(writeSBMLToString(document.get()), std::free);
        *convertedModel = text ? text.get() : "";
    }

    // 22. The writer that the format names.
    for (const FormatWriter& entry : formatWriters) {
        if (format == entry.format) {
            {
                velkor::ClassicLocale classic;
                entry.writer(document.get(), output);
            }
            return route;
        }
    }
    Rcpp::stop("Unknown format '" + format +
               "'. Use one of 'R'/'deSolve', 'mrgsolve', 'nlmixr2'/'rxode2', 'MATLAB', 'Julia' or 'ubiquity'.");
}
