#include "export/input_guards.h"

#include "export/dependency_graph.h"
#include "export/id_table.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <sbml/compress/InputDecompressor.h>
#include <sbml/packages/comp/extension/CompSBMLDocumentPlugin.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velkor {

namespace {

// ---------------------------------------------------------------------------------
// The file: a streaming scan of its XML before libSBML reads it.

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The stream that libSBML's reader opens for this name: decompressed by the name's
// suffix, plain otherwise. Null when it cannot be opened (libSBML reports that).
std::unique_ptr<std::istream> openAsLibsbmlDoes(const std::string& path) {
    std::istream* stream = nullptr;
    try {
        if (endsWith(path, ".xml")) {
            stream = new std::ifstream(path.c_str(), std::ios::binary);
        } else if (endsWith(path, ".gz")) {
            stream = InputDecompressor::openGzipIStream(path);
        } else if (endsWith(path, ".bz2")) {
            stream = InputDecompressor::openBzip2IStream(path);
        } else if (endsWith(path, ".zip")) {
            stream = InputDecompressor::openZipIStream(path);
        } else {
            stream = new std::ifstream(path.c_str(), std::ios::binary);
        }
    } catch (...) {
        // A compression that this libSBML lacks: its reader says so.
        delete stream;
        return nullptr;
    }
    return std::unique_ptr<std::istream>(stream);
}

// What the scan keeps of each open element: its name and the identifier it carries, and
// whether it belongs to a model of the document's core namespace (the elements of the
// top model and of the comp package's model definitions, each with every element between
// it and its model in the core namespace). Inside <math>, an element also keeps whether it
// is MathML and the name of its last child element so far; an <apply> its operator and
// how many qualifiers (<logbase>, <degree>) it holds; a <ci> or <csymbol> whether its text
// holds a name; a <cn> its type and its text, in parts split at each <sep/>.
struct OpenElement {
    std::string name;
    std::string id;
    unsigned int children = 0;
    bool core = false;
    bool mathml = false;
    std::string previous;
    std::string operation;
    unsigned int qualifiers = 0;
    bool named = false;
    std::string type;
    std::vector<std::string> parts;
};

struct ScanState {
    xmlParserCtxtPtr context = nullptr;
    std::vector<OpenElement> open;   // every open element, the root first
    std::size_t mathAt = 0;          // index of the open <math> element plus 1, 0 outside math
    std::size_t annotationAt = 0;    // the same for an annotation inside math
    std::string coreNamespace;       // the root element's
    bool modelMath = false;          // the open <math> holds a formula of the model's core elements
    std::string refusal;
    std::string misread;             // the first formula that libSBML would read as another one

    // "line 7, <kineticLaw> in 'J0'": where the refused part of the file starts. `part` is
    // the index of the element to name; the nearest identified element at or above it
    // says whose it is.
    std::string place(std::size_t part) const {
        std::string text = "line " + std::to_string(xmlSAX2GetLineNumber(context)) + ", <" + open[part].name + ">";
        for (std::size_t i = part + 1; i-- > 0;) {
            if (!open[i].id.empty()) return text + (i == part ? " " : " in ") + inQuotes(open[i].id);
        }
        return text;
    }

    void refuse(const std::string& reason) {
        refusal = reason;
        xmlStopParser(context);
    }

    // Inside the MathML of a formula of the model, outside its annotations: where the
    // shape of each element is held to SBML's subset of MathML.
    bool inModelFormula() const { return mathAt != 0 && modelMath && annotationAt == 0; }

