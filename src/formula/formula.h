// The formula translator: turns a libSBML formula tree into the text of one expression in
// the syntax of a target language (R, the C-like code of mrgsolve, MATLAB or Julia), and,
// through a walk of its own at the end of this file, into the syntax of ubiquity.
//
// Every text producer works on a deep copy of the caller's tree, rewrites that copy in up to
// five stages and hands it to libSBML's L3 infix writer (a tree that no stage changes is
// handed over as it stands):
//   1. expandMathML replaces MathML constructs that no target has by equivalents that all of
//      them have;
//   2. rewriteForDialect adapts the tree to one target;
//   3. for the C-like target only, doubleLiterals writes every integral number as a
//      floating-point literal;
//   4. parenthesiseNegativeOperands encloses the negative operands that a target would
//      misread without parentheses;
//   5. numbersAsText writes the numbers as libSBML would, but faster.
// Whatever is not rewritten is written exactly as libSBML writes it.
//
// Ownership: the rewriters change the node they are given in place and return either that
// node or a new tree built from deep copies; the caller owns both. The node builders take
// ownership of the operands they are given and return a new node that the caller owns.
#ifndef VELKOR_FORMULA_FORMULA_H
#define VELKOR_FORMULA_FORMULA_H

#include "classic_locale.h"

#include <sbml/SBMLTypes.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

LIBSBML_CPP_NAMESPACE_USE

