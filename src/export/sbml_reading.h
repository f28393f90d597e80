// libSBML's read of an SBML file, as the conversion and the model handles make it, in the
// "C" locale (see classic_locale.h).
#ifndef VELKOR_EXPORT_SBML_READING_H
#define VELKOR_EXPORT_SBML_READING_H

#include "classic_locale.h"

#include <sbml/SBMLTypes.h>

#include <memory>
#include <string>

LIBSBML_CPP_NAMESPACE_USE

namespace velkor {

// The document that libSBML reads from the file (never null).
inline std::unique_ptr<SBMLDocument> readSBMLFile(const std::string& path) {
    ClassicLocale classic;
    SBMLReader reader;
    return std::unique_ptr<SBMLDocument>(reader.readSBMLFromFile(path));
}

}  // namespace velkor

#endif