    // Notes the formula as one that libSBML would read as another, unless one is noted.
    void noteMisread(const std::string& formula) {
        if (misread.empty() && !formula.empty()) misread = place(mathAt - 2) + ": formula " + formula;
    }
};

// The element below the deepest identified one on the path to the top element: the
// part of that element (its annotation, its notes) that holds the deep nesting.
std::size_t deepPart(const std::vector<OpenElement>& open) {
    for (std::size_t i = open.size() - 1; i-- > 0;) {
        if (!open[i].id.empty()) return i + 1;
    }
    return 0;
}

const char* const mathmlNamespace = "http://www.w3.org/1998/Math/MathML";

// The elements of SBML's subset of MathML, by what each holds and where it stands.
enum class MathKind { other, operation, constant, name, number, apply, piecewise, piece, otherwise, lambda,
                      bvar, qualifier, sep, semantics, annotation };

MathKind mathKind(const std::string& name) {
    static const std::unordered_map<std::string, MathKind> kinds = [] {
        std::unordered_map<std::string, MathKind> table;
        for (const char* operation :
             {"plus", "minus", "times", "divide", "power", "root", "abs", "exp", "ln", "log", "floor", "ceiling",
              "factorial", "quotient", "rem", "max", "min", "eq", "neq", "gt", "lt", "geq", "leq", "and", "or",
              "xor", "not", "implies", "sin", "cos", "tan", "sec", "csc", "cot", "sinh", "cosh", "tanh", "sech",
              "csch", "coth", "arcsin", "arccos", "arctan", "arcsec", "arccsc", "arccot", "arcsinh", "arccosh",
              "arctanh", "arcsech", "arccsch", "arccoth"}) {
            table.emplace(operation, MathKind::operation);
        }
        for (const char* constant : {"true", "false", "notanumber", "pi", "infinity", "exponentiale"}) {
            table.emplace(constant, MathKind::constant);
        }
        table.insert({{"ci", MathKind::name}, {"csymbol", MathKind::name}, {"cn", MathKind::number},
                      {"apply", MathKind::apply}, {"piecewise", MathKind::piecewise}, {"piece", MathKind::piece},
                      {"otherwise", MathKind::otherwise}, {"lambda", MathKind::lambda}, {"bvar", MathKind::bvar},
                      {"logbase", MathKind::qualifier}, {"degree", MathKind::qualifier}, {"sep", MathKind::sep},
                      {"semantics", MathKind::semantics}, {"annotation", MathKind::annotation},
                      {"annotation-xml", MathKind::annotation}});
        return table;
    }();
    auto found = kinds.find(name);
    return found == kinds.end() ? MathKind::other : found->second;
}

// Where `element`, the next child of the open element `parent` inside a model's formula,
// stands where SBML's MathML does not put it, in the words of a refusal; empty where it
// stands right. Its children and text are checked when it ends (noteMisreadMath).
std::string misplacedMath(const ScanState& state, const OpenElement& parent, const OpenElement& element) {
    const MathKind kind = mathKind(element.name);
    const MathKind within = mathKind(parent.name);
    auto tag = [&element] { return "<" + element.name + ">"; };
    auto aTag = [&element] { return (element.name[0] == 'o' ? "an <" : "a <") + element.name + ">"; };
    const bool first = parent.children == 1;
    switch (kind) {
        case MathKind::other:
            return "with " + tag() + ", which SBML's MathML does not include";
        case MathKind::operation:
            return within == MathKind::apply && first ? "" : "with the operator " + tag() + " in place of an operand";
        case MathKind::bvar:
            if (within != MathKind::lambda) return "with a <bvar> outside a lambda";
            return first || parent.previous == "bvar" ? "" : "with a <bvar> after the body of a lambda";
        case MathKind::qualifier: {
            const std::string operation = element.name == "logbase" ? "log" : "root";
            if (within != MathKind::apply || parent.operation != operation) {
                return "with " + aTag() + " outside a " + operation;
            }
            if (parent.children == 2) return "";
            return parent.previous == element.name ? "with a second " + tag() + " in a " + operation
                                                   : "with " + aTag() + " after the argument of a " + operation;
        }
        case MathKind::piece:
        case MathKind::otherwise:
            if (within != MathKind::piecewise) return "with " + aTag() + " outside a piecewise";
            if (parent.previous != "otherwise") return "";
            return kind == MathKind::piece ? "with a <piece> after the otherwise of a piecewise"
                                           : "with a second <otherwise> in a piecewise";
        case MathKind::sep:
            if (within != MathKind::number || (parent.type != "rational" && parent.type != "e-notation")) {
                return "with a <sep> outside a <cn> of type rational or e-notation";
            }
            return parent.parts.size() > 1 ? "with a second <sep> in a <cn>" : "";
        case MathKind::annotation:
            return within == MathKind::semantics && !first ? "" : "with " + tag() + " outside a semantics";
        case MathKind::lambda: {
            // a function definition's formula: the lambda alone, or in a semantics alone
            const bool whole = state.open.size() == state.mathAt ||
                               (within == MathKind::semantics && first && state.open.size() == state.mathAt + 1);
            if (!whole || state.open[state.mathAt - 2].name != "functionDefinition") {
                return "with a <lambda> other than as a function definition's whole formula";
            }
            break;
        }
        default:
            break;
    }
    // A formula (a name, number, constant, apply, piecewise, semantics or lambda), where its
    // parent holds one.
    if (state.open.size() == state.mathAt) return "";
    switch (within) {
        case MathKind::apply:
            return !first || kind == MathKind::name
                       ? ""
                       : "with an <apply> whose first element " + tag() + " is neither an operator nor a function";
        case MathKind::piece:
        case MathKind::otherwise:
        case MathKind::qualifier:
            return "";
        case MathKind::lambda:
            return first || parent.previous == "bvar" ? "" : "with a lambda of more than one body";
        case MathKind::semantics:
            return first ? "" : "with " + tag() + " after the formula of a semantics";
        case MathKind::bvar:
            if (element.name == "ci") return "";
            break;
        default:
            break;
    }
    return "with " + tag() + " inside <" + parent.name + ">";
}

void scanElement(ScanState& state, const xmlChar* localname, const xmlChar* uri, int attributeCount,
                 const xmlChar** attributes) {
    OpenElement element;
    element.name = reinterpret_cast<const char*>(localname);
    const std::string elementNamespace = uri != nullptr ? reinterpret_cast<const char*>(uri) : "";
    if (state.open.empty()) {
        state.coreNamespace = elementNamespace;
        element.core = true;
    } else if (state.coreNamespace == elementNamespace) {
        element.core = state.open.back().core;
    } else {
        // A model definition of the comp package holds a model's elements in the core namespace.
        const std::size_t depth = state.open.size();
        element.core = element.name == "modelDefinition" &&
                       elementNamespace.compare(0, 40, "http://www.sbml.org/sbml/level3/version1") == 0 &&
                       elementNamespace.find("/comp/") != std::string::npos && depth >= 2 &&
                       state.open[depth - 1].name == "listOfModelDefinitions" && !state.open[depth - 1].core &&
                       state.open[depth - 2].core;
    }
    element.mathml = state.mathAt != 0 && elementNamespace == mathmlNamespace;
    // localname, prefix, URI, start and end of the value, for each attribute.
    for (int a = 0; a < attributeCount; ++a) {
        std::string attribute(reinterpret_cast<const char*>(attributes[5 * a]));
        std::string* value = nullptr;
        if (state.mathAt == 0 && (attribute == "id" || attribute == "variable" || attribute == "symbol" ||
                                  (attribute == "name" && element.id.empty()))) {
            value = &element.id;
        } else if (element.mathml && element.name == "cn" && attribute == "type") {
            value = &element.type;
        }
        if (value != nullptr) {
            value->assign(reinterpret_cast<const char*>(attributes[5 * a + 3]),
                          reinterpret_cast<const char*>(attributes[5 * a + 4]));
        }
    }
    if (element.mathml && element.name == "cn") element.parts.emplace_back();
    if (!state.open.empty()) {
        OpenElement& parent = state.open.back();
        ++parent.children;
        // Inside <math>: an <apply> holds its operator and then the operands.
        if (state.mathAt != 0 && parent.children > maxFormulaWidth + (parent.name == "apply" ? 1u : 0u)) {
            state.refuse(state.place(state.mathAt - 2) + ": formula with more than " +
                         std::to_string(maxFormulaWidth) + " operands in one operation");
            return;
        }
        if (state.mathAt != 0 && parent.name == "apply") {
            if (parent.children == 1) parent.operation = element.name;
            if (element.name == "logbase" || element.name == "degree") ++parent.qualifiers;
        }
        if (state.inModelFormula() && element.mathml && parent.mathml) {
            state.noteMisread(misplacedMath(state, parent, element));
            if (element.name == "sep") parent.parts.emplace_back();
        }
        if (state.mathAt != 0) parent.previous = element.name;
    }
    state.open.push_back(element);
    if (state.mathAt == 0 && element.name == "math" && state.open.size() > 1) {
        state.mathAt = state.open.size();
        state.modelMath = state.open[state.open.size() - 2].core;
        state.open.back().mathml = elementNamespace == mathmlNamespace;
    } else if (state.mathAt != 0 && state.annotationAt == 0 &&
               (element.name == "annotation" || element.name == "annotation-xml")) {
        state.annotationAt = state.open.size();
    }
    if (state.mathAt != 0 && state.open.size() - state.mathAt > maxFormulaDepth) {
        state.refuse(state.place(state.mathAt - 2) + ": formula nested deeper than " +
                     std::to_string(maxFormulaDepth) + " levels");
    } else if (state.open.size() > maxXmlDepth) {
        state.refuse(state.place(deepPart(state.open)) + ": XML elements nested deeper than " +
                     std::to_string(maxXmlDepth) + " levels");
    }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Whether `text` from `at` on starts with digits, which are passed.
bool passDigits(const std::string& text, std::size_t& at) {
    std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
}

bool isInteger(const std::string& text) {
    std::size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    return passDigits(text, at) && at == text.size();
}

// A decimal number, with an exponent where `exponent` allows one.
bool isDecimal(const std::string& text, bool exponent) {
    if (text == "INF" || text == "-INF" || text == "NaN") return exponent;
    std::size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    bool digits = passDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits = passDigits(text, at) || digits;
    }
    if (!digits) return false;
    if (exponent && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!passDigits(text, at)) return false;
    }
    return at == text.size();
}