namespace velkor {

// The target syntaxes. The numbers are part of the interface (R passes them as integers).
enum class Dialect { R = 0, CLike = 1, Matlab = 2, Julia = 3 };

namespace detail {

// What sets the dialects apart. Everything else in the rewrite is common to all of them.
struct DialectRules {
  const char* notANumber;   // name written for NaN
  const char* infinity;     // name written for plus infinity (minus infinity: a minus before it)
  const char* ifelse;       // function that piecewise becomes: (condition, value, otherwise)
  const char* powerCall;    // function that a power becomes, or null to keep x^y
  const char* ceilingCall;  // function that ceiling becomes, or null to keep libSBML's name
  bool truthAsNumber;       // true, false, not and xor written as numbers and comparisons
  bool expandXor;           // xor written with and, or and negation
  bool piAsAtan;            // pi written as 4 * atan(1)
  bool floatLiterals;       // integral numbers written as floating-point literals
  const char* absCall;      // function that abs becomes, or null to keep "abs"
  const char* gammaCall;    // factorial(x) written as this gamma function of x + 1, or null to keep it
  const char* minCall;      // min as nested two-operand calls of this function, or null for n-ary min
  const char* maxCall;      // max likewise
  bool booleanConditions;   // a condition must be a truth value: a number x is written as x != 0
  bool floatPowerBase;      // an integral base of a power written as a floating-point literal
};

inline const DialectRules& dialectRules(Dialect dialect) {
  static const DialectRules rules[] = {
      // NaN  infinity    ifelse           power    ceiling    truth  xor    pi     floats
      //      abs     factorial  min     max     conditions  power base
      {"NaN", "Inf",      "ifelse",        nullptr, "ceiling", true,  true,  false, false,  // R
       nullptr, nullptr,  nullptr, nullptr, false, false},
      {"NAN", "INFINITY", "velkor_ifelse", "pow",   nullptr,   false, true,  true,  true,   // C-like
       "fabs",  "tgamma", "fmin",  "fmax",  false, false},
      {"NaN", "Inf",      "velkor_ifelse", nullptr, nullptr,   false, false, false, false,  // MATLAB
       nullptr, nullptr,  "min",   "max",   false, false},
      {"NaN", "Inf",      "ifelse",        nullptr, nullptr,   false, false, false, false,  // Julia
       nullptr, "gamma",  nullptr, nullptr, true,  true},
  };
  return rules[static_cast<int>(dialect)];
}

}  // namespace detail

// The one writer-settings object of the process: libSBML's defaults, units not written.
inline L3ParserSettings& l3WriterSettings() {
  static L3ParserSettings settings;
  static bool initialised = false;
  if (!initialised) {
    settings.setParseUnits(false);
    initialised = true;
  }
  return settings;
}

// ---- Node builders -------------------------------------------------------------------

inline ASTNode* opNode(ASTNodeType_t type, ASTNode* first, ASTNode* second = nullptr) {
  ASTNode* node = new ASTNode(type);
  node->addChild(first);
  if (second != nullptr) node->addChild(second);
  return node;
}

inline ASTNode* callNode(const char* name, ASTNode* first, ASTNode* second = nullptr) {
  ASTNode* node = opNode(AST_FUNCTION, first, second);
  node->setName(name);
  return node;
}

inline ASTNode* nameNode(const char* name) {
  ASTNode* node = new ASTNode(AST_NAME);
  node->setName(name);
  return node;
}

inline ASTNode* realNode(double value) {
  ASTNode* node = new ASTNode(AST_REAL);
  node->setValue(value);
  return node;
}

// 1 / node.
inline ASTNode* reciprocal(ASTNode* node) {
  return opNode(AST_DIVIDE, realNode(1.0), node);
}

// ---- Walks ----------------------------------------------------------------------------

// Whether a node of the tree (none for a null tree) is one that found picks, asking the
// nodes in pre-order (parents before children, children in order) until one is. The walk
// keeps its own stack: libSBML holds a species' sum of terms one level per term, and the
// C stack would not take a recursion that deep.
template <typename Found>
inline bool anyNode(const ASTNode* root, Found found) {
  std::vector<const ASTNode*> pending{root};
  while (!pending.empty()) {
    const ASTNode* node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    if (found(*node)) return true;
    for (unsigned int i = node->getNumChildren(); i > 0; --i) pending.push_back(node->getChild(i - 1));
  }
  return false;
}

namespace detail {

inline ASTNode* integerNode(long value) {
  ASTNode* node = new ASTNode(AST_INTEGER);
  node->setValue(value);
  return node;
}

// A deep copy of child i of node.
inline ASTNode* copyOfChild(const ASTNode* node, unsigned int i) {
  return node->getChild(i)->deepCopy();
}

// Whether value is a whole number within the range of a 64-bit signed integer.
inline bool isWholeNumber(double value) {
  // 2^63 is exact in a double; the cast below is only defined inside [-2^63, 2^63).
  const double limit = 9223372036854775808.0;
  if (!(value >= -limit && value < limit)) return false;
  return static_cast<double>(static_cast<std::int64_t>(value)) == value;
}

// Whether node is a number of exactly this value (an integer 10 or a real 10.0 alike).
inline bool isNumberOfValue(const ASTNode* node, double value) {
  return node->isNumber() && node->getValue() == value;
}

// Replaces each child of node by what rewrite makes of it, first child first.
template <typename Rewrite>
inline void rewriteChildren(ASTNode* node, Rewrite rewrite) {
  for (unsigned int i = 0; i < node->getNumChildren(); ++i) {
    ASTNode* child = node->getChild(i);
    ASTNode* rewritten = rewrite(child);
    if (rewritten != child) node->replaceChild(i, rewritten, true);
  }
}

}  // namespace detail

// ---- Stage 1: MathML constructs that no target has ------------------------------------

namespace detail {

// The function that an inverse trigonometric function becomes, or null for other nodes.
inline const char* inverseTrigName(ASTNodeType_t type) {
  switch (type) {
    case AST_FUNCTION_ARCCOS: return "acos";
    case AST_FUNCTION_ARCCOSH: return "acosh";
    case AST_FUNCTION_ARCSIN: return "asin";
    case AST_FUNCTION_ARCSINH: return "asinh";
    case AST_FUNCTION_ARCTAN: return "atan";
    case AST_FUNCTION_ARCTANH: return "atanh";
    default: return nullptr;
  }
}

// The function applied to the reciprocal of the argument for an inverse reciprocal
// trigonometric function, or null for other nodes.
inline const char* inverseReciprocalTrigName(ASTNodeType_t type) {
  switch (type) {
    case AST_FUNCTION_ARCCOT: return "atan";
    case AST_FUNCTION_ARCCOTH: return "atanh";
    case AST_FUNCTION_ARCCSC: return "asin";
    case AST_FUNCTION_ARCCSCH: return "asinh";
    case AST_FUNCTION_ARCSEC: return "acos";
    case AST_FUNCTION_ARCSECH: return "acosh";
    default: return nullptr;
  }
}

// The function whose reciprocal a reciprocal trigonometric function is; AST_UNKNOWN for
// other nodes.
inline ASTNodeType_t reciprocalTrigOf(ASTNodeType_t type) {
  switch (type) {
    case AST_FUNCTION_COT: return AST_FUNCTION_TAN;
    case AST_FUNCTION_COTH: return AST_FUNCTION_TANH;
    case AST_FUNCTION_CSC: return AST_FUNCTION_SIN;
    case AST_FUNCTION_CSCH: return AST_FUNCTION_SINH;
    case AST_FUNCTION_SEC: return AST_FUNCTION_COS;
    case AST_FUNCTION_SECH: return AST_FUNCTION_COSH;
    default: return AST_UNKNOWN;
  }
}

// The sign of x as a number: (2 * (x >= 0)) - 1.
inline ASTNode* signOf(ASTNode* x) {
  return opNode(AST_MINUS,
                opNode(AST_TIMES, realNode(2.0), opNode(AST_RELATIONAL_GEQ, x, realNode(0.0))),
                realNode(1.0));
}

// The root of degree child 0 of child 1 of a root node with two children.
inline ASTNode* expandRoot(const ASTNode* node) {
  const ASTNode* degree = node->getChild(0);
  if (isNumberOfValue(degree, 2.0)) return opNode(AST_FUNCTION_ROOT, integerNode(2), copyOfChild(node, 1));
  if (degree->isNumber() && isWholeNumber(degree->getValue()) &&
      static_cast<std::int64_t>(degree->getValue()) % 2 != 0) {
    // An odd root is defined below zero: sign(x) * (sign(x) * x)^(1/degree).
    ASTNode* power = opNode(AST_POWER, opNode(AST_TIMES, signOf(copyOfChild(node, 1)), copyOfChild(node, 1)),
                            reciprocal(copyOfChild(node, 0)));
    return opNode(AST_TIMES, signOf(copyOfChild(node, 1)), power);
  }
  return opNode(AST_POWER, copyOfChild(node, 1), reciprocal(copyOfChild(node, 0)));
}

// Whether expandMathML rewrites node itself (its operands aside).
inline bool rewrittenByExpansion(const ASTNode* node) {
  const ASTNodeType_t type = node->getType();
  const unsigned int n = node->getNumChildren();
  switch (type) {
    case AST_PLUS:
    case AST_TIMES:
    case AST_LOGICAL_AND:
    case AST_LOGICAL_OR:
      return n <= 1;
    case AST_LOGICAL_XOR:
      return n <= 1 || n >= 3;
    case AST_FUNCTION_MIN:
    case AST_FUNCTION_MAX:
      return n == 1;
    case AST_NAME_AVOGADRO:
    case AST_CONSTANT_E:
      return true;
    case AST_FUNCTION_LOG:
    case AST_FUNCTION_ROOT:
    case AST_FUNCTION_QUOTIENT:
    case AST_FUNCTION_REM:
    case AST_LOGICAL_IMPLIES:
      return n == 2;
    default:
      return n >= 1 && (inverseTrigName(type) != nullptr || inverseReciprocalTrigName(type) != nullptr ||
                        reciprocalTrigOf(type) != AST_UNKNOWN);
  }
}

// Whether expandMathML leaves node and every node below it as they are.
inline bool keptByExpansion(const ASTNode* node) {
  return !velkor::anyNode(node, [](const ASTNode& below) { return rewrittenByExpansion(&below); });
}

}  // namespace detail

// Rewrites node (children first) into constructs that every target has. Returns node itself,
// changed in place, or a new tree; null for null.
inline ASTNode* expandMathML(ASTNode* node) {
  if (node == nullptr) return nullptr;
  detail::rewriteChildren(node, [](ASTNode* child) { return expandMathML(child); });
  if (!detail::rewrittenByExpansion(node)) return node;

  const ASTNodeType_t type = node->getType();
  const unsigned int n = node->getNumChildren();
  auto copy = [node](unsigned int i) { return detail::copyOfChild(node, i); };
  const bool nary = type == AST_PLUS || type == AST_TIMES || type == AST_LOGICAL_AND ||
                    type == AST_LOGICAL_OR || type == AST_LOGICAL_XOR;

  if (nary && n == 0) {
    switch (type) {
      case AST_PLUS: return realNode(0.0);
      case AST_TIMES: return realNode(1.0);
      case AST_LOGICAL_AND: return new ASTNode(AST_CONSTANT_TRUE);
      default: return new ASTNode(AST_CONSTANT_FALSE);
    }
  }
  if (nary && n == 1) return copy(0);
  // The least or greatest of one operand is that operand.
  if ((type == AST_FUNCTION_MIN || type == AST_FUNCTION_MAX) && n == 1) return copy(0);
  if (type == AST_LOGICAL_XOR && n >= 3) {
    ASTNode* chain = opNode(AST_LOGICAL_XOR, copy(0), copy(1));
    for (unsigned int i = 2; i < n; ++i) chain = opNode(AST_LOGICAL_XOR, chain, copy(i));
    return chain;
  }
  if (type == AST_NAME_AVOGADRO) return realNode(node->getReal());
  if (type == AST_CONSTANT_E) return opNode(AST_FUNCTION_EXP, realNode(1.0));

  if (n >= 1) {
    if (const char* name = detail::inverseTrigName(type)) return callNode(name, copy(0));
    if (const char* name = detail::inverseReciprocalTrigName(type))
      return callNode(name, reciprocal(copy(0)));
    const ASTNodeType_t plain = detail::reciprocalTrigOf(type);
    if (plain != AST_UNKNOWN) return reciprocal(opNode(plain, copy(0)));
  }

  if (n == 2) {
    switch (type) {
      case AST_FUNCTION_LOG:
        if (detail::isNumberOfValue(node->getChild(0), 10.0))
          return opNode(AST_FUNCTION_LOG, detail::integerNode(10), copy(1));
        return opNode(AST_DIVIDE, opNode(AST_FUNCTION_LN, copy(1)),
                      opNode(AST_FUNCTION_LN, copy(0)));
      case AST_FUNCTION_ROOT:
        return detail::expandRoot(node);
      case AST_FUNCTION_QUOTIENT:
        return opNode(AST_FUNCTION_FLOOR, opNode(AST_DIVIDE, copy(0), copy(1)));
      case AST_FUNCTION_REM:
        // a - b * floor(a / b)
        return opNode(AST_MINUS, copy(0),
                      opNode(AST_TIMES, copy(1),
                             opNode(AST_FUNCTION_FLOOR, opNode(AST_DIVIDE, copy(0), copy(1)))));
      case AST_LOGICAL_IMPLIES:
        return opNode(AST_LOGICAL_OR, opNode(AST_LOGICAL_NOT, copy(0)), copy(1));
      default:
        break;
    }
  }
  return node;
}

// ---- Stage 2: one target's syntax -----------------------------------------------------

namespace detail {

// Turns node in place into a call of the named function over its own children.
inline ASTNode* becomeCall(ASTNode* node, const char* name) {
  // setName would turn an operator into a plain name: the type goes first.
  node->setType(AST_FUNCTION);
  node->setName(name);
  return node;
}

// The value node stands for false when it is 0: "node == 0" where truth is numeric,
// "!node" otherwise.
inline ASTNode* negation(ASTNode* node, const DialectRules& rules) {
  if (rules.truthAsNumber) return opNode(AST_RELATIONAL_EQ, node, realNode(0.0));
  return opNode(AST_LOGICAL_NOT, node);
}

// A condition as the dialect reads it. Where only truth values are conditions, any other
// value x stands for x != 0: SBML reads a non-zero number as true.
inline ASTNode* asCondition(ASTNode* node, const DialectRules& rules) {
  if (!rules.booleanConditions || node->isBoolean()) return node;
  return opNode(AST_RELATIONAL_NEQ, node, realNode(0.0));
}

// min or max of two or more operands as nested two-operand calls of name, first operands
// innermost: name(name(a, b), c).
inline ASTNode* nestedPairs(const ASTNode* node, const char* name) {
  ASTNode* nested = callNode(name, copyOfChild(node, 0), copyOfChild(node, 1));
  for (unsigned int i = 2; i < node->getNumChildren(); ++i) nested = callNode(name, nested, copyOfChild(node, i));
  return nested;
}

// Piecewise as nested calls of the dialect's ifelse, first piece outermost.
inline ASTNode* piecewiseAsCalls(const ASTNode* node, const DialectRules& rules) {
  const unsigned int n = node->getNumChildren();
  ASTNode* result = n % 2 == 1 ? copyOfChild(node, n - 1) : nameNode(rules.notANumber);
  for (unsigned int piece = n / 2; piece >= 1; --piece) {
    // ifelse(condition, value, what the later pieces give)
    ASTNode* call = callNode(rules.ifelse, asCondition(copyOfChild(node, 2 * piece - 1), rules),
                             copyOfChild(node, 2 * piece - 2));
    call->addChild(result);
    result = call;
  }
  return result;
}

// A relation over three or more operands as the and of the relations between neighbours.
inline ASTNode* relationChain(const ASTNode* node) {
  ASTNode* chain = new ASTNode(AST_LOGICAL_AND);
  for (unsigned int i = 0; i + 1 < node->getNumChildren(); ++i)
    chain->addChild(opNode(node->getType(), copyOfChild(node, i), copyOfChild(node, i + 1)));
  return chain;
}

}  // namespace detail

inline ASTNode* doubleLiteral(const ASTNode* node);

// Rewrites node (children first) for the dialect. Returns node itself, changed in place, or
// a new tree; null for null.
inline ASTNode* rewriteForDialect(ASTNode* node, Dialect dialect) {
  if (node == nullptr) return nullptr;
  detail::rewriteChildren(node, [dialect](ASTNode* child) { return rewriteForDialect(child, dialect); });

  const detail::DialectRules& rules = detail::dialectRules(dialect);
  const unsigned int n = node->getNumChildren();
  auto copy = [node](unsigned int i) { return detail::copyOfChild(node, i); };
  using detail::negation;
  if (rules.booleanConditions && node->isLogical()) {
    // The operands of and, or, xor and not are conditions.
    for (unsigned int i = 0; i < n; ++i) {
      if (!node->getChild(i)->isBoolean()) node->replaceChild(i, detail::asCondition(copy(i), rules), true);
    }
  }
  switch (node->getType()) {
    case AST_POWER:
    case AST_FUNCTION_POWER:
      if (rules.floatPowerBase && n == 2) {
        // An integer raised to an integer stays an integer where numbers have types, which
        // overflows or refuses a negative exponent.
        if (ASTNode* literal = doubleLiteral(node->getChild(0))) node->replaceChild(0, literal, true);
      }
      return rules.powerCall != nullptr ? detail::becomeCall(node, rules.powerCall) : node;
    case AST_FUNCTION_ABS:
      return rules.absCall != nullptr ? detail::becomeCall(node, rules.absCall) : node;
    case AST_FUNCTION_FACTORIAL:
      // x! = gamma(x + 1)
      if (rules.gammaCall == nullptr || n != 1) return node;
      return callNode(rules.gammaCall, opNode(AST_PLUS, copy(0), realNode(1.0)));
    case AST_FUNCTION_MIN:
      return rules.minCall != nullptr && n >= 2 ? detail::nestedPairs(node, rules.minCall) : node;
    case AST_FUNCTION_MAX:
      return rules.maxCall != nullptr && n >= 2 ? detail::nestedPairs(node, rules.maxCall) : node;
    case AST_CONSTANT_FALSE:
      return rules.truthAsNumber ? realNode(0.0) : node;
    case AST_CONSTANT_TRUE:
      return rules.truthAsNumber ? realNode(1.0) : node;
    case AST_CONSTANT_PI:
      return rules.piAsAtan ? opNode(AST_TIMES, realNode(4.0), callNode("atan", realNode(1.0))) : node;
    case AST_FUNCTION_CEILING:
      return rules.ceilingCall != nullptr ? detail::becomeCall(node, rules.ceilingCall) : node;
    case AST_FUNCTION_LN:
      return detail::becomeCall(node, "log");
    case AST_FUNCTION_PIECEWISE:
      return detail::piecewiseAsCalls(node, rules);
    case AST_LOGICAL_NOT:
      return rules.truthAsNumber && n == 1 ? negation(copy(0), rules) : node;
    case AST_LOGICAL_XOR:
      if (!rules.expandXor || n != 2) return node;
      return opNode(AST_LOGICAL_OR, opNode(AST_LOGICAL_AND, copy(0), negation(copy(1), rules)),
                    opNode(AST_LOGICAL_AND, negation(copy(0), rules), copy(1)));
    default:
      break;
  }
  if (node->isRelational()) {
    if (n >= 3) return detail::relationChain(node);
    if (n <= 1) return rules.truthAsNumber ? realNode(1.0) : new ASTNode(AST_CONSTANT_TRUE);
    return node;
  }
  if (node->isNumber()) {
    if (node->isNaN()) return nameNode(rules.notANumber);
    if (node->isInfinity()) return nameNode(rules.infinity);
    if (node->isNegInfinity()) return opNode(AST_MINUS, nameNode(rules.infinity));
  }
  return node;
}

// ---- Stage 3: floating-point literals -------------------------------------------------

// A name node holding the integral number node as a floating-point literal ("2.0",
// "1e+17"), or null when node is not an integral number.
inline ASTNode* doubleLiteral(const ASTNode* node) {
  if (!node->isNumber() || node->isNaN() || node->isInfinity() || node->isNegInfinity()) return nullptr;
  const double value = node->getValue();
  if (!node->isInteger() && !node->isRational() && !detail::isWholeNumber(value)) return nullptr;
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(17);
  text << value;
  std::string literal = text.str();
  if (literal.find('.') == std::string::npos && literal.find('e') == std::string::npos) literal += ".0";
  return nameNode(literal.c_str());
}

// Replaces every integral number below node by its floating-point literal, keeping the
// integer base of a logarithm and degree of a root (libSBML writes those as log10 and sqrt).
inline void doubleLiterals(ASTNode* node) {
  const unsigned int n = node->getNumChildren();
  const ASTNodeType_t type = node->getType();
  const unsigned int first = n == 2 && (type == AST_FUNCTION_LOG || type == AST_FUNCTION_ROOT) ? 1 : 0;
  for (unsigned int i = first; i < n; ++i) {
    if (ASTNode* literal = doubleLiteral(node->getChild(i)))
      node->replaceChild(i, literal, true);
    else
      doubleLiterals(node->getChild(i));
  }
}

// ---- Stage 4: negative operands --------------------------------------------------------

namespace detail {

// Whether libSBML writes node beginning with a minus sign of its own: a negative number (a
// rational it writes in parentheses), a floating-point literal of one, or, when counted, a
// unary minus.
inline bool writtenWithMinus(const ASTNode* node, bool unaryMinus) {
  if (node->isNumber()) return !node->isRational() && !node->isNaN() && std::signbit(node->getValue());
  if (node->getType() == AST_NAME) return node->getName() != nullptr && node->getName()[0] == '-';
  return unaryMinus && node->getType() == AST_MINUS && node->getNumChildren() == 1;
}

// node in parentheses: libSBML writes a call without a name as its argument in parentheses.
inline ASTNode* parenthesised(ASTNode* node) {
  return callNode("", node);
}

}  // namespace detail

// Encloses in parentheses, below node, every operand whose own minus sign would be misread:
// a negative number or a unary minus right behind a unary minus ("--2" is a decrement in
// C++ and MATLAB and no expression in Julia), and a negative number as the base of a power
// ("-3^2" is -(3^2) in R, MATLAB and Julia). libSBML already encloses a unary minus that is
// the base of a power.
inline void parenthesiseNegativeOperands(ASTNode* node) {
  const ASTNodeType_t type = node->getType();
  const unsigned int n = node->getNumChildren();
  for (unsigned int i = 0; i < n; ++i) {
    ASTNode* child = node->getChild(i);
    parenthesiseNegativeOperands(child);
    const bool behindUnaryMinus = type == AST_MINUS && n == 1 && detail::writtenWithMinus(child, true);
    const bool negativeBase = (type == AST_POWER || type == AST_FUNCTION_POWER) && i == 0 &&
                              detail::writtenWithMinus(child, false);
    if (behindUnaryMinus || negativeBase) node->replaceChild(i, detail::parenthesised(child->deepCopy()), true);
  }
}

// ---- Stage 5: numbers as text -----------------------------------------------------------

namespace detail {

// %.15g in the C locale, as libSBML writes a number.
inline std::string generalNumber(double value) {
  static thread_local std::ostringstream text = [] {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(15);
    return stream;
  }();
  text.str("");
  text << value;
  return text.str();
}

// The text that libSBML's L3 writer gives a number (units are not written).
inline std::string numberText(const ASTNode* node) {
  if (node->isRational()) {
    // its integers go through printf's %d
    return "(" + std::to_string(static_cast<int>(node->getNumerator())) + "/" +
           std::to_string(static_cast<int>(node->getDenominator())) + ")";
  }
  const double value = node->isInteger() ? static_cast<double>(node->getInteger()) : node->getReal();
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0 && std::signbit(value)) return "-0";
  if (node->getType() == AST_REAL_E) {
    const double mantissa = node->getMantissa();
    if (!(mantissa >= 1e14 || mantissa <= -1e14 || (mantissa < 1e-4 && mantissa > -1e-4)))
      return generalNumber(mantissa) + "e" + std::to_string(static_cast<int>(node->getExponent()));
  }
  return generalNumber(value);
}

// The numbers that libSBML's writer reads by value keep their nodes: the integer zero of its
// modulo pattern, and the integer base and degree (children 0) of log10 and sqrt.
inline bool writtenAsText(const ASTNode* node) {
  return node->isNumber() && !(node->isInteger() && node->getInteger() == 0);
}

}  // namespace detail

