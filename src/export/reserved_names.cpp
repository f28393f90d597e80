#include "export/reserved_names.h"

#include "export/conversion.h"
#include "export/model_elements.h"

#include <Rcpp.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Words of the R language.
const char* const rWords[] = {
    "if", "else", "repeat", "while", "function", "for", "in", "next", "break", "TRUE", "FALSE",
    "NULL", "Inf", "NaN", "NA", "NA_integer_", "NA_real_", "NA_character_", "NA_complex_",
    nullptr};

// Names that the generated deSolve script uses itself.
const char* const deSolveWords[] = {
    "time", "states", "derivs", "params", "parameters", "InitialAmounts", "InitialDerivatives",
    "massBalances", "MassBalances", "Residuals",
    nullptr};

// Names that rxode2 model code reserves.
const char* const rxode2Words[] = {
    "time", "t", "Time", "TIME", "pi", "M_PI", "tlast", "tad", "podo", "amt", "cmt", "evid",
    "rate", "dur", "ID", "CMT", "AMT", "EVID",
    nullptr};

// Keywords of C++, constants of C's math header, and the names that mrgsolve model code
// reserves or that the generated mrgsolve file uses.
const char* const cppWords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
    "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
    "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
    "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
    "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
    "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
    "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    "INFINITY", "NAN", "HUGE_VAL", "M_PI", "M_E",
    "ID", "amt", "cmt", "ii", "ss", "evid", "addl", "rate", "time", "SOLVERTIME", "table", "ETA",
    "EPS", "AMT", "CMT", "TIME", "EVID", "simeps", "self", "simeta", "NEWIND", "DONE",
    "CFONSTOP", "DXDTZERO", "INITSOLV", "_F", "_R", "_ALAG", "SETINIT", "report", "_VARS_",
    "VARS", "SS_ADVANCE", "END_OF_INFUSION", "CHECK_MODELED_INFUSIONS", "FINAL_ROW",
    "FINAL_IROW", "II", "SS", "ADDL", "RATE", "THETA", "capture", "until", "now",
    nullptr};

// Words of MATLAB and the names that the generated MATLAB function uses.
const char* const matlabWords[] = {
    "break", "case", "catch", "classdef", "continue", "else", "elseif", "end", "for", "function",
    "global", "if", "otherwise", "parfor", "persistent", "return", "spmd", "switch", "try",
    "while", "Inf", "inf", "NaN", "nan", "pi", "true", "false", "t", "y", "tspan", "y0", "M",
    "opts", "time", "states", "dydt", "nargin", "massBalances", "observables", "ode15s",
    "odeset", "zeros", "eye", "numel",
    nullptr};

// Words of Julia and the names that the generated Julia script uses.
const char* const juliaWords[] = {
    "baremodule", "begin", "break", "catch", "const", "continue", "do", "else", "elseif", "end",
    "export", "false", "finally", "for", "function", "global", "if", "import", "let", "local",
    "macro", "module", "quote", "return", "struct", "true", "try", "using", "while", "abstract",
    "mutable", "primitive", "type", "where", "in", "isa", "outer", "Inf", "NaN", "Inf64",
    "NaN64", "Inf32", "NaN32", "pi", "missing", "nothing", "ifelse", "t", "u", "du", "p", "time",
    "u0", "tspan", "M", "prob", "sol", "massbalances", "observables", "ODEFunction",
    "ODEProblem",
    nullptr};

// Math functions that a model identifier would shadow in the compiled targets.
const char* const mathFunctionWords[] = {
    "pow", "exp", "log", "log10", "sqrt", "abs", "fabs", "floor", "ceil", "sin", "cos", "tan",
    "asin", "acos", "atan", "sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "factorial",
    "max", "min",
    nullptr};