// What a <cn> that ends holds where it is not a number of its type, in the words of a
// refusal (libSBML reads the number that its text starts with, or the first digits of
// each part, and drops the rest); empty where it is one, or where its type is unknown to
// SBML (which the model's checks refuse).
std::string misreadNumber(const OpenElement& number) {
    std::vector<std::string> parts;
    std::string text;
    for (const std::string& part : number.parts) {
        parts.push_back(trimmed(part));
        text += (parts.size() == 1 ? "" : "<sep/>") + parts.back();
    }
    std::string expected;
    if (number.type.empty() || number.type == "real") {
        if (parts.size() == 1 && isDecimal(parts[0], true)) return "";
        expected = "a number";
    } else if (number.type == "integer") {
        if (parts.size() == 1 && isInteger(parts[0])) return "";
        expected = "an integer";
    } else if (number.type == "e-notation") {
        if (parts.size() == 2 && isDecimal(parts[0], false) && isInteger(parts[1])) return "";
        expected = "a number in e-notation, a decimal <sep/> an integer";
    } else if (number.type == "rational") {
        if (parts.size() == 2 && isInteger(parts[0]) && isInteger(parts[1])) return "";
        expected = "a rational number, an integer <sep/> an integer";
    } else {
        return "";
    }
    const std::size_t shown = 40;
    if (text.size() > shown) text = text.substr(0, shown) + "...";
    return "with a <cn> of " + inQuotes(text) + ", not " + expected;
}

// MathML of the model's formulas that libSBML reads, at some levels or at all, into a
// formula of another shape without an error, as each element ends: a piece without its
// value and its condition (an empty one is dropped, a value alone becomes an otherwise), an
// otherwise of other than one value, and a log or root given its base or degree alone (read
// as log10 or sqrt of it); and each element held to the shape that SBML's subset of MathML
// gives it: a piecewise of pieces and an otherwise (libSBML's reader takes what follows an
// empty one into it, up to a closing tag, and so loses elements of the model), a <ci> or
// <csymbol> of a name, a <logbase>, <degree> or <bvar> of one value or name, a <cn> of a
// number of its type. Where each element stands is checked as it starts (misplacedMath).
// The first one is noted; the callers refuse it once libSBML has reported the file.
void noteMisreadMath(ScanState& state) {
    if (!state.inModelFormula() || !state.misread.empty()) return;
    const OpenElement& element = state.open.back();
    std::string formula;
    if (element.name == "piece" && element.children != 2) {
        formula = "with a piece of " + std::to_string(element.children) + " element(s), not a value and a condition";
    } else if (element.name == "otherwise" && element.children != 1) {
        formula = "with an otherwise of " + std::to_string(element.children) + " element(s), not one value";
    } else if (element.name == "apply" && (element.operation == "log" || element.operation == "root") &&
               element.qualifiers > 0 && element.children == element.qualifiers + 1) {
        formula = "applies " + inQuotes(element.operation) + " to its " +
                  (element.operation == "log" ? "logbase" : "degree") + " alone, without an argument";
    } else if (element.mathml) {
        auto tag = [&element] { return "<" + element.name + ">"; };
        switch (mathKind(element.name)) {
            case MathKind::piecewise:
                if (element.children == 0) formula = "with a piecewise of no piece and no otherwise";
                break;
            case MathKind::name:
                if (element.children == 0 && !element.named) formula = "with an empty " + tag() + ", not a name";
                break;
            case MathKind::qualifier:
                if (element.children != 1) {
                    formula = "with a " + tag() + " of " + std::to_string(element.children) + " element(s), not one value";
                }
                break;
            case MathKind::bvar:
                // an empty one the model's checks refuse: its lambda lacks an argument's name
                if (element.children > 1) {
                    formula = "with a <bvar> of " + std::to_string(element.children) + " element(s), not one name";
                }
                break;
            case MathKind::number:
                if (element.children + 1 == element.parts.size()) formula = misreadNumber(element);
                break;
            default:
                break;
        }
    }
    state.noteMisread(formula);
}

// The text of the open element: kept for a <ci>, <csymbol> or <cn> of a model's formula.
void noteText(ScanState& state, const xmlChar* text, int length) {
    if (!state.inModelFormula() || state.open.empty() || !state.open.back().mathml) return;
    OpenElement& element = state.open.back();
    const char* begin = reinterpret_cast<const char*>(text);
    const MathKind kind = mathKind(element.name);
    if (kind == MathKind::number) {
        element.parts.back().append(begin, static_cast<std::size_t>(length));
    } else if (kind == MathKind::name && !element.named) {
        element.named = std::find_if_not(begin, begin + length, isSpace) != begin + length;
    }
}

// libxml2 calls these from C: nothing may be thrown through its frames.
void startElement(void* data, const xmlChar* localname, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
                  int attributeCount, int, const xmlChar** attributes) {
    ScanState& state = *static_cast<ScanState*>(data);
    if (!state.refusal.empty()) return;
    try {
        scanElement(state, localname, uri, attributeCount, attributes);
    } catch (const std::exception& error) {
        state.refuse(std::string("the scan of the file failed: ") + error.what());
    }
}

void endElement(void* data, const xmlChar*, const xmlChar*, const xmlChar*) {
    ScanState& state = *static_cast<ScanState*>(data);
    if (!state.refusal.empty() || state.open.empty()) return;
    try {
        noteMisreadMath(state);
    } catch (const std::exception& error) {
        state.refuse(std::string("the scan of the file failed: ") + error.what());
        return;
    }
    if (state.open.size() == state.annotationAt) state.annotationAt = 0;
    if (state.open.size() == state.mathAt) state.mathAt = 0;
    state.open.pop_back();
}