// Replaces every number below node by a name that holds the number's text as libSBML writes
// it. libSBML formats each number with the process's locale switched to "C" and back, which
// costs more than the rest of the writing; a name is written as it stands.
inline void numbersAsText(ASTNode* node) {
  const unsigned int n = node->getNumChildren();
  const ASTNodeType_t type = node->getType();
  const bool keepsFirst = n == 2 && (type == AST_FUNCTION_LOG || type == AST_FUNCTION_ROOT);
  for (unsigned int i = 0; i < n; ++i) {
    ASTNode* child = node->getChild(i);
    if (child->isNumber()) {
      if (!(keepsFirst && i == 0) && detail::writtenAsText(child))
        node->replaceChild(i, nameNode(detail::numberText(child).c_str()), true);
    } else {
      numbersAsText(child);
    }
  }
}

// ---- Queries and text producers -------------------------------------------------------

// Whether the tree holds a node of the type anywhere; false for a null tree.
inline bool hasNodeOfType(const ASTNode* node, ASTNodeType_t type) {
  return anyNode(node, [type](const ASTNode& below) { return below.getType() == type; });
}

inline bool hasPiecewise(const ASTNode* node) { return hasNodeOfType(node, AST_FUNCTION_PIECEWISE); }

namespace detail {

// libSBML's L3 infix text of tree as it stands; "" when the writer gives nothing.
inline std::string l3Text(const ASTNode* tree) {
  char* written = SBML_formulaToL3StringWithSettings(tree, &l3WriterSettings());
  if (written == nullptr) return "";
  std::string text(written);
  std::free(written);
  return text;
}

}  // namespace detail

