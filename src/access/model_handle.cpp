#include "access/model_handle.h"

namespace velkor {

namespace {

// Run by Rcpp's finalizer wrapper, which has already cleared the handle's address: the
// document owns the model, so deleting the document releases both.
void deleteOwningDocument(Model* model) {
    delete model->getSBMLDocument();
}

// Not run at exit: R's heap goes away with the process.
typedef Rcpp::XPtr<Model, Rcpp::PreserveStorage, deleteOwningDocument, false> ModelPtr;

// The tag that marks an external pointer as a velkor model handle. A symbol survives
// saving and restoring a workspace; the address does not, so a restored handle is
// recognised as ours and refused as not valid.
SEXP handleTag() {
    return Rf_install("velkor_model_handle");
}

}  // namespace

SEXP makeModelHandle(std::unique_ptr<SBMLDocument> document) {
    Model* model = document->getModel();
    ModelPtr handle(model, true, handleTag(), R_NilValue);
    if (model == nullptr) {
        document.reset();
    } else {
        document.release();  // the handle's finalizer deletes it from now on
    }
    return handle;
}

Model* modelFromHandle(SEXP handle) {
    ModelPtr pointer(handle);  // refuses anything but an external pointer
    if (R_ExternalPtrTag(handle) != handleTag()) {
        throw Rcpp::not_compatible("Expecting a model handle made by getModel().");
    }
    return pointer.checked_get();  // refuses a null address
}

const Model& modelWith(SEXP handle, unsigned int (Model::*count)() const,
                       const char* emptyMessage) {
    const Model* model = modelFromHandle(handle);
    if ((model->*count)() == 0) Rcpp::stop(emptyMessage);
    return *model;
}

}  // namespace velkor
