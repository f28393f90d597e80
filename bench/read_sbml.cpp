// libSBML's bare read of an SBML file, timed: prints the seconds on its last line.
#include <sbml/SBMLTypes.h>

#include <chrono>
#include <iostream>
#include <memory>

LIBSBML_CPP_NAMESPACE_USE

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: read_sbml FILE" << std::endl;
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<SBMLDocument> document(readSBMLFromFile(argv[1]));
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::cout << document->getNumErrors() << " log entries" << std::endl;
    std::cout << seconds.count() << std::endl;
    return 0;
}