// libSBML's L3 infix text of the tree itself, unrewritten; "" for a null tree.
inline std::string serialiseL3(const ASTNode* tree) {
  if (tree == nullptr) return "";
  return detail::l3Text(tree);
}

// A copy of tree (not null) after expandMathML; the caller's tree is not changed.
inline std::unique_ptr<ASTNode> expandedCopy(const ASTNode* tree) {
  std::unique_ptr<ASTNode> copy(tree->deepCopy());
  ASTNode* expanded = expandMathML(copy.get());
  if (expanded == copy.get()) return copy;
  return std::unique_ptr<ASTNode>(expanded);
}

namespace detail {

// Whether no rewrite changes node or a node below it in the dialect, so that libSBML's
// writer gives the tree's text as it stands: sums and products of two or more operands,
// differences, quotients, names, calls of functions the model defines, powers where the
// dialect keeps x^y (with a base that is not a number, where the dialect writes an
// integral base as a floating-point literal), and finite numbers not below zero, where
// numbers may be written as they stand (not in a dialect of floating-point literals).
inline bool plainInDialect(const ASTNode* node, const DialectRules& rules, bool numbers) {
  const unsigned int n = node->getNumChildren();
  switch (node->getType()) {
    case AST_PLUS:
    case AST_TIMES:
      if (n < 2) return false;
      break;
    case AST_MINUS:
      // a unary minus of a unary minus is put in parentheses
      if (n == 1 && node->getChild(0)->getType() == AST_MINUS && node->getChild(0)->getNumChildren() == 1) return false;
      break;
    case AST_DIVIDE:
    case AST_FUNCTION:
      break;
    case AST_NAME:
    case AST_NAME_TIME:
      return true;
    case AST_POWER:
    case AST_FUNCTION_POWER:
      // a number as the base may become a floating-point literal
      if (rules.powerCall != nullptr || (rules.floatPowerBase && n >= 1 && node->getChild(0)->isNumber())) return false;
      break;
    case AST_INTEGER:
    case AST_REAL:
    case AST_REAL_E:
      return numbers && !rules.floatLiterals && std::isfinite(node->getValue()) && !std::signbit(node->getValue());
    default:
      return false;
  }
  for (unsigned int i = 0; i < n; ++i)
    if (!plainInDialect(node->getChild(i), rules, numbers)) return false;
  return true;
}

}  // namespace detail

