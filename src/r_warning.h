// Raising R warnings from C++ code.
//
// Rf_warning() longjmps when R turns the warning into an error (options(warn = 2))
// or when a calling handler exits, which would skip the destructors of every C++
// frame in between. raiseWarning() evaluates R's warning() under R's unwind
// protection instead: such a jump becomes a C++ exception that unwinds our frames
// normally, and the export layer resumes the jump once it reaches the R boundary. The
// warning and its handlers run in the caller's locale.
#ifndef VELKOR_R_WARNING_H
#define VELKOR_R_WARNING_H

#include "classic_locale.h"

#include <Rcpp.h>
#include <string>

namespace velkor {

inline void raiseWarning(const std::string& text) {
    Rcpp::Shield<SEXP> message(Rf_mkString(text.c_str()));
    Rcpp::Shield<SEXP> call(Rf_lang2(Rf_install("warning"), message));
    ClassicLocale::CallerLocale callerLocale;
    Rcpp::Rcpp_fast_eval(call, R_BaseEnv);
}

}  // namespace velkor

#endif
