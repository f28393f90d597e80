// The guard on the comp package's hierarchy of submodels (see input_guards.h).
//
// libSBML's comp checks instantiate every submodel, a copy of the model it names, with the
// submodels of that copy instantiated in turn, and read the files that external model
// definitions name. A few lines of XML can thus make libSBML copy a model an exponential
// number of times, and a name in the file can make it open a FIFO, which blocks for ever,
// or a file that the guards of the input file never saw.
#include "export/input_guards.h"
#include "export/sbml_reading.h"

#include <sbml/packages/comp/common/CompExtensionTypes.h>
#include <sbml/packages/comp/util/SBMLUri.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velkor {

namespace {

// The file that libSBML's file resolver reads for an external model definition's source,
// named from the document at base: the first of SBMLFileResolver::resolveUri's candidates
// that is a readable file, in its order. libSBML tests a candidate by opening it, which
// blocks for ever on a FIFO; here each is looked at with stat, and one that exists but is
// neither a directory (which libSBML passes by) nor a regular file is refused. "" when no
// candidate is a file.
std::string resolvedFile(const std::string& id, const std::string& source, const std::string& base) {
    SBMLUri uri(source), baseUri(base);
    if ((uri.getScheme() != "file" && baseUri.getScheme() != "file") || uri.getPath().empty()) return "";
    std::vector<std::string> candidates;
    auto addCandidate = [&](const std::string& name) {
        candidates.push_back(name);
        if (!name.empty() && name[0] != '/') candidates.push_back("/" + name);  // a missing root
    };
    const std::string basePath = baseUri.getPath();
    const size_t slash = basePath.rfind('/');
    if (slash != std::string::npos) addCandidate(SBMLUri(basePath.substr(0, slash)).relativeTo(uri.getPath()).getPath());
    addCandidate(baseUri.relativeTo(uri.getPath()).getPath());
    candidates.push_back(source);
    for (const std::string& name : candidates) {
        struct stat status;
        if (stat(name.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
        if (!S_ISREG(status.st_mode)) {
            throw GuardRefusal("external model definition " + inQuotes(id) + " names " + inQuotes(name) +
                               ", which is not a regular file");
        }
        if (access(name.c_str(), R_OK) == 0) return name;
    }
    return "";
}

// The sizes of the models of a hierarchy as libSBML instantiates them: a model's elements,
// and for each of its submodels the instantiated size of the model that it names. Each
// file that an external model definition names passes the guard of input files before it
// is read and that of models (its model and its model definitions, which libSBML's checks
// validate and flatten) after, once. A submodel that names one of its ancestors (which
// libSBML's checks refuse) or nothing adds nothing.
class Hierarchy {
public:
    // The file of the document at `path` is the document itself when an external model
    // definition names it.
    Hierarchy(SBMLDocument& document, const std::string& path) { files_[realPath(path)] = &document; }

    // The elements of the instances of the submodels below the document's model (growing
    // exponentially with the depth of the hierarchy, it may be infinite as a double).
    double instancesSize(SBMLDocument& document) { return instancesBelow(document, *document.getModel(), 0); }

private:
    // The elements of a model's instance: its own and those of its submodels' instances.
    double size(SBMLDocument& document, const Model& model, unsigned int depth) {
        auto known = sizes_.find(&model);
        if (known != sizes_.end()) return known->second;
        std::unique_ptr<List> elements(const_cast<Model&>(model).getAllElements());
        const double total = elements->getSize() + instancesBelow(document, model, depth);
        sizes_[&model] = total;
        return total;
    }

    // The elements of the instances of a model's submodels.
    double instancesBelow(SBMLDocument& document, const Model& model, unsigned int depth) {
        refuseDeeperThanLimit(depth);
        double total = 0;
        const CompModelPlugin* plugin = static_cast<const CompModelPlugin*>(model.getPlugin("comp"));
        open_.insert(&model);
        for (unsigned int n = 0; plugin != nullptr && n < plugin->getNumSubmodels(); ++n) {
            SBMLDocument* owner = &document;
            const Model* named = referenced(owner, plugin->getSubmodel(n)->getModelRef(), depth);
            if (named != nullptr && open_.count(named) == 0) total += size(*owner, *named, depth + 1);
        }
        open_.erase(&model);
        return total;
    }

    static void refuseDeeperThanLimit(unsigned int depth) {
        if (depth > maxSubmodelDepth) {
            throw GuardRefusal("submodels are nested deeper than " + std::to_string(maxSubmodelDepth) + " levels");
        }
    }

    // The model that a submodel's reference names in the document, as CompSBMLDocumentPlugin
    // finds it: the document's model, a model definition or, through external model
    // definitions, a model of another file; document becomes the file that holds it. A chain
    // of external model definitions that comes back to one of its own (which libSBML's
    // checks refuse) names nothing.
    const Model* referenced(SBMLDocument*& document, const std::string& id, unsigned int depth) {
        std::unordered_set<const ExternalModelDefinition*> chain;
        return referenced(document, id, depth, chain);
    }

    const Model* referenced(SBMLDocument*& document, const std::string& id, unsigned int depth,
                            std::unordered_set<const ExternalModelDefinition*>& chain) {
        const CompSBMLDocumentPlugin* plugin = static_cast<const CompSBMLDocumentPlugin*>(document->getPlugin("comp"));
        if (document->getModel() != nullptr && document->getModel()->getId() == id) return document->getModel();
        if (plugin == nullptr) return nullptr;
        if (const ModelDefinition* definition = plugin->getModelDefinition(id)) return definition;
        const ExternalModelDefinition* external = plugin->getExternalModelDefinition(id);
        if (external == nullptr || !external->isSetSource() || !chain.insert(external).second) return nullptr;
        SBMLDocument* file = readFile(external->getId(), external->getSource(), document->getLocationURI());
        if (file == nullptr) return nullptr;
        document = file;
        if (!external->isSetModelRef()) return file->getModel();
        refuseDeeperThanLimit(depth);
        return referenced(document, external->getModelRef(), depth + 1, chain);
    }

    // The document of the file that an external model definition names, read once.
    SBMLDocument* readFile(const std::string& id, const std::string& source, const std::string& base) {
        const std::string path = resolvedFile(id, source, base);
        if (path.empty()) return nullptr;
        SBMLDocument*& file = files_[realPath(path)];
        if (file == nullptr) {
            try {
                // A formula that libSBML would read as another one is refused here, whatever
                // libSBML's log of the file holds: its refusals reach no listing of ours.
                std::string misreadMath;
                guardInputFile(path, &misreadMath);
                if (!misreadMath.empty()) throw GuardRefusal(misreadMath);
                read_.push_back(readSBMLFile(path));
                guardModel(*read_.back());
            } catch (const GuardRefusal& refusal) {
                throw GuardRefusal("external model file " + inQuotes(path) + ": " + refusal.what());
            }
            file = read_.back().get();
            file->setLocationURI(SBMLUri(path).getUri());
        }
        return file;
    }

    static std::string realPath(const std::string& path) {
        char resolved[PATH_MAX];
        return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
    }

    std::map<std::string, SBMLDocument*> files_;  // by real path
    std::vector<std::unique_ptr<SBMLDocument>> read_;
    std::unordered_map<const Model*, double> sizes_;
    std::unordered_set<const Model*> open_;  // the models on the current path
};

}  // namespace

void guardSubmodels(SBMLDocument& document, const std::string& path) {
    if (document.getPlugin("comp") == nullptr || document.getModel() == nullptr) return;
    if (Hierarchy(document, path).instancesSize(document) > maxInstantiatedElements) {
        throw GuardRefusal("the instances of submodels hold more than " +
                           std::to_string(static_cast<long>(maxInstantiatedElements)) + " elements");
    }
}

}  // namespace velkor