// What read makes of tree (not null) after expandMathML: of the tree itself when the
// expansion keeps it, else of an expanded copy. The caller's tree is not changed.
template <typename Read>
inline auto withExpansion(const ASTNode* tree, Read read) -> decltype(read(tree)) {
  if (detail::keptByExpansion(tree)) return read(tree);
  return read(expandedCopy(tree).get());
}

// The text of tree in the dialect; "" for a null tree. The caller's tree is not changed: a
// tree that a rewrite changes is rewritten in a copy. Numbers are written by libSBML only
// in the "C" locale (see numbersAsText).
inline std::string formulaToDialect(const ASTNode* tree, Dialect dialect) {
  if (tree == nullptr) return "";
  if (detail::plainInDialect(tree, detail::dialectRules(dialect), ClassicLocale::inForce()))
    return detail::l3Text(tree);
  std::unique_ptr<ASTNode> current = expandedCopy(tree);
  // A condition at the root becomes a number: 1 * (condition).
  if (current->isBoolean()) current.reset(opNode(AST_TIMES, realNode(1.0), current.release()));

  ASTNode* rewritten = rewriteForDialect(current.get(), dialect);
  if (rewritten != current.get()) current.reset(rewritten);
  if (detail::dialectRules(dialect).floatLiterals) {
    if (ASTNode* literal = doubleLiteral(current.get()))
      current.reset(literal);
    else
      doubleLiterals(current.get());
  }
  parenthesiseNegativeOperands(current.get());
  if (detail::writtenAsText(current.get()))
    current.reset(nameNode(detail::numberText(current.get()).c_str()));
  else
    numbersAsText(current.get());
  return detail::l3Text(current.get());
}

