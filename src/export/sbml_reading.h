// libSBML's read of an SBML file, as the conversion and the model handles make it.
//
// libSBML reads every number of the file with the process's locale switched to "C" and
// then back. R runs with a locale set category by category, and switching back to one
// costs more than reading the number itself: a fifth or more of a large model's read. The
// read therefore runs with the locale already "C", where libSBML's switches cost next to
// nothing, and the caller's locale is restored when it ends, however it ends. Numbers are
// read in the "C" locale either way; R itself keeps LC_NUMERIC at "C".
#ifndef VELKOR_EXPORT_SBML_READING_H
#define VELKOR_EXPORT_SBML_READING_H

#include <sbml/SBMLTypes.h>

#include <clocale>
#include <memory>
#include <string>

LIBSBML_CPP_NAMESPACE_USE

namespace velkor {

// The "C" locale for the lifetime of the object; the locale before it afterwards.
class ClassicLocale {
public:
    ClassicLocale() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        if (current == nullptr) return;
        saved_ = current;
        switched_ = saved_ != "C" && std::setlocale(LC_ALL, "C") != nullptr;
    }
    ~ClassicLocale() {
        if (switched_) std::setlocale(LC_ALL, saved_.c_str());
    }
    ClassicLocale(const ClassicLocale&) = delete;
    ClassicLocale& operator=(const ClassicLocale&) = delete;

private:
    std::string saved_;
    bool switched_ = false;
};

// The document that libSBML reads from the file (never null).
inline std::unique_ptr<SBMLDocument> readSBMLFile(const std::string& path) {
    ClassicLocale classic;
    SBMLReader reader;
    return std::unique_ptr<SBMLDocument>(reader.readSBMLFromFile(path));
}

}  // namespace velkor

#endif