void characters(void* data, const xmlChar* text, int length) {
    ScanState& state = *static_cast<ScanState*>(data);
    if (!state.refusal.empty()) return;
    try {
        noteText(state, text, length);
    } catch (const std::exception& error) {
        state.refuse(std::string("the scan of the file failed: ") + error.what());
    }
}

// libxml2's messages about a file that is not well-formed stay quiet here: libSBML's
// reader reports the same file in its own words.
void quiet(void*, xmlErrorPtr) {}

struct ContextDeleter {
    void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};

// ---------------------------------------------------------------------------------
// The model: every formula it holds, with its place. A place is described in words only
// for a refusal: a large model's formulas are listed on every conversion.

enum class Place { definition, initialAssignment, rule, constraint, law, stoichiometry, trigger, delay, priority, eventAssignment };

struct Formula {
    const ASTNode* math;   // null where libSBML could not parse a kinetic law's or rule's text
    Place place;
    const SBase* element;  // the definition, assignment, rule, kinetic law, species reference or event assignment
    unsigned int index;    // of the rule or constraint, or of the reaction or event that holds it
    const SBase* holder;   // that reaction or event
    // As checkFormula finds them: the number of nodes, whether any node is a call, and the
    // names it was asked to note (of an assignment rule, initial assignment or kinetic
    // law), in the order of its walk.
    double nodes = 0;
    bool calls = true;
    std::vector<const char*> noted;
};

std::string numbered(const char* what, unsigned int index, const SBase& element) {
    return element.isSetIdAttribute() ? std::string(what) + " " + inQuotes(element.getIdAttribute())
                                      : std::string(what) + " " + std::to_string(index + 1);
}

// The formula's place in words, as a refusal names it.
std::string ownerOf(const Formula& formula) {
    switch (formula.place) {
        case Place::definition:
            return "function definition " + inQuotes(static_cast<const FunctionDefinition*>(formula.element)->getId());
        case Place::initialAssignment:
            return "initial assignment to " + inQuotes(static_cast<const InitialAssignment*>(formula.element)->getSymbol());
        case Place::rule: {
            const Rule* rule = static_cast<const Rule*>(formula.element);
            return rule->isAssignment() ? "assignment rule for " + inQuotes(rule->getVariable())
                   : rule->isRate()     ? "rate rule for " + inQuotes(rule->getVariable())
                                        : "algebraic rule " + std::to_string(formula.index + 1);
        }
        case Place::constraint:
            return "constraint " + std::to_string(formula.index + 1);
        case Place::law:
            return "kinetic law of " + numbered("reaction", formula.index, *formula.holder);
        case Place::stoichiometry:
            return "stoichiometry of " + inQuotes(static_cast<const SpeciesReference*>(formula.element)->getSpecies()) +
                   " in " + numbered("reaction", formula.index, *formula.holder);
        case Place::trigger:
            return "trigger of " + numbered("event", formula.index, *formula.holder);
        case Place::delay:
            return "delay of " + numbered("event", formula.index, *formula.holder);
        case Place::priority:
            return "priority of " + numbered("event", formula.index, *formula.holder);
        case Place::eventAssignment:
            return "assignment to " + inQuotes(static_cast<const EventAssignment*>(formula.element)->getVariable()) +
                   " in " + numbered("event", formula.index, *formula.holder);
    }
    return "";
}

// The terms of the species' rates, counted as modelFormulas meets the references: every
// reference of a reaction with a kinetic law becomes a term of its species' rate, and the
// terms are summed one level per term.
struct RateTerms {
    IdTable<unsigned int> perSpecies;
    std::vector<std::string> pastLimit;  // past maxReactionsPerSpecies, in the order they passed it
};

std::vector<Formula> modelFormulas(const Model& model, RateTerms* terms = nullptr) {
    std::vector<Formula> formulas;
    auto add = [&formulas](const ASTNode* math, Place place, const SBase* element, unsigned int index,
                           const SBase* holder) {
        if (math != nullptr) formulas.push_back({math, place, element, index, holder});
    };
    // A Level 1 formula is parsed from its text; text that libSBML cannot parse leaves the
    // element without a formula, which checkFormula refuses.
    auto addParsed = [&formulas](const ASTNode* math, bool textSet, Place place, const SBase* element,
                                 unsigned int index, const SBase* holder) {
        if (math != nullptr || textSet) formulas.push_back({math, place, element, index, holder});
    };
    for (unsigned int i = 0; i < model.getNumFunctionDefinitions(); ++i) {
        const FunctionDefinition* definition = model.getFunctionDefinition(i);
        add(definition->getMath(), Place::definition, definition, i, nullptr);
    }
    for (unsigned int i = 0; i < model.getNumInitialAssignments(); ++i) {
        const InitialAssignment* assignment = model.getInitialAssignment(i);
        add(assignment->getMath(), Place::initialAssignment, assignment, i, nullptr);
    }
    for (unsigned int i = 0; i < model.getNumRules(); ++i) {
        const Rule* rule = model.getRule(i);
        addParsed(rule->getMath(), rule->isSetFormula(), Place::rule, rule, i, nullptr);
    }
    for (unsigned int i = 0; i < model.getNumConstraints(); ++i) {
        add(model.getConstraint(i)->getMath(), Place::constraint, nullptr, i, nullptr);
    }
    if (terms != nullptr) terms->perSpecies.reserve(model.getNumSpecies());
    for (unsigned int i = 0; i < model.getNumReactions(); ++i) {
        const Reaction* reaction = model.getReaction(i);
        const KineticLaw* law = reaction->isSetKineticLaw() ? reaction->getKineticLaw() : nullptr;
        if (law != nullptr) addParsed(law->getMath(), law->isSetFormula(), Place::law, law, i, reaction);
        const bool counted = terms != nullptr && law != nullptr && law->isSetMath();
        for (unsigned int r = 0; r < reaction->getNumReactants() + reaction->getNumProducts(); ++r) {
            const SpeciesReference* reference = r < reaction->getNumReactants()
                                                    ? reaction->getReactant(r)
                                                    : reaction->getProduct(r - reaction->getNumReactants());
            if (counted && ++terms->perSpecies[reference->getSpecies()] == maxReactionsPerSpecies + 1) {
                terms->pastLimit.push_back(reference->getSpecies());
            }
            if (reference->isSetStoichiometryMath()) {
                add(reference->getStoichiometryMath()->getMath(), Place::stoichiometry, reference, i, reaction);
            }
        }
    }
    for (unsigned int i = 0; i < model.getNumEvents(); ++i) {
        const Event* event = model.getEvent(i);
        if (event->isSetTrigger()) add(event->getTrigger()->getMath(), Place::trigger, nullptr, i, event);
        if (event->isSetDelay()) add(event->getDelay()->getMath(), Place::delay, nullptr, i, event);
        if (event->isSetPriority()) add(event->getPriority()->getMath(), Place::priority, nullptr, i, event);
        for (unsigned int a = 0; a < event->getNumEventAssignments(); ++a) {
            const EventAssignment* assignment = event->getEventAssignment(a);
            add(assignment->getMath(), Place::eventAssignment, assignment, i, event);
        }
    }
    return formulas;
}

