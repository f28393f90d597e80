// The model handle: an R external pointer whose address is the libSBML Model that
// getModel() read. The handle owns the SBMLDocument that holds the model; its finalizer,
// run by R's garbage collector, clears the address and deletes that document once.
#ifndef VELKOR_ACCESS_MODEL_HANDLE_H
#define VELKOR_ACCESS_MODEL_HANDLE_H

#include <Rcpp.h>
#include <sbml/SBMLTypes.h>

#include <memory>

LIBSBML_CPP_NAMESPACE_USE

namespace velkor {

// Makes the handle for a document read by getModel() and takes it over. A document
// without a model is deleted at once and the handle gets a null address.
SEXP makeModelHandle(std::unique_ptr<SBMLDocument> document);

// The model behind a handle, borrowed for the length of one call. Refuses a value that
// is not an external pointer, an external pointer that getModel() did not make, and a
// handle without a model (cleared by its finalizer, restored from a saved workspace, or
// made from a document without a model).
Model* modelFromHandle(SEXP handle);

// The model behind a handle, refused with the message when the count of the elements
// that the caller lists or returns (Model::getNumSpecies, for instance) is 0.
const Model& modelWith(SEXP handle, unsigned int (Model::*count)() const,
                       const char* emptyMessage);

}  // namespace velkor

#endif
