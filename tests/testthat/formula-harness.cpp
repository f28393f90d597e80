// Test harness for the formula translator: exposes its operations to R over formulas given
// as MathML (text starting with "<") or L3 infix text. NA stands for a null tree.
#include <Rcpp.h>

#include "formula/formula.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Tree = std::unique_ptr<ASTNode>;

Tree parseFormula(const Rcpp::String& formula) {
  if (formula == NA_STRING) return nullptr;
  std::string text = formula;
  Tree tree(text.compare(0, 1, "<") == 0 ? readMathMLFromString(text.c_str())
                                         : SBML_parseL3Formula(text.c_str()));
  if (!tree) Rcpp::stop("cannot parse the formula '" + text + "'");
  return tree;
}

std::string mathML(const ASTNode* tree) {
  if (tree == nullptr) return "";
  char* text = writeMathMLToString(tree);
  std::string result(text == nullptr ? "" : text);
  std::free(text);
  return result;
}

// Runs produce on the tree of formula and stops when it changed the tree.
template <typename Producer>
auto produceUnchanged(const Rcpp::String& formula, Producer produce) -> decltype(produce(nullptr)) {
  Tree tree = parseFormula(formula);
  const std::string before = mathML(tree.get());
  auto text = produce(static_cast<const ASTNode*>(tree.get()));
  if (mathML(tree.get()) != before) Rcpp::stop("the translator changed the caller's tree");
  return text;
}

// Runs a rewriter on the tree of formula and returns the text of its result and of the
// argument afterwards (libSBML's own writing), deleting both as the caller must.
template <typename Rewriter>
Rcpp::CharacterVector rewriteWith(const Rcpp::String& formula, Rewriter rewrite) {
  Tree argument = parseFormula(formula);
  ASTNode* result = rewrite(argument.get());
  Tree owned(result == argument.get() ? nullptr : result);
  return Rcpp::CharacterVector::create(Rcpp::Named("result") = velkor::serialiseL3(result),
                                       Rcpp::Named("argument") = velkor::serialiseL3(argument.get()),
                                       Rcpp::Named("same") = result == argument.get() ? "yes" : "no");
}

}  // namespace

// formulaToDialect with dialect 0 (R), 1 (C-like), 2 (MATLAB) or 3 (Julia).
// [[Rcpp::export]]
std::string translateFormula(Rcpp::String formula, int dialect) {
  return produceUnchanged(formula, [dialect](const ASTNode* tree) {
    return velkor::formulaToDialect(tree, static_cast<velkor::Dialect>(dialect));
  });
}

// One of the named text producers.
// [[Rcpp::export]]
std::string produceFormula(Rcpp::String formula, std::string producer) {
  std::string (*produce)(const ASTNode*) = nullptr;
  if (producer == "formulaToInfix") produce = velkor::formulaToInfix;
  if (producer == "formulaToInfixMatlab") produce = velkor::formulaToInfixMatlab;
  if (producer == "formulaToInfixJulia") produce = velkor::formulaToInfixJulia;
  if (producer == "serialiseL3") produce = velkor::serialiseL3;
  if (producer == "formulaToUbiquity") produce = velkor::formulaToUbiquity;
  if (producer == "formulaToUbiquityNode") produce = velkor::formulaToUbiquityNode;
  if (producer == "formulaToUbiquityBare") produce = velkor::formulaToUbiquityBare;
  if (produce == nullptr) Rcpp::stop("unknown producer " + producer);
  return produceUnchanged(formula, produce);
}

// formulaToDialect over a real node of the value (NaN and the infinities included).
// [[Rcpp::export]]
std::string translateNumber(double value, int dialect) {
  std::unique_ptr<ASTNode> tree(velkor::realNode(value));
  return velkor::formulaToDialect(tree.get(), static_cast<velkor::Dialect>(dialect));
}

// The name that doubleLiteral makes of the number, or NA when it makes nothing.
// [[Rcpp::export]]
Rcpp::String doubleLiteralOf(Rcpp::String formula) {
  return produceUnchanged(formula, [](const ASTNode* tree) {
    std::unique_ptr<ASTNode> literal(velkor::doubleLiteral(tree));
    if (!literal) return Rcpp::String(NA_STRING);
    if (literal->getType() != AST_NAME) Rcpp::stop("doubleLiteral made a node that is not a name");
    return Rcpp::String(literal->getName());
  });
}

// [[Rcpp::export]]
bool hasPiecewiseOf(Rcpp::String formula) {
  Tree tree = parseFormula(formula);
  return velkor::hasPiecewise(tree.get());
}

// expandMathML on the tree: the text of the result and of the argument afterwards.
// [[Rcpp::export]]
Rcpp::CharacterVector expandFormula(Rcpp::String formula) {
  return rewriteWith(formula, [](ASTNode* tree) { return velkor::expandMathML(tree); });
}

// rewriteForDialect on the tree: the text of the result and of the argument afterwards.
// [[Rcpp::export]]
Rcpp::CharacterVector rewriteFormula(Rcpp::String formula, int dialect) {
  return rewriteWith(formula, [dialect](ASTNode* tree) {
    return velkor::rewriteForDialect(tree, static_cast<velkor::Dialect>(dialect));
  });
}

// What ubiquityUnsupportedNode lists for the tree, taken as it stands or, with expand, after
// expandMathML as the ubiquity writer scans it.
// [[Rcpp::export]]
std::vector<std::string> ubiquityUnsupportedOf(Rcpp::String formula, bool expand) {
  std::vector<std::string> names;
  if (!expand) {
    produceUnchanged(formula, [&names](const ASTNode* tree) {
      velkor::ubiquityUnsupportedNode(tree, names);
      return 0;
    });
    return names;
  }
  Tree tree = parseFormula(formula);
  ASTNode* expanded = velkor::expandMathML(tree.get());
  Tree owned(expanded == tree.get() ? nullptr : expanded);
  velkor::ubiquityUnsupportedNode(expanded, names);
  return names;
}

// formulaToUbiquity over a real node of the value (NaN and the infinities included).
// [[Rcpp::export]]
std::string ubiquityNumber(double value) {
  std::unique_ptr<ASTNode> tree(velkor::realNode(value));
  return velkor::formulaToUbiquity(tree.get());
}

// Trees that no formula text gives: a call without a function name and a power operator
// with a single operand, each over the name a. Returns the ubiquity text and the
// unsupported names of each.
// [[Rcpp::export]]
Rcpp::List ubiquityOfNameless() {
  std::unique_ptr<ASTNode> call(new ASTNode(AST_FUNCTION));
  call->addChild(velkor::nameNode("a"));
  std::unique_ptr<ASTNode> power(new ASTNode(AST_POWER));
  power->addChild(velkor::nameNode("a"));
  std::vector<std::string> callNames, powerNames;
  velkor::ubiquityUnsupportedNode(call.get(), callNames);
  velkor::ubiquityUnsupportedNode(power.get(), powerNames);
  return Rcpp::List::create(
      Rcpp::Named("call") = Rcpp::List::create(velkor::formulaToUbiquity(call.get()), callNames),
      Rcpp::Named("power") = Rcpp::List::create(velkor::formulaToUbiquity(power.get()), powerNames));
}