// Takes a formula tree apart from the bottom without recursion, leaving its root without
// children; libSBML's own destructor would recurse once per level.
void dismantle(const ASTNode* root) {
    std::vector<ASTNode*> loose;
    auto detachChildren = [&loose](ASTNode* node) {
        for (unsigned int n = node->getNumChildren(); n-- > 0;) {
            loose.push_back(node->getChild(n));
            node->removeChild(n);
        }
    };
    detachChildren(const_cast<ASTNode*>(root));
    while (!loose.empty()) {
        ASTNode* node = loose.back();
        loose.pop_back();
        detachChildren(node);
        delete node;
    }
}

// How many arguments each MathML operator takes, as SBML's subset of MathML defines them
// (libSBML holds the base of a log and the degree of a root as a first child, which it adds
// when the file gives none). An operator that the table does not list takes any number.
struct Arity {
    ASTNodeType_t type;
    unsigned int fewest;
    unsigned int most;
};
const unsigned int anyNumber = std::numeric_limits<unsigned int>::max();
const Arity arities[] = {
    {AST_MINUS, 1, 2},
    {AST_DIVIDE, 2, 2},
    {AST_POWER, 2, 2},
    {AST_FUNCTION_POWER, 2, 2},
    {AST_FUNCTION_ROOT, 1, 2},
    {AST_FUNCTION_LOG, 1, 2},
    {AST_FUNCTION_DELAY, 2, 2},
    {AST_FUNCTION_QUOTIENT, 2, 2},
    {AST_FUNCTION_REM, 2, 2},
    {AST_FUNCTION_RATE_OF, 1, 1},
    {AST_FUNCTION_PIECEWISE, 1, anyNumber},
    {AST_LOGICAL_IMPLIES, 2, 2},
    {AST_LOGICAL_NOT, 1, 1},
    {AST_RELATIONAL_EQ, 1, anyNumber},
    {AST_RELATIONAL_GEQ, 1, anyNumber},
    {AST_RELATIONAL_GT, 1, anyNumber},
    {AST_RELATIONAL_LEQ, 1, anyNumber},
    {AST_RELATIONAL_LT, 1, anyNumber},
    {AST_RELATIONAL_NEQ, 2, 2},
    {AST_FUNCTION_ABS, 1, 1},
    {AST_FUNCTION_ARCCOS, 1, 1},
    {AST_FUNCTION_ARCCOSH, 1, 1},
    {AST_FUNCTION_ARCCOT, 1, 1},
    {AST_FUNCTION_ARCCOTH, 1, 1},
    {AST_FUNCTION_ARCCSC, 1, 1},
    {AST_FUNCTION_ARCCSCH, 1, 1},
    {AST_FUNCTION_ARCSEC, 1, 1},
    {AST_FUNCTION_ARCSECH, 1, 1},
    {AST_FUNCTION_ARCSIN, 1, 1},
    {AST_FUNCTION_ARCSINH, 1, 1},
    {AST_FUNCTION_ARCTAN, 1, 1},
    {AST_FUNCTION_ARCTANH, 1, 1},
    {AST_FUNCTION_CEILING, 1, 1},
    {AST_FUNCTION_COS, 1, 1},
    {AST_FUNCTION_COSH, 1, 1},
    {AST_FUNCTION_COT, 1, 1},
    {AST_FUNCTION_COTH, 1, 1},
    {AST_FUNCTION_CSC, 1, 1},
    {AST_FUNCTION_CSCH, 1, 1},
    {AST_FUNCTION_EXP, 1, 1},
    {AST_FUNCTION_FACTORIAL, 1, 1},
    {AST_FUNCTION_FLOOR, 1, 1},
    {AST_FUNCTION_LN, 1, 1},
    {AST_FUNCTION_SEC, 1, 1},
    {AST_FUNCTION_SECH, 1, 1},
    {AST_FUNCTION_SIN, 1, 1},
    {AST_FUNCTION_SINH, 1, 1},
    {AST_FUNCTION_TAN, 1, 1},
    {AST_FUNCTION_TANH, 1, 1},
};

Arity arityOf(ASTNodeType_t type) {
    for (const Arity& arity : arities) {
        if (arity.type == type) return arity;
    }
    return Arity{type, 0, anyNumber};
}

std::string operatorName(const ASTNode& node) {
    if (node.getName() != nullptr) return node.getName();
    if (node.getOperatorName() != nullptr) return node.getOperatorName();
    if (node.isOperator()) return std::string(1, node.getCharacter());
    return "an operation";
}

// What a formula may name where libSBML's own checks let names that the model does not
// define pass (Level 1 and Level 2 Version 1): the model's compartments, species,
// parameters, reactions and species references and, in a call, its function definitions;
// besides them, a kinetic law names its own local parameters and a function definition
// its arguments.
struct ModelNames {
    IdSet values;
    IdSet functions;
};

// The text of a kinetic law or rule whose formula libSBML could not read from it.
const std::string& unreadText(const Formula& formula) {
    return formula.place == Place::law ? static_cast<const KineticLaw*>(formula.element)->getFormula()
                                       : static_cast<const Rule*>(formula.element)->getFormula();
}

bool isArgument(const ASTNode* lambda, const std::string& name) {
    if (!lambda->isLambda()) return false;
    for (unsigned int i = 0; i + 1 < lambda->getNumChildren(); ++i) {
        const ASTNode* argument = lambda->getChild(i);
        if (argument->isBvar() && argument->getName() != nullptr && name == argument->getName()) return true;
    }
    return false;
}