// Names that ubiquity's generated C code declares or uses itself: its template's
// parameter arrays and functions, the arguments of its derivative function (the states are
// declared in the same scope), and object-like macros of R.h and the headers that it
// includes, which ubiquity's "#define" of every parameter, or a state's declaration, would
// collide with.
const char* const ubiquityWords[] = {
    "parms", "forc", "initparams", "odeparms", "initforcs", "odeforcs", "N", "derivs", "neq", "t", "y",
    "ydot", "yout", "ip", "error", "warning",
    "PI", "NULL", "EOF", "stdin", "stdout", "stderr", "linux", "unix", "NA_REAL", "NA_INTEGER",
    "NA_LOGICAL", "DOUBLE_DIGITS", "DOUBLE_EPS", "DOUBLE_XMAX", "DOUBLE_XMIN", "M_1_PI", "M_2_PI",
    "M_2_SQRTPI", "M_LN10", "M_LN2", "M_LOG10E", "M_LOG2E", "M_PI_2", "M_PI_4", "M_SQRT1_2", "M_SQRT2",
    nullptr};

// Which SBML identifiers made with underscores a target cannot take as names. SBML lets an
// identifier begin with "_" (libSBML's promotion of local parameters makes names such as
// _J0_k1); R, rxode2, MATLAB and the parameter lists of mrgsolve and ubiquity want a letter
// first, while Julia refuses only names made of underscores alone, which it reserves for
// values that are assigned and never read.
enum class UnderscoreNames { Accepted, NoLeadingUnderscore, NotOnlyUnderscores };

// Which tables each format reserves, how it takes underscores, and the beginning of the
// names that the target keeps for itself (ubiquity's SIMINT_...), if any; the first format
// that matches exactly decides.
struct FormatWords {
    const char* format;
    const char* const* tables[4];
    UnderscoreNames underscores;
    const char* reservedPrefix;
};

const FormatWords formatWords[] = {
    {"R", {rWords, deSolveWords}, UnderscoreNames::NoLeadingUnderscore, nullptr},
    {"deSolve", {rWords, deSolveWords}, UnderscoreNames::NoLeadingUnderscore, nullptr},
    {"nlmixr2", {rWords, rxode2Words}, UnderscoreNames::NoLeadingUnderscore, nullptr},
    {"rxode2", {rWords, rxode2Words}, UnderscoreNames::NoLeadingUnderscore, nullptr},
    {"mrgsolve", {rWords, cppWords, mathFunctionWords}, UnderscoreNames::NoLeadingUnderscore, nullptr},
    {"MATLAB", {matlabWords, mathFunctionWords}, UnderscoreNames::NoLeadingUnderscore, nullptr},
    {"matlab", {matlabWords, mathFunctionWords}, UnderscoreNames::NoLeadingUnderscore, nullptr},
    {"Julia", {juliaWords, mathFunctionWords}, UnderscoreNames::NotOnlyUnderscores, nullptr},
    {"julia", {juliaWords, mathFunctionWords}, UnderscoreNames::NotOnlyUnderscores, nullptr},
    {"ubiquity", {rWords, cppWords, mathFunctionWords, ubiquityWords}, UnderscoreNames::NoLeadingUnderscore,
     "SIMINT_"},
    {"Ubiquity", {rWords, cppWords, mathFunctionWords, ubiquityWords}, UnderscoreNames::NoLeadingUnderscore,
     "SIMINT_"},
};

const FormatWords* formatEntry(const std::string& format) {
    for (const FormatWords& entry : formatWords) {
        if (format == entry.format) return &entry;
    }
    return nullptr;
}

// Whether the target refuses id for its form rather than as a word: for the way it is made
// of underscores, or for beginning as the target's own names do.
bool refusedForForm(const std::string& id, const FormatWords& entry) {
    if (entry.reservedPrefix != nullptr && id.compare(0, std::string(entry.reservedPrefix).size(),
                                                      entry.reservedPrefix) == 0) {
        return true;
    }
    switch (entry.underscores) {
    case UnderscoreNames::NoLeadingUnderscore:
        return !id.empty() && id[0] == '_';
    case UnderscoreNames::NotOnlyUnderscores:
        return !id.empty() && id.find_first_not_of('_') == std::string::npos;
    default:
        return false;
    }
}

