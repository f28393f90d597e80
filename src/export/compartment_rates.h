// Time derivatives of compartment sizes that assignment rules define, for the dilution
// terms of the species inside them, and the small symbolic differentiator behind them.
#ifndef VELKOR_EXPORT_COMPARTMENT_RATES_H
#define VELKOR_EXPORT_COMPARTMENT_RATES_H

#include <sbml/SBMLTypes.h>

#include <memory>
#include <string>

LIBSBML_CPP_NAMESPACE_USE

// The variable that stands for the csymbol time; no SBML identifier can equal it.
extern const std::string timeKey;

// Node builders; each takes ownership of the children it is given.
std::unique_ptr<ASTNode> unaryNode(ASTNodeType_t type, std::unique_ptr<ASTNode> child);
std::unique_ptr<ASTNode> binaryNode(ASTNodeType_t type, std::unique_ptr<ASTNode> first,
                                    std::unique_ptr<ASTNode> second);
std::unique_ptr<ASTNode> numberNode(double value);

// True when the tree names the variable (a csymbol time node, for timeKey).
bool dependsOn(const ASTNode* tree, const std::string& variable);

// The derivative of the tree by the variable (an identifier or timeKey); null stands for
// zero. On a construct it cannot differentiate it clears ok and returns null; once ok is
// false every call returns null.
std::unique_ptr<ASTNode> differentiate(const ASTNode* tree, const std::string& variable, bool& ok);

// Rebuilds compartmentRates for the model's compartments whose size an assignment rule defines.
void buildCompartmentRates(Model* model);

#endif