// A name or a call in the formula that nothing in its scope defines: libSBML keeps it as
// it stands, and the writers would write it so.
void checkName(const Formula& formula, const ASTNode& node, const ModelNames& names) {
    const ASTNodeType_t type = node.getType();
    if ((type != AST_NAME && type != AST_FUNCTION) || node.isBvar() || node.getName() == nullptr) return;
    const std::string name = node.getName();
    if (type == AST_FUNCTION) {
        if (names.functions.count(name) > 0) return;
        throw GuardRefusal(ownerOf(formula) + ": formula calls " + inQuotes(name) + " with " +
                           std::to_string(node.getNumChildren()) +
                           " argument(s), but the model defines no function of that name");
    }
    if (names.values.count(name) > 0) return;
    if (formula.place == Place::law && static_cast<const KineticLaw*>(formula.element)->getParameter(name) != nullptr) {
        return;
    }
    if (formula.place == Place::definition) {
        if (isArgument(formula.math, name)) return;
        throw GuardRefusal(ownerOf(formula) + ": formula names " + inQuotes(name) +
                           ", which is neither an argument of the function nor defined by the model");
    }
    throw GuardRefusal(ownerOf(formula) + ": formula names " + inQuotes(name) + ", which the model does not define");
}

// Depth, width and the pieces that must be there, for one formula, and with `names` what
// it names; counts its nodes, notes whether it holds a call and, in an assignment or a
// kinetic law, notes its names that are among toNote.
void checkFormula(Formula& formula, const IdSet& toNote, const ModelNames* names) {
    formula.nodes = 0;
    formula.calls = false;
    formula.noted.clear();
    if (formula.math == nullptr) {
        throw GuardRefusal(ownerOf(formula) + ": formula text " + inQuotes(unreadText(formula)) + " cannot be read");
    }
    const bool notes = !toNote.empty() && (formula.place == Place::rule || formula.place == Place::initialAssignment ||
                                           formula.place == Place::law);
    std::vector<std::pair<const ASTNode*, unsigned int>> pending{{formula.math, 1}};
    while (!pending.empty()) {
        const ASTNode* node = pending.back().first;
        unsigned int depth = pending.back().second;
        pending.pop_back();
        if (depth > maxTreeDepth) {
            throw GuardRefusal(ownerOf(formula) + ": formula nested deeper than " + std::to_string(maxTreeDepth) +
                               " levels");
        }
        unsigned int children = node->getNumChildren();
        if (children > maxFormulaWidth) {
            throw GuardRefusal(ownerOf(formula) + ": formula with more than " + std::to_string(maxFormulaWidth) +
                               " operands in one operation");
        }
        ASTNodeType_t type = node->getType();
        formula.nodes += 1;
        formula.calls = formula.calls || type == AST_FUNCTION;
        if (notes && type == AST_NAME && node->getName() != nullptr && toNote.count(node->getName()) > 0) {
            formula.noted.push_back(node->getName());
        }
        if (type == AST_UNKNOWN) {
            throw GuardRefusal(ownerOf(formula) + ": formula with an operation that has no operator");
        }
        if (type == AST_LAMBDA && children <= node->getNumBvars()) {
            throw GuardRefusal(ownerOf(formula) + " has no body");
        }
        if (node->isBvar() && (node->getName() == nullptr || *node->getName() == '\0')) {
            throw GuardRefusal(ownerOf(formula) + " has an argument without a name");
        }
        const Arity arity = arityOf(type);
        if (children < arity.fewest || children > arity.most) {
            throw GuardRefusal(ownerOf(formula) + ": formula applies '" + operatorName(*node) + "' to " +
                               std::to_string(children) + " argument(s), " +
                               (children < arity.fewest ? "fewer" : "more") + " than it takes");
        }
        if (names != nullptr) checkName(formula, *node, *names);
        for (unsigned int i = 0; i < children; ++i) pending.emplace_back(node->getChild(i), depth + 1);
    }
}

// ---------------------------------------------------------------------------------
// Graphs: function definitions and the calls between them; assignments and the names
// their formulas read.

// The names joined by " -> "; a path of more than eight names keeps its first three and
// last two.
std::string joinPath(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names.size() > 8 && i >= 3 && i + 2 < names.size()) {
            if (i == 3) text += " -> ...";
            continue;
        }
        text += (text.empty() ? "" : " -> ") + names[i];
    }
    return text;
}

// The path from `start` along `next`.
std::string longPath(std::size_t start, const std::vector<std::size_t>& next, const std::vector<std::string>& names) {
    std::vector<std::string> path{names[start]};
    for (std::size_t node = start; next[node] != node; node = next[node]) path.push_back(names[next[node]]);
    return joinPath(path);
}

// Calls every node of a formula after its children, without recursion; `visit` gets
// the node and the results of its children (a pointer to the first and their number)
// and returns the node's result.
template <class Result, class Visit>
Result afterChildren(const ASTNode* root, Visit visit) {
    std::vector<std::pair<const ASTNode*, unsigned int>> path{{root, 0}};
    std::vector<Result> results;
    while (!path.empty()) {
        const ASTNode* node = path.back().first;
        unsigned int& next = path.back().second;
        if (next < node->getNumChildren()) {
            path.emplace_back(node->getChild(next++), 0);
            continue;
        }
        unsigned int count = node->getNumChildren();
        Result result = visit(node, results.data() + (results.size() - count), count);
        results.resize(results.size() - count);
        results.push_back(result);
        path.pop_back();
    }
    return results.back();
}

// What a formula becomes once every call of a function definition in it is replaced by
// the definition's body: its number of nodes and its depth, both as upper bounds.
struct Expansion {
    double nodes;
    double depth;
};