inline std::string formulaToInfix(const ASTNode* tree) { return formulaToDialect(tree, Dialect::R); }

inline std::string formulaToInfixJulia(const ASTNode* tree) { return formulaToDialect(tree, Dialect::Julia); }

// MATLAB spells "not" as "~": every "!" that libSBML writes (in "!=" and in a logical not)
// becomes "~".
inline std::string formulaToInfixMatlab(const ASTNode* tree) {
  std::string text = formulaToDialect(tree, Dialect::Matlab);
  for (char& c : text)
    if (c == '!') c = '~';
  return text;
}

// ---- The ubiquity syntax --------------------------------------------------------------
//
// ubiquity system files write logical, relational and a few other operators as calls of
// named operators with each operand in its own square brackets (SIMINT_GT[x][1.0]) and
// arithmetic infix, every operation in its own parentheses. The text is built here node by
// node; libSBML's writer is asked only for single names and numbers.

namespace detail {

// The ubiquity operator of a node that takes one operand, or null.
inline const char* ubiquityUnaryName(ASTNodeType_t type) {
  switch (type) {
    case AST_FUNCTION_EXP: return "SIMINT_EXP";
    case AST_FUNCTION_LN: return "SIMINT_LOGN";
    case AST_LOGICAL_NOT: return "SIMINT_NOT";
    default: return nullptr;
  }
}

// The ubiquity operator of a node that takes two operands, or null.
inline const char* ubiquityBinaryName(ASTNodeType_t type) {
  switch (type) {
    case AST_POWER:
    case AST_FUNCTION_POWER: return "SIMINT_POWER";
    case AST_LOGICAL_AND: return "SIMINT_AND";
    case AST_LOGICAL_OR: return "SIMINT_OR";
    case AST_RELATIONAL_EQ: return "SIMINT_EQ";
    case AST_RELATIONAL_GEQ: return "SIMINT_GE";
    case AST_RELATIONAL_GT: return "SIMINT_GT";
    case AST_RELATIONAL_LEQ: return "SIMINT_LE";
    case AST_RELATIONAL_LT: return "SIMINT_LT";
    case AST_RELATIONAL_NEQ: return "SIMINT_NE";
    default: return nullptr;
  }
}

// The operator character of an arithmetic node, or 0.
inline char arithmeticCharacter(ASTNodeType_t type) {
  switch (type) {
    case AST_PLUS: return '+';
    case AST_MINUS: return '-';
    case AST_TIMES: return '*';
    case AST_DIVIDE: return '/';
    default: return 0;
  }
}

// The fixed text of a constant or of the time csymbol, or null.
inline const char* ubiquityConstant(ASTNodeType_t type) {
  switch (type) {
    case AST_NAME_TIME: return "SIMINT_TIME";
    case AST_CONSTANT_E: return "SIMINT_EXP[1]";
    case AST_CONSTANT_FALSE: return "0";
    case AST_CONSTANT_PI: return "3.14159265358979";
    case AST_CONSTANT_TRUE: return "1";
    default: return nullptr;
  }
}

// |x| as arithmetic: sign(x) * x, with the sign as a comparison, (2 * (x >= 0)) - 1.
inline ASTNode* absoluteValue(const ASTNode* x) {
  return opNode(AST_TIMES, signOf(x->deepCopy()), x->deepCopy());
}

// The least (or greatest) operand of a min (or max) node with two or more operands as
// arithmetic: the sum over the operands of each times the truth that it is the first least
// (greatest) one, so that exactly one term counts. Exact for finite operands.
inline ASTNode* extremeOperand(const ASTNode* node, bool least) {
  const unsigned int n = node->getNumChildren();
  ASTNode* sum = new ASTNode(AST_PLUS);
  for (unsigned int i = 0; i < n; ++i) {
    ASTNode* term = new ASTNode(AST_TIMES);
    term->addChild(copyOfChild(node, i));
    for (unsigned int j = 0; j < n; ++j) {
      if (j == i) continue;
      // Strictly beyond the operands before it, at least as far as those after it.
      const ASTNodeType_t relation = least ? (j < i ? AST_RELATIONAL_LT : AST_RELATIONAL_LEQ)
                                           : (j < i ? AST_RELATIONAL_GT : AST_RELATIONAL_GEQ);
      term->addChild(opNode(relation, copyOfChild(node, i), copyOfChild(node, j)));
    }
    sum->addChild(term);
  }
  return sum;
}

// Whether node is written as an arithmetic operation in parentheses, "(a+b)": an addition,
// subtraction, multiplication or division with operands, save a negation.
inline bool writtenAsOperation(const ASTNode* node) {
  const unsigned int n = node->getNumChildren();
  return arithmeticCharacter(node->getType()) != 0 && n > 0 && !(node->getType() == AST_MINUS && n == 1);
}

inline std::string bracketed(const std::string& name, const std::string& first, const std::string& second) {
  return name + "[" + first + "][" + second + "]";
}

}  // namespace detail

