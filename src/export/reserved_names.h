// Renaming of model identifiers that the target format reserves: words of the target
// language, names of its math functions and the fixed names of the generated code, and
// identifiers that are valid in SBML but not as names of the target.
#ifndef VELKOR_EXPORT_RESERVED_NAMES_H
#define VELKOR_EXPORT_RESERVED_NAMES_H

#include <sbml/SBMLTypes.h>

#include <set>
#include <string>

LIBSBML_CPP_NAMESPACE_USE

// Inserts every word of a null-terminated table into the set.
void addReservedWords(std::set<std::string>& words, const char* const* table);

// The words reserved for a format ("R", "mrgsolve", ...); empty for a format that is not known.
std::set<std::string> reservedWordsFor(const std::string& format);

// Renames every compartment, parameter, reaction, species and species reference whose
// identifier the format reserves, or that the target cannot take as a name for its form (a
// leading "_" in most targets, ubiquity's own prefix SIMINT_), or that equals a name that the
// generated file makes of a state or variable (mrgsolve's N_ and F_ of each compartment of
// $CMT, ubiquity's outputs), updates every reference to it, records each rename in renameMap
// (new -> old) and reports it on the console. renameMap is cleared first.
void renameReservedIdentifiers(Model* model, const std::string& format);

#endif