void checkFunctionDefinitions(const Model& model, const std::vector<Formula>& formulas) {
    unsigned int count = model.getNumFunctionDefinitions();
    std::map<std::string, std::size_t> index;
    std::vector<std::string> names(count);
    for (unsigned int i = 0; i < count; ++i) {
        names[i] = model.getFunctionDefinition(i)->getId();
        index.emplace(names[i], i);
    }
    auto called = [&index](const ASTNode* node) -> const std::size_t* {
        if (node->getType() != AST_FUNCTION || node->getName() == nullptr) return nullptr;
        auto found = index.find(node->getName());
        return found == index.end() ? nullptr : &found->second;
    };
    auto body = [&model](std::size_t i) -> const ASTNode* {
        const ASTNode* lambda = model.getFunctionDefinition(i)->getMath();
        if (lambda == nullptr || lambda->getType() != AST_LAMBDA || lambda->getNumChildren() == 0) return nullptr;
        return lambda->getChild(lambda->getNumChildren() - 1);
    };

    Graph calls(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (body(i) == nullptr) continue;
        std::vector<const ASTNode*> pending{body(i)};
        while (!pending.empty()) {
            const ASTNode* node = pending.back();
            pending.pop_back();
            if (const std::size_t* callee = called(node)) {
                if (*callee == i) throw GuardRefusal("function definition " + inQuotes(names[i]) + " calls itself");
                calls.addEdge(i, *callee);
            }
            for (unsigned int c = 0; c < node->getNumChildren(); ++c) pending.push_back(node->getChild(c));
        }
    }
    std::vector<std::size_t> order;
    std::vector<std::size_t> cycle = calls.findCycle(order);
    if (!cycle.empty()) {
        std::vector<std::string> path;
        for (std::size_t node : cycle) path.push_back(names[node]);
        throw GuardRefusal("function definitions call each other in a cycle: " + joinPath(path));
    }
    std::vector<std::size_t> next, length;
    calls.longestPaths(order, next, length);
    for (std::size_t i = 0; i < count; ++i) {
        if (length[i] > maxCallDepth) {
            throw GuardRefusal("function definitions nest calls deeper than " + std::to_string(maxCallDepth) +
                               " levels: " + longPath(i, next, names));
        }
    }

    // Expansion, callees first: a call stands for its callee's expanded body, into which
    // each argument is copied once for each use of its name.
    std::vector<Expansion> expanded(count, Expansion{1, 1});
    std::vector<std::vector<double>> uses(count);  // uses of each argument in the expanded body
    auto expand = [&](const ASTNode* math) {
        return afterChildren<Expansion>(math, [&](const ASTNode* node, const Expansion* children, unsigned int count) {
            Expansion result{1, 1};
            const std::size_t* callee = called(node);
            if (callee != nullptr) result = expanded[*callee];
            for (unsigned int c = 0; c < count; ++c) {
                if (callee != nullptr) {
                    double use = c < uses[*callee].size() ? uses[*callee][c] : 0;
                    result.nodes += use * children[c].nodes;
                    result.depth = std::max(result.depth, expanded[*callee].depth + children[c].depth);
                } else {
                    result.nodes += children[c].nodes;
                    result.depth = std::max(result.depth, children[c].depth + 1);
                }
            }
            return result;
        });
    };
    for (std::size_t i : order) {
        const ASTNode* definition = body(i);
        if (definition == nullptr) continue;
        expanded[i] = expand(definition);
        const ASTNode* lambda = model.getFunctionDefinition(i)->getMath();
        for (unsigned int a = 0; a + 1 < lambda->getNumChildren(); ++a) {
            const char* argument = lambda->getChild(a)->getName();
            if (argument == nullptr) {
                uses[i].push_back(0);
                continue;
            }
            std::string name(argument);
            uses[i].push_back(afterChildren<double>(definition, [&](const ASTNode* node, const double* children, unsigned int count) {
                const std::size_t* callee = called(node);
                double total = node->isName() && node->getName() != nullptr && name == node->getName() ? 1 : 0;
                for (unsigned int c = 0; c < count; ++c) {
                    double use = callee == nullptr ? 1 : c < uses[*callee].size() ? uses[*callee][c] : 0;
                    total += use * children[c];
                }
                return total;
            }));
        }
    }
    for (const Formula& formula : formulas) {
        if (count == 0) break;
        // without calls, the formula stays as checkFormula found it, within maxTreeDepth
        if (!formula.calls && formula.nodes <= maxExpandedNodes) continue;
        Expansion size = expand(formula.math);
        if (size.nodes > maxExpandedNodes) {
            throw GuardRefusal(ownerOf(formula) + ": formula grows past " + std::to_string(static_cast<long>(maxExpandedNodes)) +
                               " nodes when its function calls are expanded");
        }
        if (size.depth > maxTreeDepth) {
            throw GuardRefusal(ownerOf(formula) + ": formula nested deeper than " + std::to_string(maxTreeDepth) +
                               " levels when its function calls are expanded");
        }
    }
}

// Assignment rules, initial assignments and (from Level 2 Version 2, where formulas may
// name reactions) kinetic laws, in that order: what may form a cycle of assignments, each
// with its formula among the model's.
struct AssignmentNode {
    enum Kind { rule, assignment, law };
    std::string id;
    Kind kind;
    const Formula* formula;
    const KineticLaw* localScope;
};

std::vector<AssignmentNode> assignmentNodes(const Model& model, const std::vector<Formula>& formulas) {
    using Kind = AssignmentNode::Kind;
    std::vector<AssignmentNode> nodes;
    for (const Formula& formula : formulas) {
        if (formula.place != Place::rule) continue;
        const Rule* rule = static_cast<const Rule*>(formula.element);
        if (rule->isAssignment()) nodes.push_back({rule->getVariable(), Kind::rule, &formula, nullptr});
    }
    for (const Formula& formula : formulas) {
        if (formula.place != Place::initialAssignment) continue;
        const InitialAssignment* assignment = static_cast<const InitialAssignment*>(formula.element);
        nodes.push_back({assignment->getSymbol(), Kind::assignment, &formula, nullptr});
    }
    if (model.getLevel() > 2 || (model.getLevel() == 2 && model.getVersion() > 1)) {
        for (const Formula& formula : formulas) {
            if (formula.place != Place::law) continue;
            const Reaction* reaction = static_cast<const Reaction*>(formula.holder);
            nodes.push_back({reaction->getId(), Kind::law, &formula, reaction->getKineticLaw()});
        }
    }
    return nodes;
}

// The nodes with edges from each to the others whose identifiers its formula names, as
// checkFormula noted them.
void checkAssignmentCycles(const std::vector<AssignmentNode>& nodes) {
    std::unordered_multimap<std::string, std::size_t> byId;
    for (std::size_t i = 0; i < nodes.size(); ++i) byId.emplace(nodes[i].id, i);

    Graph reads(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        std::unordered_set<std::string> seen;
        for (const char* name : nodes[i].formula->noted) {
            auto range = byId.equal_range(name);
            if (range.first == range.second) continue;  // most names are set by no assignment
            const KineticLaw* scope = nodes[i].localScope;
            if (scope != nullptr && scope->getParameter(name) != nullptr) continue;  // local parameters too, from Level 3 on
            if (!seen.insert(name).second) continue;
            for (auto it = range.first; it != range.second; ++it) {
                // An initial assignment is read at the start alone; a rule's variable at
                // every time. A rule that names its own variable is a cycle of one.
                reads.addEdge(i, it->second);
            }
        }
    }

    const char* kindNames[] = {"assignment rules", "initial assignments", "kinetic laws"};
    std::vector<std::size_t> order;
    std::vector<std::size_t> cycle = reads.findCycle(order);
    if (!cycle.empty()) {
        std::vector<std::string> path;
        std::set<int> kinds;
        for (std::size_t node : cycle) {
            path.push_back(nodes[node].id);
            kinds.insert(nodes[node].kind);
        }
        std::string who;
        std::size_t k = 0;
        for (int kind : kinds) {
            who += (k == 0 ? "" : k + 1 == kinds.size() ? " and " : ", ") + std::string(kindNames[kind]);
            ++k;
        }
        throw GuardRefusal(who + " form a cycle: " + joinPath(path));
    }
    std::vector<std::size_t> next, length;
    reads.longestPaths(order, next, length);
    std::vector<std::string> names;
    for (const AssignmentNode& node : nodes) names.push_back(node.id);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (length[i] > maxDependencyChain) {
            throw GuardRefusal("assignments depend on each other in a chain longer than " +
                               std::to_string(maxDependencyChain) + ": " + longPath(i, next, names));
        }
    }
}