// The first candidate for the new name of id: a reserved word gets "_" appended; a name
// that the target refuses for its form gets a letter in front, which then neither begins
// with "_" nor with the target's own prefix.
std::string firstNewName(const std::string& id, bool refusedForm) {
    return refusedForm ? "x" + id : id + "_";
}

// The kinds of element whose identifier the generated code uses as a name.
bool isRenamedKind(int typeCode) {
    return typeCode == SBML_COMPARTMENT || typeCode == SBML_PARAMETER ||
           typeCode == SBML_REACTION || typeCode == SBML_SPECIES ||
           typeCode == SBML_SPECIES_REFERENCE;
}

}  // namespace

void addReservedWords(std::set<std::string>& words, const char* const* table) {
    for (; *table != nullptr; ++table) words.insert(*table);
}

std::set<std::string> reservedWordsFor(const std::string& format) {
    std::set<std::string> words;
    if (const FormatWords* entry = formatEntry(format)) {
        for (const char* const* table : entry->tables) {
            if (table != nullptr) addReservedWords(words, table);
        }
    }
    return words;
}

void renameReservedIdentifiers(Model* model, const std::string& format) {
    renameMap.clear();
    const FormatWords* entry = formatEntry(format);
    if (entry == nullptr) return;
    const std::set<std::string> reserved = reservedWordsFor(format);

    auto needsNewName = [&](const SBase* item) {
        if (!isRenamedKind(item->getTypeCode()) || !item->isSetIdAttribute()) return false;
        const std::string& id = item->getIdAttribute();
        return reserved.count(id) > 0 || refusedForForm(id, *entry);
    };
    auto anyNeedsNewName = [&](const ListOf* list) {
        for (unsigned int n = 0; n < list->size(); ++n) {
            if (needsNewName(list->get(n))) return true;
        }
        return false;
    };
    // In a document without packages the elements of the kinds renamed are those of these
    // lists; most models rename nothing, and are left without listing every element.
    if (model->getSBMLDocument() != nullptr && model->getSBMLDocument()->getNumPlugins() == 0) {
        bool any = anyNeedsNewName(model->getListOfCompartments()) || anyNeedsNewName(model->getListOfSpecies()) ||
                   anyNeedsNewName(model->getListOfParameters()) || anyNeedsNewName(model->getListOfReactions());
        for (unsigned int r = 0; r < model->getNumReactions() && !any; ++r) {
            const Reaction* reaction = model->getReaction(r);
            any = anyNeedsNewName(reaction->getListOfReactants()) || anyNeedsNewName(reaction->getListOfProducts()) ||
                  (reaction->isSetKineticLaw() && anyNeedsNewName(reaction->getKineticLaw()->getListOfParameters()));
        }
        if (!any) return;
    }

    const std::vector<SBase*> elements = allElements(model);
    std::vector<SBase*> renamed;
    for (SBase* item : elements) {
        if (needsNewName(item)) renamed.push_back(item);
    }
    if (renamed.empty()) return;

    std::unordered_set<std::string> used;
    used.reserve(elements.size());
    for (SBase* item : elements) {
        if (item->isSetIdAttribute()) used.insert(item->getIdAttribute());
    }

    std::vector<std::pair<std::string, std::string>> renames;
    for (SBase* item : renamed) {
        const std::string oldId = item->getIdAttribute();
        std::string newId = firstNewName(oldId, refusedForForm(oldId, *entry));
        while (used.count(newId) != 0 || reserved.count(newId) != 0) newId += "_";
        used.insert(newId);
        item->setIdAttribute(newId);
        renames.emplace_back(oldId, newId);
    }

    // References follow only once every element carries its new identifier.
    std::vector<SBase*> referring{model};
    referring.insert(referring.end(), elements.begin(), elements.end());
    renameReferences(referring, renames);
    for (const auto& rename : renames) {
        renameMap[rename.second] = rename.first;
        Rcpp::Rcout << "Renamed " << rename.first << " to " << rename.second
                    << ": the name is reserved in " << format << "." << std::endl;
    }
}