inline std::string formulaToUbiquity(const ASTNode* tree);
inline std::string formulaToUbiquityBare(const ASTNode* node);

// Whether formulaToUbiquityBare writes node as arithmetic over copies of its operands: abs of
// one operand and min and max of two or more.
inline bool ubiquityRepeatsOperands(const ASTNode* node) {
  const unsigned int n = node->getNumChildren();
  switch (node->getType()) {
    case AST_FUNCTION_ABS: return n == 1;
    case AST_FUNCTION_MIN:
    case AST_FUNCTION_MAX: return n >= 2;
    default: return false;
  }
}

// Whether the ubiquity text of node (as it stands, before expandMathML) names its operand i
// more than once: every operand of abs, min and max (see ubiquityRepeatsOperands) and of a
// xor of two or more, which is written as (a and not b) or (not a and b); the operands
// between the first and the last of a relation of three or more, each in the relation with
// its neighbour before and in the one with its neighbour after. Nested ones would double the
// text per level; the ubiquity writer therefore gives every such operand that is more than a
// name or a number a variable of its own. (A xor of three or more becomes nested pairs,
// whose inner pairs are operands of xor as well: see ubiquityXorPairs.)
inline bool ubiquityRepeatsOperand(const ASTNode* node, unsigned int i) {
  const unsigned int n = node->getNumChildren();
  if (ubiquityRepeatsOperands(node)) return true;
  if (node->getType() == AST_LOGICAL_XOR) return n >= 2;
  if (node->isRelational()) return n >= 3 && i > 0 && i + 1 < n;
  return false;
}

// Whether node is a xor of three or more operands, which expandMathML writes as nested pairs,
// first operands innermost: each inner pair is written twice by the pair around it.
inline bool ubiquityXorPairs(const ASTNode* node) {
  return node->getType() == AST_LOGICAL_XOR && node->getNumChildren() >= 3;
}

// The text of an operand: relations and logical operations in parentheses.
inline std::string formulaToUbiquityNode(const ASTNode* node) {
  std::string text = formulaToUbiquityBare(node);
  if (node != nullptr && (node->isRelational() || node->isLogical())) return "(" + text + ")";
  return text;
}