// Every formula of the model checked by checkFormula; a refusal takes the model's formulas
// apart first.
void checkFormulas(std::vector<Formula>& formulas, const IdSet& toNote = {}, const ModelNames* names = nullptr) {
    try {
        for (Formula& formula : formulas) checkFormula(formula, toNote, names);
    } catch (const GuardRefusal&) {
        // Any other formula may be as deep (Level 1 formulas are parsed from their text
        // only now); none of them is freed by recursion.
        for (const Formula& formula : formulas) {
            if (formula.math != nullptr) dismantle(formula.math);
        }
        throw;
    }
}

// What the model's formulas may name, where libSBML's own checks let names that the model
// does not define pass; null where they refuse them (from Level 2 Version 2 on), in their
// own words.
std::unique_ptr<ModelNames> namesToCheck(const Model& model) {
    const unsigned int severity = SBMLError(ApplyCiMustBeModelComponent, model.getLevel(), model.getVersion()).getSeverity();
    if (severity == LIBSBML_SEV_ERROR || severity == LIBSBML_SEV_FATAL) return nullptr;
    std::unique_ptr<ModelNames> names(new ModelNames);
    for (const ListOf* list : {static_cast<const ListOf*>(model.getListOfCompartments()),
                               static_cast<const ListOf*>(model.getListOfSpecies()),
                               static_cast<const ListOf*>(model.getListOfParameters()),
                               static_cast<const ListOf*>(model.getListOfReactions())}) {
        for (unsigned int n = 0; n < list->size(); ++n) names->values.insert(list->get(n)->getId());
    }
    for (unsigned int r = 0; r < model.getNumReactions(); ++r) {
        const Reaction* reaction = model.getReaction(r);
        for (const ListOf* list : {reaction->getListOfReactants(), reaction->getListOfProducts()}) {
            for (unsigned int n = 0; n < list->size(); ++n) {
                if (list->get(n)->isSetId()) names->values.insert(list->get(n)->getId());
            }
        }
    }
    for (unsigned int n = 0; n < model.getNumFunctionDefinitions(); ++n) {
        names->functions.insert(model.getFunctionDefinition(n)->getId());
    }
    return names;
}

// A species whose rate would have more than maxReactionsPerSpecies terms, as modelFormulas
// counted them; a boundary species has no rate.
void checkReactionsPerSpecies(const Model& model, const RateTerms& terms) {
    for (const std::string& species : terms.pastLimit) {
        const Species* changed = model.getSpecies(species);
        if (changed != nullptr && changed->getBoundaryCondition()) continue;
        throw GuardRefusal("species " + inQuotes(species) + " is changed by more than " +
                           std::to_string(maxReactionsPerSpecies) + " reactions: its rate would be a sum nested that deep");
    }
}

// Everything that guardModel asks of one model: the document's or a model definition.
void guardOneModel(const Model& model) {
    RateTerms terms;
    std::vector<Formula> formulas = modelFormulas(model, &terms);
    const std::vector<AssignmentNode> assignments = assignmentNodes(model, formulas);
    IdSet assigned;
    for (const AssignmentNode& node : assignments) assigned.insert(node.id);
    std::unique_ptr<ModelNames> names = namesToCheck(model);
    checkFormulas(formulas, assigned, names.get());
    checkFunctionDefinitions(model, formulas);
    checkAssignmentCycles(assignments);
    checkReactionsPerSpecies(model, terms);
}

}  // namespace

void guardInputFile(const std::string& path, std::string* misreadMath) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return;  // missing: libSBML reports it
    if (!S_ISREG(status.st_mode)) throw GuardRefusal("input is not a regular file");

    std::unique_ptr<std::istream> stream = openAsLibsbmlDoes(path);
    if (stream == nullptr || !*stream) return;

    xmlInitParser();
    xmlSAXHandler handler = {};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = startElement;
    handler.endElementNs = endElement;
    handler.characters = characters;
    handler.serror = quiet;
    ScanState state;
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlCreatePushParserCtxt(&handler, &state, nullptr, 0, nullptr));
    if (context == nullptr) return;
    state.context = context.get();
    // No entity is expanded and nothing is fetched; libxml2's own size limits do not
    // stop the scan before libSBML's reader would stop.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);

    std::vector<char> buffer(1 << 16);
    while (state.refusal.empty() && context->wellFormed) {
        stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize got = stream->gcount();
        bool last = got < static_cast<std::streamsize>(buffer.size());
        xmlParseChunk(context.get(), buffer.data(), static_cast<int>(got), last ? 1 : 0);
        if (last) break;
    }
    if (!state.refusal.empty()) throw GuardRefusal(state.refusal);
    if (misreadMath != nullptr) *misreadMath = state.misread;
}

void guardModelMath(SBMLDocument& document) {
    const Model* model = document.getModel();
    if (model == nullptr) return;
    std::vector<Formula> formulas = modelFormulas(*model);
    checkFormulas(formulas);
}

void guardModel(SBMLDocument& document) {
    if (document.getModel() != nullptr) guardOneModel(*document.getModel());
    // libSBML's comp checks validate each model definition as a model, and the flattening
    // copies them into the model.
    const CompSBMLDocumentPlugin* comp = static_cast<const CompSBMLDocumentPlugin*>(document.getPlugin("comp"));
    for (unsigned int n = 0; comp != nullptr && n < comp->getNumModelDefinitions(); ++n) {
        const ModelDefinition* definition = comp->getModelDefinition(n);
        try {
            guardOneModel(*definition);
        } catch (const GuardRefusal& refusal) {
            throw GuardRefusal("model definition " + inQuotes(definition->getId()) + ", " + refusal.what());
        }
    }
}

}  // namespace velkor