// The text of node with its operands, without the parentheses of formulaToUbiquityNode.
inline std::string formulaToUbiquityBare(const ASTNode* node) {
  if (node == nullptr) return "";
  const ASTNodeType_t type = node->getType();
  const unsigned int n = node->getNumChildren();
  auto operand = [node](unsigned int i) { return formulaToUbiquityNode(node->getChild(i)); };

  if (type == AST_LOGICAL_XOR && n == 2) {
    // (a and not b) or (not a and b)
    const std::string a = operand(0);
    const std::string b = operand(1);
    return detail::bracketed("SIMINT_OR", detail::bracketed("SIMINT_AND", a, "SIMINT_NOT[" + b + "]"),
                             detail::bracketed("SIMINT_AND", "SIMINT_NOT[" + a + "]", b));
  }
  // Other bases and degrees have been rewritten by expandMathML: only the last operand counts.
  if (type == AST_FUNCTION_LOG && (n == 1 || n == 2)) return "SIMINT_LOG10[" + operand(n - 1) + "]";
  if (type == AST_FUNCTION_ROOT && (n == 1 || n == 2)) {
    return detail::bracketed("SIMINT_POWER", operand(n - 1), "0.5");
  }
  if (const char* name = detail::ubiquityUnaryName(type)) {
    if (n == 1) return std::string(name) + "[" + operand(0) + "]";
  }
  const char* binary = detail::ubiquityBinaryName(type);
  if (binary != nullptr && n == 2) return detail::bracketed(binary, operand(0), operand(1));
  if (node->isRelational()) {
    if (n <= 1) return "1";
    // The relations between neighbours, joined by and from the left.
    auto pair = [node, binary](unsigned int i) {
      return detail::bracketed(binary, formulaToUbiquity(node->getChild(i - 1)),
                               formulaToUbiquity(node->getChild(i)));
    };
    std::string chain = pair(1);
    for (unsigned int i = 2; i < n; ++i) chain = detail::bracketed("SIMINT_AND", chain, pair(i));
    return chain;
  }
  if (binary != nullptr && n >= 3) {
    std::string fold = operand(0);
    for (unsigned int i = 1; i < n; ++i) fold = detail::bracketed(binary, fold, operand(i));
    return fold;
  }
  if (detail::arithmeticCharacter(type) != 0) {
    if (n == 0) return "";
    if (type == AST_MINUS && n == 1) return "(-" + operand(0) + ")";
    // The operations down the first operands (libSBML's sum of a species' terms is one level
    // per term) are written in one pass, not by recursion along them. An addition whose
    // first operand is an addition goes on inside that one's parentheses: "(a+b+c)" adds up
    // in the same order as "((a+b)+c)", and its nesting does not grow with the number of
    // terms (R's parser, which builds ubiquity's system, takes some 50 levels).
    std::vector<const ASTNode*> chain{node};
    while (detail::writtenAsOperation(chain.back()->getChild(0))) chain.push_back(chain.back()->getChild(0));
    // Whether link k of the chain writes the closing parenthesis of its own operation.
    auto closes = [&chain](size_t k) {
      return k == 0 || chain[k]->getType() != AST_PLUS || chain[k - 1]->getType() != AST_PLUS;
    };
    size_t groups = 0;
    for (size_t k = 0; k < chain.size(); ++k) groups += closes(k) ? 1 : 0;
    std::string text(groups, '(');
    text += formulaToUbiquityNode(chain.back()->getChild(0));
    for (size_t k = chain.size(); k-- > 0;) {
      const char op = detail::arithmeticCharacter(chain[k]->getType());
      for (unsigned int i = 1; i < chain[k]->getNumChildren(); ++i) text += op + formulaToUbiquityNode(chain[k]->getChild(i));
      if (closes(k)) text += ')';
    }
    return text;
  }
  if (const char* constant = detail::ubiquityConstant(type)) return constant;
  if (node->isNumber()) {
    if (node->isNaN()) return "(0.0/0.0)";
    if (node->isInfinity()) return "(1.0/0.0)";
    if (node->isNegInfinity()) return "(-(1.0/0.0))";
  }
  if (type == AST_FUNCTION_CEILING && n == 1) return "(-floor(-(" + operand(0) + ")))";
  if (node->isNumber() || node->isName() || type == AST_NAME_AVOGADRO) {
    std::unique_ptr<ASTNode> literal(doubleLiteral(node));
    const std::string text = literal ? literal->getName() : serialiseL3(node);
    // A negative number in parentheses, as every operation: "(a--2.0)" is no C.
    return text.compare(0, 1, "-") == 0 ? "(" + text + ")" : text;
  }
  // ubiquity passes function names on to both its C and its R code, where abs, min and max
  // do not mean the same (C's abs takes an integer; C has no min or max): arithmetic does.
  if (ubiquityRepeatsOperands(node)) {
    std::unique_ptr<ASTNode> arithmetic(type == AST_FUNCTION_ABS
                                            ? detail::absoluteValue(node->getChild(0))
                                            : detail::extremeOperand(node, type == AST_FUNCTION_MIN));
    return formulaToUbiquityBare(arithmetic.get());
  }
  if ((type == AST_FUNCTION_MIN || type == AST_FUNCTION_MAX) && n == 1) return operand(0);
  // Everything else is a call of its name.
  const char* name = node->getName();
  std::string text = std::string(name != nullptr ? name : "SIMINT_UNKNOWN") + "(";
  for (unsigned int i = 0; i < n; ++i) text += (i == 0 ? "" : ", ") + operand(i);
  return text + ")";
}

// The ubiquity text of tree after expandMathML; "" for a null tree. The caller's tree is
// not changed.
inline std::string formulaToUbiquity(const ASTNode* tree) {
  if (tree == nullptr) return formulaToUbiquityNode(nullptr);
  return withExpansion(tree, [](const ASTNode* expanded) { return formulaToUbiquityNode(expanded); });
}

// Appends to names, in pre-order, an entry for every construct below node that ubiquity has
// no equivalent for: delay, factorial and calls of named functions other than the inverse
// trigonometric ones that expandMathML makes. Duplicates are kept.
inline void ubiquityUnsupportedNode(const ASTNode* node, std::vector<std::string>& names) {
  anyNode(node, [&names](const ASTNode& below) {
    switch (below.getType()) {
      case AST_FUNCTION_DELAY:
        names.push_back("delay");
        break;
      case AST_FUNCTION_FACTORIAL:
        names.push_back("factorial");
        break;
      case AST_FUNCTION: {
        const char* name = below.getName();
        if (name == nullptr) {
          names.push_back("unknown function");
          break;
        }
        static const char* const known[] = {"asin", "acos", "atan", "asinh", "acosh", "atanh"};
        bool isKnown = false;
        for (const char* k : known) isKnown = isKnown || std::string(name) == k;
        if (!isKnown) names.push_back(name);
        break;
      }
      default:
        break;
    }
    return false;
  });
}

}  // namespace velkor

#endif
