#include "export/reserved_names.h"

#include "export/conversion.h"
#include "export/model_elements.h"
#include "export/queries.h"

#include <Rcpp.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Words of the R language.
const char* const rWords[] = {
    "if", "else", "repeat", "while", "function", "for", "in", "next", "break", "TRUE", "FALSE",
    "NULL", "Inf", "NaN", "NA", "NA_integer_", "NA_real_", "NA_character_", "NA_complex_",
    nullptr};

// Names that the generated deSolve script uses itself.
const char* const deSolveWords[] = {
    "time", "states", "derivs", "params", "parameters", "InitialAmounts", "InitialDerivatives",
    "massBalances", "MassBalances", "Residuals",
    nullptr};

// Names that rxode2 model code reserves (printf is a statement of its own).
const char* const rxode2Words[] = {
    "time", "t", "Time", "TIME", "pi", "M_PI", "tlast", "tad", "podo", "amt", "cmt", "evid",
    "rate", "dur", "ID", "CMT", "AMT", "EVID", "printf",
    nullptr};

// The 32 keywords of C89, all of them keywords of C++ as well.
const char* const cKeywords[] = {
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum",
    "extern", "float", "for", "goto", "if", "int", "long", "register", "return", "short", "signed",
    "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while",
    nullptr};

// The keywords that C99 adds, in the targets that compile C: restrict is none of C++'s, and
// _Bool, _Complex and _Imaginary are left out, as no target takes a name that begins with "_".
const char* const c99Keywords[] = {"inline", "restrict", nullptr};

// The keywords of C++ that C89 does not have.
const char* const cppKeywords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "bitand", "bitor", "bool", "catch", "char8_t",
    "char16_t", "char32_t", "class", "compl", "concept", "consteval", "constexpr", "constinit",
    "const_cast", "co_await", "co_return", "co_yield", "decltype", "delete", "dynamic_cast",
    "explicit", "export", "false", "friend", "inline", "mutable", "namespace", "new", "noexcept",
    "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected", "public",
    "reinterpret_cast", "requires", "static_assert", "static_cast", "template", "this",
    "thread_local", "throw", "true", "try", "typeid", "typename", "using", "virtual", "wchar_t",
    "xor", "xor_eq",
    nullptr};

// The names that mrgsolve refuses in a model ("Reserved words in model names"): its list
// Reserved, as mrgsolve 2.0.1 holds it, each name once, printed by
//   Rscript -e 'cat(unique(mrgsolve:::Reserved))'
// It also holds the names that the generated file's code blocks use (ID, TIME, self, ...).
const char* const mrgsolveReserved[] = {
    "ID", "amt", "cmt", "ii", "ss", "evid", "addl", "rate", "time", "SOLVERTIME", "table", "ETA", "EPS",
    "AMT", "CMT", "TIME", "EVID", "simeps", "self", "simeta", "NEWIND", "DONE", "CFONSTOP", "DXDTZERO",
    "INITSOLV", "_F", "_R", "_ALAG", "SETINIT", "report", "_VARS_", "VARS", "SS_ADVANCE", "END_OF_INFUSION",
    "CHECK_MODELED_INFUSIONS", "FINAL_ROW", "FINAL_IROW", "II", "SS", "ADDL", "RATE", "THETA", "pred_CL",
    "pred_VC", "pred_V", "pred_V2", "pred_KA", "pred_Q", "pred_VP", "pred_V3", "double", "int", "bool",
    "capture", "until", "now",
    nullptr};

// Words of MATLAB and the names that the generated MATLAB function uses.
const char* const matlabWords[] = {
    "break", "case", "catch", "classdef", "continue", "else", "elseif", "end", "for", "function",
    "global", "if", "otherwise", "parfor", "persistent", "return", "spmd", "switch", "try",
    "while", "Inf", "inf", "NaN", "nan", "pi", "true", "false", "t", "y", "tspan", "y0", "M",
    "opts", "time", "states", "dydt", "nargin", "massBalances", "observables", "ode15s",
    "odeset", "zeros", "eye", "numel",
    nullptr};

// Words of Julia and the names that the generated Julia script uses.
const char* const juliaWords[] = {
    "baremodule", "begin", "break", "catch", "const", "continue", "do", "else", "elseif", "end",
    "export", "false", "finally", "for", "function", "global", "if", "import", "let", "local",
    "macro", "module", "quote", "return", "struct", "true", "try", "using", "while", "abstract",
    "mutable", "primitive", "type", "where", "in", "isa", "outer", "Inf", "NaN", "Inf64",
    "NaN64", "Inf32", "NaN32", "pi", "missing", "nothing", "ifelse", "t", "u", "du", "p", "time",
    "u0", "tspan", "M", "prob", "sol", "massbalances", "observables", "ODEFunction",
    "ODEProblem",
    nullptr};

// Math functions that a model identifier would shadow in the compiled targets.
const char* const mathFunctionWords[] = {
    "pow", "exp", "log", "log10", "sqrt", "abs", "fabs", "floor", "ceil", "sin", "cos", "tan",
    "asin", "acos", "atan", "sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "factorial",
    "max", "min",
    nullptr};

// The macros that C's <math.h> and <stdbool.h> define and the compiler predefines, as gcc
// 12 sees them with glibc 2.36 (Debian 12) in its default mode, each table sorted in byte
// order; names that begin with "_" are left out, as no target takes them anyway. Taken with
//   printf '#include <math.h>\n#include <stdbool.h>\n' | gcc -E -dM -x c -
// A variable of one of these names does not compile. First the object-like macros:
const char* const cMathConstants[] = {
    "FP_ILOGB0", "FP_ILOGBNAN", "FP_INFINITE", "FP_NAN", "FP_NORMAL", "FP_SUBNORMAL", "FP_ZERO", "HUGE_VAL",
    "HUGE_VALF", "HUGE_VALL", "INFINITY", "MATH_ERREXCEPT", "MATH_ERRNO", "M_1_PI", "M_2_PI", "M_2_SQRTPI",
    "M_E", "M_LN10", "M_LN2", "M_LOG10E", "M_LOG2E", "M_PI", "M_PI_2", "M_PI_4", "M_SQRT1_2", "M_SQRT2",
    "NAN", "bool", "false", "linux", "math_errhandling", "true", "unix",
    nullptr};

// then the function-like ones (in C++, functions of the global namespace).
const char* const cMathMacroFunctions[] = {
    "fpclassify", "isfinite", "isgreater", "isgreaterequal", "isinf", "isless", "islessequal",
    "islessgreater", "isnan", "isnormal", "isunordered", "signbit",
    nullptr};

// The further macros of the same headers when _GNU_SOURCE is defined, as g++ always does:
// the same command with -D_GNU_SOURCE, less the two tables above.
const char* const gnuMathMacros[] = {
    "FP_INT_DOWNWARD", "FP_INT_TONEAREST", "FP_INT_TONEARESTFROMZERO", "FP_INT_TOWARDZERO", "FP_INT_UPWARD",
    "FP_LLOGB0", "FP_LLOGBNAN", "HUGE_VAL_F128", "HUGE_VAL_F32", "HUGE_VAL_F32X", "HUGE_VAL_F64",
    "HUGE_VAL_F64X", "MAXFLOAT", "M_1_PIf", "M_1_PIf128", "M_1_PIf32", "M_1_PIf32x", "M_1_PIf64",
    "M_1_PIf64x", "M_1_PIl", "M_2_PIf", "M_2_PIf128", "M_2_PIf32", "M_2_PIf32x", "M_2_PIf64", "M_2_PIf64x",
    "M_2_PIl", "M_2_SQRTPIf", "M_2_SQRTPIf128", "M_2_SQRTPIf32", "M_2_SQRTPIf32x", "M_2_SQRTPIf64",
    "M_2_SQRTPIf64x", "M_2_SQRTPIl", "M_Ef", "M_Ef128", "M_Ef32", "M_Ef32x", "M_Ef64", "M_Ef64x", "M_El",
    "M_LN10f", "M_LN10f128", "M_LN10f32", "M_LN10f32x", "M_LN10f64", "M_LN10f64x", "M_LN10l", "M_LN2f",
    "M_LN2f128", "M_LN2f32", "M_LN2f32x", "M_LN2f64", "M_LN2f64x", "M_LN2l", "M_LOG10Ef", "M_LOG10Ef128",
    "M_LOG10Ef32", "M_LOG10Ef32x", "M_LOG10Ef64", "M_LOG10Ef64x", "M_LOG10El", "M_LOG2Ef", "M_LOG2Ef128",
    "M_LOG2Ef32", "M_LOG2Ef32x", "M_LOG2Ef64", "M_LOG2Ef64x", "M_LOG2El", "M_PI_2f", "M_PI_2f128",
    "M_PI_2f32", "M_PI_2f32x", "M_PI_2f64", "M_PI_2f64x", "M_PI_2l", "M_PI_4f", "M_PI_4f128", "M_PI_4f32",
    "M_PI_4f32x", "M_PI_4f64", "M_PI_4f64x", "M_PI_4l", "M_PIf", "M_PIf128", "M_PIf32", "M_PIf32x", "M_PIf64",
    "M_PIf64x", "M_PIl", "M_SQRT1_2f", "M_SQRT1_2f128", "M_SQRT1_2f32", "M_SQRT1_2f32x", "M_SQRT1_2f64",
    "M_SQRT1_2f64x", "M_SQRT1_2l", "M_SQRT2f", "M_SQRT2f128", "M_SQRT2f32", "M_SQRT2f32x", "M_SQRT2f64",
    "M_SQRT2f64x", "M_SQRT2l", "SNAN", "SNANF", "SNANF128", "SNANF32", "SNANF32X", "SNANF64", "SNANF64X",
    "SNANL", "iscanonical", "iseqsig", "issignaling", "issubnormal", "iszero",
    nullptr};

// What glibc's <math.h> declares at file scope with _GNU_SOURCE, as g++ compiles it: its
// functions (with the float, long double and _FloatN forms and the GNU extensions such as
// gamma, j0 and y0), the variable signgam and the types float_t and double_t. Taken from the
// extern declarations and typedefs of
//   printf '#include <math.h>\n' | gcc -D_GNU_SOURCE -E -P -x c -
// A variable of one of these names that C++ code declares outside a function (as mrgsolve
// does with those of $MAIN and $ODE) makes every use of the name ambiguous.
const char* const mathLibraryNames[] = {
    "acos", "acosf", "acosf128", "acosf32", "acosf32x", "acosf64", "acosf64x", "acosh", "acoshf", "acoshf128",
    "acoshf32", "acoshf32x", "acoshf64", "acoshf64x", "acoshl", "acosl", "asin", "asinf", "asinf128",
    "asinf32", "asinf32x", "asinf64", "asinf64x", "asinh", "asinhf", "asinhf128", "asinhf32", "asinhf32x",
    "asinhf64", "asinhf64x", "asinhl", "asinl", "atan", "atan2", "atan2f", "atan2f128", "atan2f32",
    "atan2f32x", "atan2f64", "atan2f64x", "atan2l", "atanf", "atanf128", "atanf32", "atanf32x", "atanf64",
    "atanf64x", "atanh", "atanhf", "atanhf128", "atanhf32", "atanhf32x", "atanhf64", "atanhf64x", "atanhl",
    "atanl", "canonicalize", "canonicalizef", "canonicalizef128", "canonicalizef32", "canonicalizef32x",
    "canonicalizef64", "canonicalizef64x", "canonicalizel", "cbrt", "cbrtf", "cbrtf128", "cbrtf32",
    "cbrtf32x", "cbrtf64", "cbrtf64x", "cbrtl", "ceil", "ceilf", "ceilf128", "ceilf32", "ceilf32x", "ceilf64",
    "ceilf64x", "ceill", "copysign", "copysignf", "copysignf128", "copysignf32", "copysignf32x",
    "copysignf64", "copysignf64x", "copysignl", "cos", "cosf", "cosf128", "cosf32", "cosf32x", "cosf64",
    "cosf64x", "cosh", "coshf", "coshf128", "coshf32", "coshf32x", "coshf64", "coshf64x", "coshl", "cosl",
    "daddl", "ddivl", "dfmal", "dmull", "double_t", "drem", "dremf", "dreml", "dsqrtl", "dsubl", "erf",
    "erfc", "erfcf", "erfcf128", "erfcf32", "erfcf32x", "erfcf64", "erfcf64x", "erfcl", "erff", "erff128",
    "erff32", "erff32x", "erff64", "erff64x", "erfl", "exp", "exp10", "exp10f", "exp10f128", "exp10f32",
    "exp10f32x", "exp10f64", "exp10f64x", "exp10l", "exp2", "exp2f", "exp2f128", "exp2f32", "exp2f32x",
    "exp2f64", "exp2f64x", "exp2l", "expf", "expf128", "expf32", "expf32x", "expf64", "expf64x", "expl",
    "expm1", "expm1f", "expm1f128", "expm1f32", "expm1f32x", "expm1f64", "expm1f64x", "expm1l", "f32addf128",
    "f32addf32x", "f32addf64", "f32addf64x", "f32divf128", "f32divf32x", "f32divf64", "f32divf64x",
    "f32fmaf128", "f32fmaf32x", "f32fmaf64", "f32fmaf64x", "f32mulf128", "f32mulf32x", "f32mulf64",
    "f32mulf64x", "f32sqrtf128", "f32sqrtf32x", "f32sqrtf64", "f32sqrtf64x", "f32subf128", "f32subf32x",
    "f32subf64", "f32subf64x", "f32xaddf128", "f32xaddf64", "f32xaddf64x", "f32xdivf128", "f32xdivf64",
    "f32xdivf64x", "f32xfmaf128", "f32xfmaf64", "f32xfmaf64x", "f32xmulf128", "f32xmulf64", "f32xmulf64x",
    "f32xsqrtf128", "f32xsqrtf64", "f32xsqrtf64x", "f32xsubf128", "f32xsubf64", "f32xsubf64x", "f64addf128",
    "f64addf64x", "f64divf128", "f64divf64x", "f64fmaf128", "f64fmaf64x", "f64mulf128", "f64mulf64x",
    "f64sqrtf128", "f64sqrtf64x", "f64subf128", "f64subf64x", "f64xaddf128", "f64xdivf128", "f64xfmaf128",
    "f64xmulf128", "f64xsqrtf128", "f64xsubf128", "fabs", "fabsf", "fabsf128", "fabsf32", "fabsf32x",
    "fabsf64", "fabsf64x", "fabsl", "fadd", "faddl", "fdim", "fdimf", "fdimf128", "fdimf32", "fdimf32x",
    "fdimf64", "fdimf64x", "fdiml", "fdiv", "fdivl", "ffma", "ffmal", "finite", "finitef", "finitel",
    "float_t", "floor", "floorf", "floorf128", "floorf32", "floorf32x", "floorf64", "floorf64x", "floorl",
    "fma", "fmaf", "fmaf128", "fmaf32", "fmaf32x", "fmaf64", "fmaf64x", "fmal", "fmax", "fmaxf", "fmaxf128",
    "fmaxf32", "fmaxf32x", "fmaxf64", "fmaxf64x", "fmaximum", "fmaximum_mag", "fmaximum_mag_num",
    "fmaximum_mag_numf", "fmaximum_mag_numf128", "fmaximum_mag_numf32", "fmaximum_mag_numf32x",
    "fmaximum_mag_numf64", "fmaximum_mag_numf64x", "fmaximum_mag_numl", "fmaximum_magf", "fmaximum_magf128",
    "fmaximum_magf32", "fmaximum_magf32x", "fmaximum_magf64", "fmaximum_magf64x", "fmaximum_magl",
    "fmaximum_num", "fmaximum_numf", "fmaximum_numf128", "fmaximum_numf32", "fmaximum_numf32x",
    "fmaximum_numf64", "fmaximum_numf64x", "fmaximum_numl", "fmaximumf", "fmaximumf128", "fmaximumf32",
    "fmaximumf32x", "fmaximumf64", "fmaximumf64x", "fmaximuml", "fmaxl", "fmaxmag", "fmaxmagf", "fmaxmagf128",
    "fmaxmagf32", "fmaxmagf32x", "fmaxmagf64", "fmaxmagf64x", "fmaxmagl", "fmin", "fminf", "fminf128",
    "fminf32", "fminf32x", "fminf64", "fminf64x", "fminimum", "fminimum_mag", "fminimum_mag_num",
    "fminimum_mag_numf", "fminimum_mag_numf128", "fminimum_mag_numf32", "fminimum_mag_numf32x",
    "fminimum_mag_numf64", "fminimum_mag_numf64x", "fminimum_mag_numl", "fminimum_magf", "fminimum_magf128",
    "fminimum_magf32", "fminimum_magf32x", "fminimum_magf64", "fminimum_magf64x", "fminimum_magl",
    "fminimum_num", "fminimum_numf", "fminimum_numf128", "fminimum_numf32", "fminimum_numf32x",
    "fminimum_numf64", "fminimum_numf64x", "fminimum_numl", "fminimumf", "fminimumf128", "fminimumf32",
    "fminimumf32x", "fminimumf64", "fminimumf64x", "fminimuml", "fminl", "fminmag", "fminmagf", "fminmagf128",
    "fminmagf32", "fminmagf32x", "fminmagf64", "fminmagf64x", "fminmagl", "fmod", "fmodf", "fmodf128",
    "fmodf32", "fmodf32x", "fmodf64", "fmodf64x", "fmodl", "fmul", "fmull", "frexp", "frexpf", "frexpf128",
    "frexpf32", "frexpf32x", "frexpf64", "frexpf64x", "frexpl", "fromfp", "fromfpf", "fromfpf128",
    "fromfpf32", "fromfpf32x", "fromfpf64", "fromfpf64x", "fromfpl", "fromfpx", "fromfpxf", "fromfpxf128",
    "fromfpxf32", "fromfpxf32x", "fromfpxf64", "fromfpxf64x", "fromfpxl", "fsqrt", "fsqrtl", "fsub", "fsubl",
    "gamma", "gammaf", "gammal", "getpayload", "getpayloadf", "getpayloadf128", "getpayloadf32",
    "getpayloadf32x", "getpayloadf64", "getpayloadf64x", "getpayloadl", "hypot", "hypotf", "hypotf128",
    "hypotf32", "hypotf32x", "hypotf64", "hypotf64x", "hypotl", "ilogb", "ilogbf", "ilogbf128", "ilogbf32",
    "ilogbf32x", "ilogbf64", "ilogbf64x", "ilogbl", "isinf", "isinff", "isinfl", "isnan", "isnanf", "isnanl",
    "j0", "j0f", "j0f128", "j0f32", "j0f32x", "j0f64", "j0f64x", "j0l", "j1", "j1f", "j1f128", "j1f32",
    "j1f32x", "j1f64", "j1f64x", "j1l", "jn", "jnf", "jnf128", "jnf32", "jnf32x", "jnf64", "jnf64x", "jnl",
    "ldexp", "ldexpf", "ldexpf128", "ldexpf32", "ldexpf32x", "ldexpf64", "ldexpf64x", "ldexpl", "lgamma",
    "lgamma_r", "lgammaf", "lgammaf128", "lgammaf128_r", "lgammaf32", "lgammaf32_r", "lgammaf32x",
    "lgammaf32x_r", "lgammaf64", "lgammaf64_r", "lgammaf64x", "lgammaf64x_r", "lgammaf_r", "lgammal",
    "lgammal_r", "llogb", "llogbf", "llogbf128", "llogbf32", "llogbf32x", "llogbf64", "llogbf64x", "llogbl",
    "log", "log10", "log10f", "log10f128", "log10f32", "log10f32x", "log10f64", "log10f64x", "log10l",
    "log1p", "log1pf", "log1pf128", "log1pf32", "log1pf32x", "log1pf64", "log1pf64x", "log1pl", "log2",
    "log2f", "log2f128", "log2f32", "log2f32x", "log2f64", "log2f64x", "log2l", "logb", "logbf", "logbf128",
    "logbf32", "logbf32x", "logbf64", "logbf64x", "logbl", "logf", "logf128", "logf32", "logf32x", "logf64",
    "logf64x", "logl", "lrint", "lrintf", "lrintf128", "lrintf32", "lrintf32x", "lrintf64", "lrintf64x",
    "lrintl", "lround", "lroundf", "lroundf128", "lroundf32", "lroundf32x", "lroundf64", "lroundf64x",
    "lroundl", "modf", "modff", "modff128", "modff32", "modff32x", "modff64", "modff64x", "modfl", "nan",
    "nanf", "nanf128", "nanf32", "nanf32x", "nanf64", "nanf64x", "nanl", "nearbyint", "nearbyintf",
    "nearbyintf128", "nearbyintf32", "nearbyintf32x", "nearbyintf64", "nearbyintf64x", "nearbyintl",
    "nextafter", "nextafterf", "nextafterf128", "nextafterf32", "nextafterf32x", "nextafterf64",
    "nextafterf64x", "nextafterl", "nextdown", "nextdownf", "nextdownf128", "nextdownf32", "nextdownf32x",
    "nextdownf64", "nextdownf64x", "nextdownl", "nexttoward", "nexttowardf", "nexttowardl", "nextup",
    "nextupf", "nextupf128", "nextupf32", "nextupf32x", "nextupf64", "nextupf64x", "nextupl", "pow", "powf",
    "powf128", "powf32", "powf32x", "powf64", "powf64x", "powl", "remainder", "remainderf", "remainderf128",
    "remainderf32", "remainderf32x", "remainderf64", "remainderf64x", "remainderl", "remquo", "remquof",
    "remquof128", "remquof32", "remquof32x", "remquof64", "remquof64x", "remquol", "rint", "rintf",
    "rintf128", "rintf32", "rintf32x", "rintf64", "rintf64x", "rintl", "round", "roundeven", "roundevenf",
    "roundevenf128", "roundevenf32", "roundevenf32x", "roundevenf64", "roundevenf64x", "roundevenl", "roundf",
    "roundf128", "roundf32", "roundf32x", "roundf64", "roundf64x", "roundl", "scalb", "scalbf", "scalbl",
    "scalbln", "scalblnf", "scalblnf128", "scalblnf32", "scalblnf32x", "scalblnf64", "scalblnf64x",
    "scalblnl", "scalbn", "scalbnf", "scalbnf128", "scalbnf32", "scalbnf32x", "scalbnf64", "scalbnf64x",
    "scalbnl", "setpayload", "setpayloadf", "setpayloadf128", "setpayloadf32", "setpayloadf32x",
    "setpayloadf64", "setpayloadf64x", "setpayloadl", "setpayloadsig", "setpayloadsigf", "setpayloadsigf128",
    "setpayloadsigf32", "setpayloadsigf32x", "setpayloadsigf64", "setpayloadsigf64x", "setpayloadsigl",
    "signgam", "significand", "significandf", "significandl", "sin", "sincos", "sincosf", "sincosf128",
    "sincosf32", "sincosf32x", "sincosf64", "sincosf64x", "sincosl", "sinf", "sinf128", "sinf32", "sinf32x",
    "sinf64", "sinf64x", "sinh", "sinhf", "sinhf128", "sinhf32", "sinhf32x", "sinhf64", "sinhf64x", "sinhl",
    "sinl", "sqrt", "sqrtf", "sqrtf128", "sqrtf32", "sqrtf32x", "sqrtf64", "sqrtf64x", "sqrtl", "tan", "tanf",
    "tanf128", "tanf32", "tanf32x", "tanf64", "tanf64x", "tanh", "tanhf", "tanhf128", "tanhf32", "tanhf32x",
    "tanhf64", "tanhf64x", "tanhl", "tanl", "tgamma", "tgammaf", "tgammaf128", "tgammaf32", "tgammaf32x",
    "tgammaf64", "tgammaf64x", "tgammal", "totalorder", "totalorderf", "totalorderf128", "totalorderf32",
    "totalorderf32x", "totalorderf64", "totalorderf64x", "totalorderl", "totalordermag", "totalordermagf",
    "totalordermagf128", "totalordermagf32", "totalordermagf32x", "totalordermagf64", "totalordermagf64x",
    "totalordermagl", "trunc", "truncf", "truncf128", "truncf32", "truncf32x", "truncf64", "truncf64x",
    "truncl", "ufromfp", "ufromfpf", "ufromfpf128", "ufromfpf32", "ufromfpf32x", "ufromfpf64", "ufromfpf64x",
    "ufromfpl", "ufromfpx", "ufromfpxf", "ufromfpxf128", "ufromfpxf32", "ufromfpxf32x", "ufromfpxf64",
    "ufromfpxf64x", "ufromfpxl", "y0", "y0f", "y0f128", "y0f32", "y0f32x", "y0f64", "y0f64x", "y0l", "y1",
    "y1f", "y1f128", "y1f32", "y1f32x", "y1f64", "y1f64x", "y1l", "yn", "ynf", "ynf128", "ynf32", "ynf32x",
    "ynf64", "ynf64x", "ynl",
    nullptr};

// Names that ubiquity's generated C code declares or uses itself: its template's
// parameter arrays and functions, the arguments of its derivative function (the states are
// declared in the same scope), and object-like macros of R.h and the headers that it
// includes, which ubiquity's "#define" of every parameter, or a state's declaration, would
// collide with.
const char* const ubiquityWords[] = {
    "parms", "forc", "initparams", "odeparms", "initforcs", "odeforcs", "N", "derivs", "neq", "t", "y",
    "ydot", "yout", "ip", "error", "warning",
    "PI", "NULL", "EOF", "stdin", "stdout", "stderr", "linux", "unix", "NA_REAL", "NA_INTEGER",
    "NA_LOGICAL", "DOUBLE_DIGITS", "DOUBLE_EPS", "DOUBLE_XMAX", "DOUBLE_XMIN", "M_1_PI", "M_2_PI",
    "M_2_SQRTPI", "M_LN10", "M_LN2", "M_LOG10E", "M_LOG2E", "M_PI_2", "M_PI_4", "M_SQRT1_2", "M_SQRT2",
    nullptr};

// The object-like macros of the headers that the compiled targets include, beyond those of
// the math header above, with which a model does not build. Each listing was taken as the
// math header's was, with the include lines and flags with which the target builds its file
// (gcc and g++ 12.2, glibc 2.36, R 4.2, mrgsolve 2.0.1, rxode2 5.1.8): for mrgsolve, the
// file that mread builds from the generated one, compiled as C++,
//   base=$(Rscript -e 'cat(system.file("base", package = "mrgsolve"))')
//   printf '#include "mrgsolv.h"\n#include "modelheader.h"\n#include "databox_cpp.h"\n' |
//     g++ -std=gnu++14 -I/usr/share/R/include -DNDEBUG -I"$base" -O2 -D_FORTIFY_SOURCE=2 -E -dM -x c++ -
// for ubiquity, the C file that build_system compiles from the system file,
//   printf '#include <R.h>\n' | gcc -I/usr/share/R/include -DNDEBUG -O2 -D_FORTIFY_SOURCE=2 -E -dM -x c -
// and for rxode2, the C file that it writes for a model (rxC(model) names it; it includes
// rxode2_model_shared.h and extraC.h beside it),
//   include=$(Rscript -e 'cat(system.file("include", package = "rxode2"))')
//   gcc -I/usr/share/R/include -DNDEBUG -O3 -fno-math-errno -I"$include" -I"$(dirname "$file")"
//     -O2 -D_FORTIFY_SOURCE=2 -E -dM "$file"
// (one command, written on two lines here)
// Of the macros whose names begin with a letter, each was tried in a generated file of each
// target as a parameter, a compartment, a species and an assignment-rule variable, and kept
// when one of them did not build: a macro that expands to a number or an expression breaks
// every declaration of the name; one that expands to a name of the library (stdin, an
// enumerator such as PTHREAD_CREATE_JOINABLE) breaks mrgsolve's file, which declares
// compartments and variables outside its functions, and neither ubiquity's nor rxode2's,
// which declare them inside their functions (ubiquity writes each parameter as a macro of its
// own, which overrides the library's). Left out are the two that expand to a name that
// mrgsolve's file takes in every place (CHECK_MODELED_INFUSIONS, which mrgsolve's list holds,
// and sched_priority, a member of a struct), and the function-like macros, which are
// expanded only where "(" follows the name, as it never follows a model's name in the files.
// Less the words of the tables above that the same target reserves, the kept macros are
// split by the targets that they break, each part a table of its own, sorted in byte order.
//
// Macros of the C library that break all three (of <stdlib.h>, <stdio.h> and what they
// include):
const char* const cLibraryMacros[] = {
    "BIG_ENDIAN", "BUFSIZ", "BYTE_ORDER", "EXIT_FAILURE", "EXIT_SUCCESS", "FD_SETSIZE", "FILENAME_MAX",
    "FOPEN_MAX", "LITTLE_ENDIAN", "L_ctermid", "L_tmpnam", "MB_CUR_MAX", "NDEBUG", "NFDBITS", "PDP_ENDIAN",
    "PTHREAD_STACK_MIN", "P_tmpdir", "RAND_MAX", "SEEK_CUR", "SEEK_END", "SEEK_SET", "TMP_MAX", "WCONTINUED",
    "WEXITED", "WNOHANG", "WNOWAIT", "WSTOPPED", "WUNTRACED",
    nullptr};

// Those that break mrgsolve and rxode2, of the C library's headers that R.h does not include
// (<errno.h>, <stdint.h>):
const char* const systemHeaderMacros[] = {
    "E2BIG", "EACCES", "EADDRINUSE", "EADDRNOTAVAIL", "EADV", "EAFNOSUPPORT", "EAGAIN", "EALREADY", "EBADE",
    "EBADF", "EBADFD", "EBADMSG", "EBADR", "EBADRQC", "EBADSLT", "EBFONT", "EBUSY", "ECANCELED", "ECHILD",
    "ECHRNG", "ECOMM", "ECONNABORTED", "ECONNREFUSED", "ECONNRESET", "EDEADLK", "EDEADLOCK", "EDESTADDRREQ",
    "EDOM", "EDOTDOT", "EDQUOT", "EEXIST", "EFAULT", "EFBIG", "EHOSTDOWN", "EHOSTUNREACH", "EHWPOISON",
    "EIDRM", "EILSEQ", "EINPROGRESS", "EINTR", "EINVAL", "EIO", "EISCONN", "EISDIR", "EISNAM", "EKEYEXPIRED",
    "EKEYREJECTED", "EKEYREVOKED", "EL2HLT", "EL2NSYNC", "EL3HLT", "EL3RST", "ELIBACC", "ELIBBAD", "ELIBEXEC",
    "ELIBMAX", "ELIBSCN", "ELNRNG", "ELOOP", "EMEDIUMTYPE", "EMFILE", "EMLINK", "EMSGSIZE", "EMULTIHOP",
    "ENAMETOOLONG", "ENAVAIL", "ENETDOWN", "ENETRESET", "ENETUNREACH", "ENFILE", "ENOANO", "ENOBUFS",
    "ENOCSI", "ENODATA", "ENODEV", "ENOENT", "ENOEXEC", "ENOKEY", "ENOLCK", "ENOLINK", "ENOMEDIUM", "ENOMEM",
    "ENOMSG", "ENONET", "ENOPKG", "ENOPROTOOPT", "ENOSPC", "ENOSR", "ENOSTR", "ENOSYS", "ENOTBLK", "ENOTCONN",
    "ENOTDIR", "ENOTEMPTY", "ENOTNAM", "ENOTRECOVERABLE", "ENOTSOCK", "ENOTSUP", "ENOTTY", "ENOTUNIQ",
    "ENXIO", "EOF", "EOPNOTSUPP", "EOVERFLOW", "EOWNERDEAD", "EPERM", "EPFNOSUPPORT", "EPIPE", "EPROTO",
    "EPROTONOSUPPORT", "EPROTOTYPE", "ERANGE", "EREMCHG", "EREMOTE", "EREMOTEIO", "ERESTART", "ERFKILL",
    "EROFS", "ESHUTDOWN", "ESOCKTNOSUPPORT", "ESPIPE", "ESRCH", "ESRMNT", "ESTALE", "ESTRPIPE", "ETIME",
    "ETIMEDOUT", "ETOOMANYREFS", "ETXTBSY", "EUCLEAN", "EUNATCH", "EUSERS", "EWOULDBLOCK", "EXDEV", "EXFULL",
    "INT16_MAX", "INT16_MIN", "INT32_MAX", "INT32_MIN", "INT64_MAX", "INT64_MIN", "INT8_MAX", "INT8_MIN",
    "INTMAX_MAX", "INTMAX_MIN", "INTPTR_MAX", "INTPTR_MIN", "INT_FAST16_MAX", "INT_FAST16_MIN",
    "INT_FAST32_MAX", "INT_FAST32_MIN", "INT_FAST64_MAX", "INT_FAST64_MIN", "INT_FAST8_MAX", "INT_FAST8_MIN",
    "INT_LEAST16_MAX", "INT_LEAST16_MIN", "INT_LEAST32_MAX", "INT_LEAST32_MIN", "INT_LEAST64_MAX",
    "INT_LEAST64_MIN", "INT_LEAST8_MAX", "INT_LEAST8_MIN", "PTRDIFF_MAX", "PTRDIFF_MIN", "SIG_ATOMIC_MAX",
    "SIG_ATOMIC_MIN", "SIZE_MAX", "UINT16_MAX", "UINT32_MAX", "UINT64_MAX", "UINT8_MAX", "UINTMAX_MAX",
    "UINTPTR_MAX", "UINT_FAST16_MAX", "UINT_FAST32_MAX", "UINT_FAST64_MAX", "UINT_FAST8_MAX",
    "UINT_LEAST16_MAX", "UINT_LEAST32_MAX", "UINT_LEAST64_MAX", "UINT_LEAST8_MAX", "WCHAR_MAX", "WCHAR_MIN",
    "WINT_MAX", "WINT_MIN", "errno",
    nullptr};

// Those that break ubiquity and rxode2, of <float.h>, <limits.h> and R's own headers:
const char* const rHeaderMacros[] = {
    "AIO_PRIO_DELTA_MAX", "BC_BASE_MAX", "BC_DIM_MAX", "BC_SCALE_MAX", "BC_STRING_MAX", "CHARCLASS_NAME_MAX",
    "CHAR_BIT", "CHAR_MAX", "CHAR_MIN", "COLL_WEIGHTS_MAX", "DBL_DECIMAL_DIG", "DBL_DIG", "DBL_EPSILON",
    "DBL_HAS_SUBNORM", "DBL_MANT_DIG", "DBL_MAX", "DBL_MAX_10_EXP", "DBL_MAX_EXP", "DBL_MIN",
    "DBL_MIN_10_EXP", "DBL_MIN_EXP", "DBL_TRUE_MIN", "DECIMAL_DIG", "DELAYTIMER_MAX", "ENABLE_NLS",
    "EXPR_NEST_MAX", "FLT_DECIMAL_DIG", "FLT_DIG", "FLT_EPSILON", "FLT_EVAL_METHOD", "FLT_HAS_SUBNORM",
    "FLT_MANT_DIG", "FLT_MAX", "FLT_MAX_10_EXP", "FLT_MAX_EXP", "FLT_MIN", "FLT_MIN_10_EXP", "FLT_MIN_EXP",
    "FLT_RADIX", "FLT_ROUNDS", "FLT_TRUE_MIN", "HAVE_ALLOCA_H", "HAVE_F77_UNDERSCORE", "HAVE_UINTPTR_T",
    "HAVE_VISIBILITY_ATTRIBUTE", "HOST_NAME_MAX", "IEEE_754", "INT_MAX", "INT_MIN", "LDBL_DECIMAL_DIG",
    "LDBL_DIG", "LDBL_EPSILON", "LDBL_HAS_SUBNORM", "LDBL_MANT_DIG", "LDBL_MAX", "LDBL_MAX_10_EXP",
    "LDBL_MAX_EXP", "LDBL_MIN", "LDBL_MIN_10_EXP", "LDBL_MIN_EXP", "LDBL_TRUE_MIN", "LINE_MAX", "LLONG_MAX",
    "LLONG_MIN", "LOGIN_NAME_MAX", "LONG_MAX", "LONG_MIN", "LibExport", "LibExtern", "LibImport", "MAX_CANON",
    "MAX_INPUT", "MB_LEN_MAX", "MQ_PRIO_MAX", "NAME_MAX", "NGROUPS_MAX", "NORET", "PATH_MAX", "PIPE_BUF",
    "PTHREAD_DESTRUCTOR_ITERATIONS", "PTHREAD_KEYS_MAX", "RE_DUP_MAX", "RTSIG_MAX", "R_ARITH_H_",
    "R_COMPLEX_H", "R_ERROR_H_", "R_EXT_BOOLEAN_H_", "R_EXT_CONSTANTS_H_", "R_EXT_MEMORY_H_",
    "R_EXT_PRINT_H_", "R_EXT_UTILS_H_", "R_INLINE", "R_RANDOM_H", "R_RCONFIG_H", "R_RS_H", "R_R_H",
    "SCHAR_MAX", "SCHAR_MIN", "SEM_VALUE_MAX", "SHRT_MAX", "SHRT_MIN", "SINT_MAX", "SINT_MIN",
    "SIZEOF_SIZE_T", "SSIZE_MAX", "SUPPORT_MBCS", "SUPPORT_UTF8", "TTY_NAME_MAX", "UCHAR_MAX", "UINT_MAX",
    "ULLONG_MAX", "ULONG_MAX", "USHRT_MAX", "USING_R", "XATTR_LIST_MAX", "XATTR_NAME_MAX", "XATTR_SIZE_MAX",
    nullptr};

// Those that break mrgsolve only, of the headers of the C++ library and of mrgsolve:
const char* const mrgsolveHeaderMacros[] = {
    "ADJ_ESTERROR", "ADJ_FREQUENCY", "ADJ_MAXERROR", "ADJ_MICRO", "ADJ_NANO", "ADJ_OFFSET",
    "ADJ_OFFSET_SINGLESHOT", "ADJ_OFFSET_SS_READ", "ADJ_SETOFFSET", "ADJ_STATUS", "ADJ_TAI", "ADJ_TICK",
    "ADJ_TIMECONST", "CLOCKS_PER_SEC", "CLOCK_BOOTTIME", "CLOCK_BOOTTIME_ALARM", "CLOCK_MONOTONIC",
    "CLOCK_MONOTONIC_COARSE", "CLOCK_MONOTONIC_RAW", "CLOCK_PROCESS_CPUTIME_ID", "CLOCK_REALTIME",
    "CLOCK_REALTIME_ALARM", "CLOCK_REALTIME_COARSE", "CLOCK_TAI", "CLOCK_THREAD_CPUTIME_ID",
    "CLONE_CHILD_CLEARTID", "CLONE_CHILD_SETTID", "CLONE_DETACHED", "CLONE_FILES", "CLONE_FS", "CLONE_IO",
    "CLONE_NEWCGROUP", "CLONE_NEWIPC", "CLONE_NEWNET", "CLONE_NEWNS", "CLONE_NEWPID", "CLONE_NEWTIME",
    "CLONE_NEWUSER", "CLONE_NEWUTS", "CLONE_PARENT", "CLONE_PARENT_SETTID", "CLONE_PIDFD", "CLONE_PTRACE",
    "CLONE_SETTLS", "CLONE_SIGHAND", "CLONE_SYSVSEM", "CLONE_THREAD", "CLONE_UNTRACED", "CLONE_VFORK",
    "CLONE_VM", "CPU_SETSIZE", "CSIGNAL", "DATABOX_CPP_H", "INT16_WIDTH", "INT32_WIDTH", "INT64_WIDTH",
    "INT8_WIDTH", "INTMAX_WIDTH", "INTPTR_WIDTH", "INT_FAST16_WIDTH", "INT_FAST32_WIDTH", "INT_FAST64_WIDTH",
    "INT_FAST8_WIDTH", "INT_LEAST16_WIDTH", "INT_LEAST32_WIDTH", "INT_LEAST64_WIDTH", "INT_LEAST8_WIDTH",
    "LC_ADDRESS", "LC_ADDRESS_MASK", "LC_ALL", "LC_ALL_MASK", "LC_COLLATE", "LC_COLLATE_MASK", "LC_CTYPE",
    "LC_CTYPE_MASK", "LC_GLOBAL_LOCALE", "LC_IDENTIFICATION", "LC_IDENTIFICATION_MASK", "LC_MEASUREMENT",
    "LC_MEASUREMENT_MASK", "LC_MESSAGES", "LC_MESSAGES_MASK", "LC_MONETARY", "LC_MONETARY_MASK", "LC_NAME",
    "LC_NAME_MASK", "LC_NUMERIC", "LC_NUMERIC_MASK", "LC_PAPER", "LC_PAPER_MASK", "LC_TELEPHONE",
    "LC_TELEPHONE_MASK", "LC_TIME", "LC_TIME_MASK", "L_cuserid", "MODELHEADER_H", "MOD_CLKA", "MOD_CLKB",
    "MOD_ESTERROR", "MOD_FREQUENCY", "MOD_MAXERROR", "MOD_MICRO", "MOD_NANO", "MOD_OFFSET", "MOD_STATUS",
    "MOD_TAI", "MOD_TIMECONST", "MRGSOLVE_CONFIG_SIGNATURE", "MRGSOLVE_CONFIG_SIGNATURE_N",
    "MRGSOLVE_EVENT_SIGNATURE", "MRGSOLVE_EVENT_SIGNATURE_N", "MRGSOLVE_INIT_SIGNATURE",
    "MRGSOLVE_INIT_SIGNATURE_N", "MRGSOLVE_ODE_SIGNATURE", "MRGSOLVE_ODE_SIGNATURE_N",
    "MRGSOLVE_TABLE_SIGNATURE", "MRGSOLVE_TABLE_SIGNATURE_N", "MRGSOLVE_WARN_UNUSED_VAR_NO",
    "MRGSOLVE_WARN_UNUSED_VAR_YES", "MRGSOLV_H", "PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP",
    "PTHREAD_ATTR_NO_SIGMASK_NP", "PTHREAD_BARRIER_SERIAL_THREAD", "PTHREAD_CANCELED",
    "PTHREAD_CANCEL_ASYNCHRONOUS", "PTHREAD_CANCEL_DEFERRED", "PTHREAD_CANCEL_DISABLE",
    "PTHREAD_CANCEL_ENABLE", "PTHREAD_COND_INITIALIZER", "PTHREAD_CREATE_DETACHED", "PTHREAD_CREATE_JOINABLE",
    "PTHREAD_ERRORCHECK_MUTEX_INITIALIZER_NP", "PTHREAD_EXPLICIT_SCHED", "PTHREAD_INHERIT_SCHED",
    "PTHREAD_MUTEX_INITIALIZER", "PTHREAD_ONCE_INIT", "PTHREAD_PROCESS_PRIVATE", "PTHREAD_PROCESS_SHARED",
    "PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP", "PTHREAD_RWLOCK_INITIALIZER",
    "PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP", "PTHREAD_SCOPE_PROCESS", "PTHREAD_SCOPE_SYSTEM",
    "PTRDIFF_WIDTH", "RENAME_EXCHANGE", "RENAME_NOREPLACE", "RENAME_WHITEOUT", "SCHED_BATCH",
    "SCHED_DEADLINE", "SCHED_FIFO", "SCHED_IDLE", "SCHED_ISO", "SCHED_OTHER", "SCHED_RESET_ON_FORK",
    "SCHED_RR", "SEEK_DATA", "SEEK_HOLE", "SIG_ATOMIC_WIDTH", "SIZE_WIDTH", "SOLVINGPROBLEM", "STA_CLK",
    "STA_CLOCKERR", "STA_DEL", "STA_FLL", "STA_FREQHOLD", "STA_INS", "STA_MODE", "STA_NANO", "STA_PLL",
    "STA_PPSERROR", "STA_PPSFREQ", "STA_PPSJITTER", "STA_PPSSIGNAL", "STA_PPSTIME", "STA_PPSWANDER",
    "STA_RONLY", "STA_UNSYNC", "SYSTEMNOTADVANCING", "TIMER_ABSTIME", "TIME_UTC", "UINT16_WIDTH",
    "UINT32_WIDTH", "UINT64_WIDTH", "UINT8_WIDTH", "UINTMAX_WIDTH", "UINTPTR_WIDTH", "UINT_FAST16_WIDTH",
    "UINT_FAST32_WIDTH", "UINT_FAST64_WIDTH", "UINT_FAST8_WIDTH", "UINT_LEAST16_WIDTH", "UINT_LEAST32_WIDTH",
    "UINT_LEAST64_WIDTH", "UINT_LEAST8_WIDTH", "WCHAR_WIDTH", "WEOF", "WINT_WIDTH", "pred_Q2", "pred_V4",
    "pred_VP2", "stderr", "stdin", "stdout",
    nullptr};

// What the headers that mrgsolve's generated file includes declare in the global namespace,
// beyond the names of the tables above: the functions, types, variables and enumerators of
// the C library (of <stdlib.h>, <stdio.h>, <time.h>, <wchar.h>, <ctype.h>, <locale.h>,
// <pthread.h>, <sched.h>, ..., which the C++ library includes, and the llrint and llround
// functions of <math.h>), the few of C++ (std, nullptr_t, max_align_t) and mrgsolve's own
// (databox, dvec, mrgsolve, ...). As with the math header's names, a compartment or an
// assignment-rule variable of one of these names, which mrgsolve declares outside its
// functions, makes every use of the name ambiguous (databox and dvec break the functions'
// own signatures); a parameter or a state, declared inside the functions, does not. Taken
// from the identifiers of the file that mread builds, preprocessed as it compiles it,
//   base=$(Rscript -e 'cat(system.file("base", package = "mrgsolve"))')
//   printf '#include "mrgsolv.h"\n#include "modelheader.h"\n#include "databox_cpp.h"\n' |
//     g++ -std=gnu++14 -I/usr/share/R/include -DNDEBUG -I"$base" -O2 -D_FORTIFY_SOURCE=2 -E -P -x c++ -
// less the keywords and the names that begin with "_": each was declared after those include
// lines as mrgsolve declares a variable, "namespace { double name; }", and assigned in a
// function, and kept where g++ found the name ambiguous; then each kept name was tried in a
// file that mrgsolve built from a generated one, as a compartment and as an assignment-rule
// variable, and none built. Less the words of the tables above that mrgsolve reserves; sorted
// in byte order. Tried alike in ubiquity's and rxode2's files (as a parameter, a compartment,
// a species and an assignment-rule variable), none breaks their C, where the model's names
// are declared inside the functions (or, in ubiquity, as macros of their own); rxode2's
// parser refuses printf, a statement of its own (rxode2Words).
const char* const mrgsolveGlobalNames[] = {
    "FILE", "PTHREAD_MUTEX_ADAPTIVE_NP", "PTHREAD_MUTEX_DEFAULT", "PTHREAD_MUTEX_ERRORCHECK",
    "PTHREAD_MUTEX_ERRORCHECK_NP", "PTHREAD_MUTEX_FAST_NP", "PTHREAD_MUTEX_NORMAL", "PTHREAD_MUTEX_RECURSIVE",
    "PTHREAD_MUTEX_RECURSIVE_NP", "PTHREAD_MUTEX_ROBUST", "PTHREAD_MUTEX_ROBUST_NP", "PTHREAD_MUTEX_STALLED",
    "PTHREAD_MUTEX_STALLED_NP", "PTHREAD_MUTEX_TIMED_NP", "PTHREAD_PRIO_INHERIT", "PTHREAD_PRIO_NONE",
    "PTHREAD_PRIO_PROTECT", "PTHREAD_RWLOCK_DEFAULT_NP", "PTHREAD_RWLOCK_PREFER_READER_NP",
    "PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP", "PTHREAD_RWLOCK_PREFER_WRITER_NP", "a64l", "abort",
    "aligned_alloc", "alloca", "arc4random", "arc4random_buf", "arc4random_uniform", "asctime", "asctime_r",
    "asprintf", "at_quick_exit", "atexit", "atof", "atoi", "atol", "atoll", "blkcnt64_t", "blkcnt_t",
    "blksize_t", "bsearch", "btowc", "caddr_t", "calloc", "canonicalize_file_name", "clearenv", "clearerr",
    "clearerr_unlocked", "clock", "clock_adjtime", "clock_getcpuclockid", "clock_getres", "clock_gettime",
    "clock_nanosleep", "clock_settime", "clock_t", "clockid_t", "clone", "comparison_fn_t",
    "cookie_close_function_t", "cookie_io_functions_t", "cookie_read_function_t", "cookie_seek_function_t",
    "cookie_write_function_t", "cpu_set_t", "ctermid", "ctime", "ctime_r", "cuserid", "daddr_t", "databox",
    "daylight", "dev_t", "difftime", "div", "div_t", "dprintf", "drand48", "drand48_data", "drand48_r",
    "duplocale", "dvec", "dysize", "ecvt", "ecvt_r", "erand48", "erand48_r", "error_t", "exit", "fclose",
    "fcloseall", "fcvt", "fcvt_r", "fd_mask", "fd_set", "fdopen", "feof", "feof_unlocked", "ferror",
    "ferror_unlocked", "fflush", "fflush_unlocked", "fgetc", "fgetc_unlocked", "fgetpos", "fgetpos64",
    "fgets", "fgets_unlocked", "fgetwc", "fgetwc_unlocked", "fgetws", "fgetws_unlocked", "fileno",
    "fileno_unlocked", "flockfile", "fmemopen", "fopen", "fopen64", "fopencookie", "fpos64_t", "fpos_t",
    "fprintf", "fputc", "fputc_unlocked", "fputs", "fputs_unlocked", "fputwc", "fputwc_unlocked", "fputws",
    "fputws_unlocked", "fread", "fread_unlocked", "free", "freelocale", "freopen", "freopen64",
    "fsblkcnt64_t", "fsblkcnt_t", "fscanf", "fseek", "fseeko", "fseeko64", "fsetpos", "fsetpos64",
    "fsfilcnt64_t", "fsfilcnt_t", "fsid_t", "ftell", "ftello", "ftello64", "ftrylockfile", "funlockfile",
    "fwide", "fwprintf", "fwrite", "fwrite_unlocked", "fwscanf", "gcvt", "getc", "getc_unlocked", "getchar",
    "getchar_unlocked", "getcpu", "getdate", "getdate_err", "getdate_r", "getdelim", "getenv", "getline",
    "getloadavg", "getpt", "getsubopt", "getw", "getwc", "getwc_unlocked", "getwchar", "getwchar_unlocked",
    "gid_t", "gmtime", "gmtime_r", "grantpt", "id_t", "initstate", "initstate_r", "ino64_t", "ino_t",
    "int16_t", "int32_t", "int64_t", "int8_t", "int_fast16_t", "int_fast32_t", "int_fast64_t", "int_fast8_t",
    "int_least16_t", "int_least32_t", "int_least64_t", "int_least8_t", "intmax_t", "intptr_t", "isalnum",
    "isalnum_l", "isalpha", "isalpha_l", "isascii", "isblank", "isblank_l", "iscntrl", "iscntrl_l", "isctype",
    "isdigit", "isdigit_l", "isgraph", "isgraph_l", "islower", "islower_l", "isprint", "isprint_l", "ispunct",
    "ispunct_l", "isspace", "isspace_l", "isupper", "isupper_l", "iswalnum", "iswalnum_l", "iswalpha",
    "iswalpha_l", "iswblank", "iswblank_l", "iswcntrl", "iswcntrl_l", "iswctype", "iswctype_l", "iswdigit",
    "iswdigit_l", "iswgraph", "iswgraph_l", "iswlower", "iswlower_l", "iswprint", "iswprint_l", "iswpunct",
    "iswpunct_l", "iswspace", "iswspace_l", "iswupper", "iswupper_l", "iswxdigit", "iswxdigit_l", "isxdigit",
    "isxdigit_l", "itimerspec", "jrand48", "jrand48_r", "key_t", "l64a", "labs", "lcong48", "lcong48_r",
    "lconv", "ldiv", "ldiv_t", "llabs", "lldiv", "lldiv_t", "llrint", "llrintf", "llrintf128", "llrintf32",
    "llrintf32x", "llrintf64", "llrintf64x", "llrintl", "llround", "llroundf", "llroundf128", "llroundf32",
    "llroundf32x", "llroundf64", "llroundf64x", "llroundl", "local_bool", "local_double", "local_int",
    "locale_t", "localeconv", "localtime", "localtime_r", "loff_t", "lrand48", "lrand48_r", "malloc",
    "max_align_t", "mblen", "mbrlen", "mbrtowc", "mbsinit", "mbsnrtowcs", "mbsrtowcs", "mbstate_t",
    "mbstowcs", "mbtowc", "mkdtemp", "mkostemp", "mkostemp64", "mkostemps", "mkostemps64", "mkstemp",
    "mkstemp64", "mkstemps", "mkstemps64", "mktemp", "mktime", "mode_t", "mrand48", "mrand48_r", "mrg",
    "mrgsolve", "nanosleep", "newlocale", "nlink_t", "nrand48", "nrand48_r", "nullptr_t", "obstack",
    "obstack_printf", "obstack_vprintf", "off64_t", "off_t", "on_exit", "open_memstream", "open_wmemstream",
    "pclose", "perror", "pid_t", "popen", "posix_memalign", "posix_openpt", "printf",
    "program_invocation_name", "program_invocation_short_name", "pselect", "pthread_atfork",
    "pthread_attr_destroy", "pthread_attr_getaffinity_np", "pthread_attr_getdetachstate",
    "pthread_attr_getguardsize", "pthread_attr_getinheritsched", "pthread_attr_getschedparam",
    "pthread_attr_getschedpolicy", "pthread_attr_getscope", "pthread_attr_getsigmask_np",
    "pthread_attr_getstack", "pthread_attr_getstackaddr", "pthread_attr_getstacksize", "pthread_attr_init",
    "pthread_attr_setaffinity_np", "pthread_attr_setdetachstate", "pthread_attr_setguardsize",
    "pthread_attr_setinheritsched", "pthread_attr_setschedparam", "pthread_attr_setschedpolicy",
    "pthread_attr_setscope", "pthread_attr_setsigmask_np", "pthread_attr_setstack",
    "pthread_attr_setstackaddr", "pthread_attr_setstacksize", "pthread_attr_t", "pthread_barrier_destroy",
    "pthread_barrier_init", "pthread_barrier_t", "pthread_barrier_wait", "pthread_barrierattr_destroy",
    "pthread_barrierattr_getpshared", "pthread_barrierattr_init", "pthread_barrierattr_setpshared",
    "pthread_barrierattr_t", "pthread_cancel", "pthread_clockjoin_np", "pthread_cond_broadcast",
    "pthread_cond_clockwait", "pthread_cond_destroy", "pthread_cond_init", "pthread_cond_signal",
    "pthread_cond_t", "pthread_cond_timedwait", "pthread_cond_wait", "pthread_condattr_destroy",
    "pthread_condattr_getclock", "pthread_condattr_getpshared", "pthread_condattr_init",
    "pthread_condattr_setclock", "pthread_condattr_setpshared", "pthread_condattr_t", "pthread_create",
    "pthread_detach", "pthread_equal", "pthread_exit", "pthread_getaffinity_np", "pthread_getattr_default_np",
    "pthread_getattr_np", "pthread_getconcurrency", "pthread_getcpuclockid", "pthread_getname_np",
    "pthread_getschedparam", "pthread_getspecific", "pthread_join", "pthread_key_create",
    "pthread_key_delete", "pthread_key_t", "pthread_mutex_clocklock", "pthread_mutex_consistent",
    "pthread_mutex_consistent_np", "pthread_mutex_destroy", "pthread_mutex_getprioceiling",
    "pthread_mutex_init", "pthread_mutex_lock", "pthread_mutex_setprioceiling", "pthread_mutex_t",
    "pthread_mutex_timedlock", "pthread_mutex_trylock", "pthread_mutex_unlock", "pthread_mutexattr_destroy",
    "pthread_mutexattr_getprioceiling", "pthread_mutexattr_getprotocol", "pthread_mutexattr_getpshared",
    "pthread_mutexattr_getrobust", "pthread_mutexattr_getrobust_np", "pthread_mutexattr_gettype",
    "pthread_mutexattr_init", "pthread_mutexattr_setprioceiling", "pthread_mutexattr_setprotocol",
    "pthread_mutexattr_setpshared", "pthread_mutexattr_setrobust", "pthread_mutexattr_setrobust_np",
    "pthread_mutexattr_settype", "pthread_mutexattr_t", "pthread_once", "pthread_once_t",
    "pthread_rwlock_clockrdlock", "pthread_rwlock_clockwrlock", "pthread_rwlock_destroy",
    "pthread_rwlock_init", "pthread_rwlock_rdlock", "pthread_rwlock_t", "pthread_rwlock_timedrdlock",
    "pthread_rwlock_timedwrlock", "pthread_rwlock_tryrdlock", "pthread_rwlock_trywrlock",
    "pthread_rwlock_unlock", "pthread_rwlock_wrlock", "pthread_rwlockattr_destroy",
    "pthread_rwlockattr_getkind_np", "pthread_rwlockattr_getpshared", "pthread_rwlockattr_init",
    "pthread_rwlockattr_setkind_np", "pthread_rwlockattr_setpshared", "pthread_rwlockattr_t", "pthread_self",
    "pthread_setaffinity_np", "pthread_setattr_default_np", "pthread_setcancelstate", "pthread_setcanceltype",
    "pthread_setconcurrency", "pthread_setname_np", "pthread_setschedparam", "pthread_setschedprio",
    "pthread_setspecific", "pthread_spin_destroy", "pthread_spin_init", "pthread_spin_lock",
    "pthread_spin_trylock", "pthread_spin_unlock", "pthread_spinlock_t", "pthread_t", "pthread_testcancel",
    "pthread_timedjoin_np", "pthread_tryjoin_np", "pthread_yield", "ptrdiff_t", "ptsname", "ptsname_r",
    "putc", "putc_unlocked", "putchar", "putchar_unlocked", "putenv", "puts", "putw", "putwc",
    "putwc_unlocked", "putwchar", "putwchar_unlocked", "qecvt", "qecvt_r", "qfcvt", "qfcvt_r", "qgcvt",
    "qsort", "qsort_r", "quad_t", "quick_exit", "rand", "rand_r", "random", "random_data", "random_r",
    "realloc", "reallocarray", "realpath", "refun", "register_t", "remove", "rename", "renameat", "renameat2",
    "rewind", "rpmatch", "scanf", "sched_get_priority_max", "sched_get_priority_min", "sched_getaffinity",
    "sched_getcpu", "sched_getparam", "sched_getscheduler", "sched_param", "sched_rr_get_interval",
    "sched_setaffinity", "sched_setparam", "sched_setscheduler", "sched_yield", "secure_getenv", "seed48",
    "seed48_r", "select", "setbuf", "setbuffer", "setenv", "setlinebuf", "setlocale", "setns", "setstate",
    "setstate_r", "setvbuf", "sigevent", "sigset_t", "size_t", "snprintf", "sprintf", "srand", "srand48",
    "srand48_r", "srandom", "srandom_r", "sscanf", "ssize_t", "std", "strfromd", "strfromf", "strfromf128",
    "strfromf32", "strfromf32x", "strfromf64", "strfromf64x", "strfroml", "strftime", "strftime_l",
    "strptime", "strptime_l", "strtod", "strtod_l", "strtof", "strtof128", "strtof128_l", "strtof32",
    "strtof32_l", "strtof32x", "strtof32x_l", "strtof64", "strtof64_l", "strtof64x", "strtof64x_l",
    "strtof_l", "strtol", "strtol_l", "strtold", "strtold_l", "strtoll", "strtoll_l", "strtoq", "strtoul",
    "strtoul_l", "strtoull", "strtoull_l", "strtouq", "suseconds_t", "swprintf", "swscanf", "system",
    "tempnam", "time_t", "timegm", "timelocal", "timer_create", "timer_delete", "timer_getoverrun",
    "timer_gettime", "timer_settime", "timer_t", "timespec", "timespec_get", "timespec_getres", "timeval",
    "timex", "timezone", "tm", "tmpfile", "tmpfile64", "tmpnam", "tmpnam_r", "toascii", "tolower",
    "tolower_l", "toupper", "toupper_l", "towctrans", "towctrans_l", "towlower", "towlower_l", "towupper",
    "towupper_l", "tzname", "tzset", "u_char", "u_int", "u_int16_t", "u_int32_t", "u_int64_t", "u_int8_t",
    "u_long", "u_quad_t", "u_short", "uid_t", "uint", "uint16_t", "uint32_t", "uint64_t", "uint8_t",
    "uint_fast16_t", "uint_fast32_t", "uint_fast64_t", "uint_fast8_t", "uint_least16_t", "uint_least32_t",
    "uint_least64_t", "uint_least8_t", "uintmax_t", "uintptr_t", "ulong", "ungetc", "ungetwc", "unlockpt",
    "unsetenv", "unshare", "useconds_t", "uselocale", "ushort", "va_list", "valloc", "vasprintf", "vdprintf",
    "vfprintf", "vfscanf", "vfwprintf", "vfwscanf", "vprintf", "vscanf", "vsnprintf", "vsprintf", "vsscanf",
    "vswprintf", "vswscanf", "vwprintf", "vwscanf", "wcpcpy", "wcpncpy", "wcrtomb", "wcscasecmp",
    "wcscasecmp_l", "wcscat", "wcschr", "wcschrnul", "wcscmp", "wcscoll", "wcscoll_l", "wcscpy", "wcscspn",
    "wcsdup", "wcsftime", "wcsftime_l", "wcslen", "wcsncasecmp", "wcsncasecmp_l", "wcsncat", "wcsncmp",
    "wcsncpy", "wcsnlen", "wcsnrtombs", "wcspbrk", "wcsrchr", "wcsrtombs", "wcsspn", "wcsstr", "wcstod",
    "wcstod_l", "wcstof", "wcstof128", "wcstof128_l", "wcstof32", "wcstof32_l", "wcstof32x", "wcstof32x_l",
    "wcstof64", "wcstof64_l", "wcstof64x", "wcstof64x_l", "wcstof_l", "wcstok", "wcstol", "wcstol_l",
    "wcstold", "wcstold_l", "wcstoll", "wcstoll_l", "wcstombs", "wcstoq", "wcstoul", "wcstoul_l", "wcstoull",
    "wcstoull_l", "wcstouq", "wcswcs", "wcswidth", "wcsxfrm", "wcsxfrm_l", "wctob", "wctomb", "wctrans",
    "wctrans_l", "wctrans_t", "wctype", "wctype_l", "wctype_t", "wcwidth", "wint_t", "wmemchr", "wmemcmp",
    "wmemcpy", "wmemmove", "wmempcpy", "wmemset", "wprintf", "wscanf",
    nullptr};

// Those that break rxode2 only, of R's internals, of the POSIX headers and of rxode2's own:
const char* const rxode2HeaderMacros[] = {
    "ACCESSPERMS", "ADJUST_ENVIR_REFCNTS", "ALLPERMS", "ANYSXP", "AT_EACCESS", "AT_FDCWD", "AT_REMOVEDIR",
    "AT_SYMLINK_FOLLOW", "AT_SYMLINK_NOFOLLOW", "BCODESXP", "BUILTINSXP", "CHARSXP", "CLOSXP",
    "COMPUTE_REFCNT_VALUES", "CPLXSXP", "DEFFILEMODE", "DOTSXP", "ENVSXP", "EVID_EXTRA_SIZE", "EXPRSXP",
    "EXTPTRSXP", "FAPPEND", "FASYNC", "FD_CLOEXEC", "FFSYNC", "FNDELAY", "FNONBLOCK", "FREESXP", "FUNSXP",
    "F_DUPFD", "F_DUPFD_CLOEXEC", "F_EXLCK", "F_GETFD", "F_GETFL", "F_GETLK", "F_GETLK64", "F_GETOWN",
    "F_LOCK", "F_OK", "F_RDLCK", "F_SETFD", "F_SETFL", "F_SETLK", "F_SETLK64", "F_SETLKW", "F_SETLKW64",
    "F_SETOWN", "F_SHLCK", "F_TEST", "F_TLOCK", "F_ULOCK", "F_UNLCK", "F_WRLCK", "HAVE_EXPM1", "HAVE_HYPOT",
    "HAVE_LOG1P", "HAVE_WORKING_LOG1P", "HT_TYPE_ADDRESS", "HT_TYPE_IDENTICAL", "IDENT_ATTR_BY_ORDER",
    "IDENT_EXTPTR_AS_REF", "IDENT_NA_AS_BITS", "IDENT_NUM_AS_BITS", "IDENT_USE_BYTECODE", "IDENT_USE_CLOENV",
    "IDENT_USE_SRCREF", "INLINE_PROTECT", "INTSXP", "JAC0_Rprintf", "LANGSXP", "LGLSXP", "LISTSXP", "LOCK_EX",
    "LOCK_NB", "LOCK_SH", "LOCK_UN", "LONG_VECTOR_SUPPORT", "L_INCR", "L_SET", "L_XTND", "MAX_NUM_SEXPTYPE",
    "M_1_SQRT_2PI", "M_2PI", "M_LN_2PI", "M_LN_SQRT_2PI", "M_LN_SQRT_PI", "M_LN_SQRT_PId2", "M_LOG10_2",
    "M_SQRT_2dPI", "M_SQRT_3", "M_SQRT_32", "M_SQRT_PI", "NAMEDMAX", "NEWIND", "NEWSXP", "NILSXP",
    "ODE0_Rprintf", "O_ACCMODE", "O_APPEND", "O_ASYNC", "O_CLOEXEC", "O_CREAT", "O_DIRECTORY", "O_DSYNC",
    "O_EXCL", "O_FSYNC", "O_NDELAY", "O_NOCTTY", "O_NOFOLLOW", "O_NONBLOCK", "O_RDONLY", "O_RDWR", "O_RSYNC",
    "O_SYNC", "O_TRUNC", "O_WRONLY", "POSIX_FADV_DONTNEED", "POSIX_FADV_NOREUSE", "POSIX_FADV_NORMAL",
    "POSIX_FADV_RANDOM", "POSIX_FADV_SEQUENTIAL", "POSIX_FADV_WILLNEED", "PROMSXP", "RAWSXP", "REALSXP",
    "RMATH_H", "RX_LINCMT_CARRY_MAXPAIRS", "RX_LINCMT_ORIGIN_MAX", "R_ALLOCATOR_TYPE", "R_CODESET_MAX",
    "R_DAY", "R_EXT_DYNLOAD_H_", "R_FILEVERSION", "R_INTERNALS_H_", "R_LEN_T_MAX", "R_MAJOR", "R_MINOR",
    "R_MONTH", "R_NICK", "R_OK", "R_SHORT_LEN_MAX", "R_STATUS", "R_SVN_REVISION", "R_VERSION", "R_VERSION_H",
    "R_VERSION_STRING", "R_XDR_DOUBLE_SIZE", "R_XDR_INTEGER_SIZE", "R_XLEN_T_MAX", "R_YEAR", "RxMvFlag_evid_",
    "RxMvFlag_hasCmt", "RxMvFlag_hasDelay", "RxMvFlag_ka", "RxMvFlag_linB", "RxMvFlag_linCmt",
    "RxMvFlag_linCmtBraw", "RxMvFlag_linCmtFlg", "RxMvFlag_maxeta", "RxMvFlag_maxtheta", "RxMvFlag_mix",
    "RxMvFlag_nIndSim", "RxMvFlag_nLlik", "RxMvFlag_ncmt", "RxMvFlag_ndiff", "RxMvFlag_pkTime",
    "RxMvFlag_simflg", "RxMvFlag_thread", "RxMvTrans_Dur", "RxMvTrans_F", "RxMvTrans_IndF", "RxMvTrans_Lag",
    "RxMvTrans_ME", "RxMvTrans_Rate", "RxMvTrans_assignFuns", "RxMvTrans_calc_jac",
    "RxMvTrans_calc_jac_lsoda", "RxMvTrans_calc_lhs", "RxMvTrans_dydt", "RxMvTrans_dydt_liblsoda",
    "RxMvTrans_dydt_lsoda", "RxMvTrans_inis", "RxMvTrans_jac", "RxMvTrans_lib_name", "RxMvTrans_model_vars",
    "RxMvTrans_mtime", "RxMvTrans_ode_solver_get_solvedata", "RxMvTrans_ode_solver_solvedata",
    "RxMvTrans_prefix", "RxMvTrans_theta", "RxMv_alag", "RxMv_dfdy", "RxMv_dvid", "RxMv_extraCmt",
    "RxMv_flags", "RxMv_indLin", "RxMv_ini", "RxMv_interp", "RxMv_lhs", "RxMv_lhsOrd", "RxMv_lhsStr",
    "RxMv_md5", "RxMv_model", "RxMv_nMtime", "RxMv_needSort", "RxMv_normProp", "RxMv_normal_state",
    "RxMv_params", "RxMv_sens", "RxMv_sensProp", "RxMv_slhs", "RxMv_splitBolus", "RxMv_splitBolusInfusion",
    "RxMv_splitInfusion", "RxMv_splitInfusionBolus", "RxMv_state", "RxMv_stateExtra", "RxMv_stateOrd",
    "RxMv_stateProp", "RxMv_state_ignore", "RxMv_strAssign", "RxMv_strCmpParams", "RxMv_timeId", "RxMv_trans",
    "RxMv_udf", "RxMv_version", "RxTransNames", "RxTrans_addCmt", "RxTrans_allBolus", "RxTrans_allInf",
    "RxTrans_allTimeVar", "RxTrans_baseSize", "RxTrans_censAdd", "RxTrans_cmtInfo", "RxTrans_cov1",
    "RxTrans_covParPos", "RxTrans_covParPos0", "RxTrans_covParPosTV", "RxTrans_covUnits", "RxTrans_idInfo",
    "RxTrans_idLvl", "RxTrans_keepDosingOnly", "RxTrans_keepL", "RxTrans_levelInfo", "RxTrans_lib_name",
    "RxTrans_limitAdd", "RxTrans_lst", "RxTrans_maxItemsPerId", "RxTrans_maxShift", "RxTrans_mixUnif",
    "RxTrans_mxCmt", "RxTrans_nTv", "RxTrans_ndose", "RxTrans_nid", "RxTrans_nme", "RxTrans_nobs",
    "RxTrans_pars", "RxTrans_sub0", "Rxc__zeros", "Rxc_addCov", "Rxc_addDosing", "Rxc_addlDropSs",
    "Rxc_addlKeepsCov", "Rxc_amountUnits", "Rxc_atol", "Rxc_atolSens", "Rxc_autoSwitchDtfac",
    "Rxc_autoSwitchMaxNonstiff", "Rxc_autoSwitchMaxStiff", "Rxc_autoSwitchNonstifftol",
    "Rxc_autoSwitchStiffFirst", "Rxc_autoSwitchStifftol", "Rxc_autoSwitchSwitchMax", "Rxc_by",
    "Rxc_chunkSize", "Rxc_cores", "Rxc_covsInterpolation", "Rxc_cvodeLinSolver", "Rxc_dense", "Rxc_dfObs",
    "Rxc_dfSub", "Rxc_drop", "Rxc_file", "Rxc_from", "Rxc_hini", "Rxc_hmax", "Rxc_hmaxSd", "Rxc_hmin",
    "Rxc_hmxi", "Rxc_iCov", "Rxc_idFactor", "Rxc_indLinForcing", "Rxc_indLinIteration", "Rxc_indLinJac",
    "Rxc_indLinMatExpOrder", "Rxc_indLinMatExpType", "Rxc_indLinMaxIter", "Rxc_indLinPhiM",
    "Rxc_indLinPhiTol", "Rxc_indLinRichardson", "Rxc_indLinStepSearch", "Rxc_indOwnAlloc", "Rxc_infSSstep",
    "Rxc_istateReset", "Rxc_keep", "Rxc_keepF", "Rxc_keepInterpolation", "Rxc_length_out",
    "Rxc_linCmtForwardMax", "Rxc_linCmtGillFtol", "Rxc_linCmtGillK", "Rxc_linCmtGillRtol",
    "Rxc_linCmtGillStep", "Rxc_linCmtHcmt", "Rxc_linCmtHmeanI", "Rxc_linCmtHmeanO", "Rxc_linCmtScale",
    "Rxc_linCmtSensH", "Rxc_linCmtSensPhi", "Rxc_linCmtSensType", "Rxc_linCmtShiErr", "Rxc_linCmtShiMax",
    "Rxc_linCmtSuspect", "Rxc_maxAtolRtolFactor", "Rxc_maxExtra", "Rxc_maxSS", "Rxc_maxordn", "Rxc_maxords",
    "Rxc_maxsteps", "Rxc_maxwhile", "Rxc_method", "Rxc_minSS", "Rxc_mxhnil", "Rxc_nCoresRV",
    "Rxc_nDisplayProgress", "Rxc_nLlikAlloc", "Rxc_nStud", "Rxc_nSub", "Rxc_naInterpolation",
    "Rxc_naTimeHandle", "Rxc_nonmem", "Rxc_nsim", "Rxc_omega", "Rxc_omegaDf", "Rxc_omegaIsChol",
    "Rxc_omegaLower", "Rxc_omegaSeparation", "Rxc_omegaUpper", "Rxc_omegaXform", "Rxc_parallel",
    "Rxc_priorOmega", "Rxc_priorOmegaEl", "Rxc_priorPdRetry", "Rxc_priorSigmaEl", "Rxc_prodType",
    "Rxc_resample", "Rxc_resampleID", "Rxc_returnType", "Rxc_rtol", "Rxc_rtolSens", "Rxc_safeLog",
    "Rxc_safePow", "Rxc_safeZero", "Rxc_scale", "Rxc_seed", "Rxc_serializeFile", "Rxc_sigma", "Rxc_sigmaDf",
    "Rxc_sigmaIsChol", "Rxc_sigmaLower", "Rxc_sigmaSeparation", "Rxc_sigmaUpper", "Rxc_sigmaXform",
    "Rxc_simVariability", "Rxc_ss2cancelAllPending", "Rxc_ssAtDoseTime", "Rxc_ssAtol", "Rxc_ssAtolSens",
    "Rxc_ssRtol", "Rxc_ssRtolSens", "Rxc_ssSolved", "Rxc_stateTrim", "Rxc_stiff2", "Rxc_strictSS",
    "Rxc_subsetNonmem", "Rxc_sumType", "Rxc_thetaDf", "Rxc_thetaIsChol", "Rxc_thetaLower", "Rxc_thetaMat",
    "Rxc_thetaUpper", "Rxc_timeUnits", "Rxc_to", "Rxc_tolFactor", "Rxc_updateObject", "Rxc_useLinCmt",
    "Rxc_usePrior", "Rxc_useStdPow", "Rxc_warnDrop", "Rxc_warnIdSort", "Rxc_zeroVarParamHandle", "S4SXP",
    "SBUF_MXBUF", "SBUF_MXLINE", "SINGLESXP", "SPECIALSXP", "STDERR_FILENO", "STDIN_FILENO", "STDOUT_FILENO",
    "STRICT_R_HEADERS", "STRSXP", "SWITCH_TO_REFCNT", "SYMSXP", "S_BLKSIZE", "S_IEXEC", "S_IFBLK", "S_IFCHR",
    "S_IFDIR", "S_IFIFO", "S_IFLNK", "S_IFMT", "S_IFREG", "S_IFSOCK", "S_IREAD", "S_IRGRP", "S_IROTH",
    "S_IRUSR", "S_IRWXG", "S_IRWXO", "S_IRWXU", "S_ISGID", "S_ISUID", "S_ISVTX", "S_IWGRP", "S_IWOTH",
    "S_IWRITE", "S_IWUSR", "S_IXGRP", "S_IXOTH", "S_IXUSR", "TYPE_BITS", "UTIME_NOW", "UTIME_OMIT", "VECSXP",
    "WEAKREFSXP", "W_OK", "X_OK", "newind", "rxDelayStateProp", "rxDistributionBeta", "rxDistributionBinom",
    "rxDistributionCauchy", "rxDistributionChisq", "rxDistributionDexp", "rxDistributionDnorm",
    "rxDistributionF", "rxDistributionGamma", "rxDistributionGeom", "rxDistributionHyper",
    "rxDistributionN2ll", "rxDistributionNorm", "rxDistributionOrdinal", "rxDistributionPois",
    "rxDistributionT", "rxDistributionUnif", "rxDistributionWeibull", "rxFlag", "rxLlikSaveSize",
    "rxNEG_LOG_SQRT_TWO_PI", "rx_hi_", "rx_lambda_", "rx_low_", "rx_yj_", "rxode2naTimeInputError",
    "rxode2naTimeInputIgnore", "rxode2naTimeInputWarn", "st_atime", "st_ctime", "st_mtime",
    nullptr};

// Which SBML identifiers made with underscores a target cannot take as names. SBML lets an
// identifier begin with "_" (libSBML's promotion of local parameters makes names such as
// _J0_k1); R, rxode2, MATLAB and the parameter lists of mrgsolve and ubiquity want a letter
// first, while Julia refuses only names made of underscores alone, which it reserves for
// values that are assigned and never read.
enum class UnderscoreNames { Accepted, NoLeadingUnderscore, NotOnlyUnderscores };

// A name that the generated file makes of one of the model's: prefix + name + suffix.
struct DerivedName {
    const char* prefix;
    const char* suffix;
};

// What mrgsolve defines for each compartment of $CMT: its number, bioavailability, infusion
// rate and duration, and lag time (N_, F_, R_, D_ and ALAG_ before the name, which mrgsolve
// refuses as model names), its derivative (dxdt_) and its initial value (_0 after the name).
const DerivedName mrgsolveCompartmentNames[] = {
    {"N_", ""}, {"F_", ""}, {"R_", ""}, {"D_", ""}, {"ALAG_", ""}, {"dxdt_", ""}, {"", "_0"},
    {nullptr, nullptr}};

// The output that the generated ubiquity file names after each state and each
// assignment-rule variable.
const DerivedName ubiquityOutputNames[] = {{"", "_out"}, {nullptr, nullptr}};

// Which tables each format reserves, how it takes underscores, the beginning of the names
// that the target keeps for itself (ubiquity's SIMINT_...), if any, and the names that the
// generated file makes of each state (the state species and the other states, as the
// writers lay them out) and of each assignment-rule variable, if any; the first format that
// matches exactly decides.
struct FormatWords {
    const char* format;
    const char* const* tables[13];
    UnderscoreNames underscores;
    const char* reservedPrefix;
    const DerivedName* stateNames;
    const DerivedName* variableNames;
};

const FormatWords formatWords[] = {
    {"R", {rWords, deSolveWords}, UnderscoreNames::NoLeadingUnderscore, nullptr, nullptr, nullptr},
    {"deSolve", {rWords, deSolveWords}, UnderscoreNames::NoLeadingUnderscore, nullptr, nullptr, nullptr},
    {"nlmixr2",
     {rWords, rxode2Words, cKeywords, c99Keywords, cMathConstants, cMathMacroFunctions, cLibraryMacros,
      systemHeaderMacros, rHeaderMacros, rxode2HeaderMacros},
     UnderscoreNames::NoLeadingUnderscore, nullptr, nullptr, nullptr},
    {"rxode2",
     {rWords, rxode2Words, cKeywords, c99Keywords, cMathConstants, cMathMacroFunctions, cLibraryMacros,
      systemHeaderMacros, rHeaderMacros, rxode2HeaderMacros},
     UnderscoreNames::NoLeadingUnderscore, nullptr, nullptr, nullptr},
    {"mrgsolve",
     {rWords, cKeywords, cppKeywords, mrgsolveReserved, mathFunctionWords, cMathConstants, cMathMacroFunctions,
      gnuMathMacros, mathLibraryNames, cLibraryMacros, systemHeaderMacros, mrgsolveHeaderMacros,
      mrgsolveGlobalNames},
     UnderscoreNames::NoLeadingUnderscore, nullptr, mrgsolveCompartmentNames, nullptr},
    {"MATLAB", {matlabWords, mathFunctionWords}, UnderscoreNames::NoLeadingUnderscore, nullptr, nullptr, nullptr},
    {"matlab", {matlabWords, mathFunctionWords}, UnderscoreNames::NoLeadingUnderscore, nullptr, nullptr, nullptr},
    {"Julia", {juliaWords, mathFunctionWords}, UnderscoreNames::NotOnlyUnderscores, nullptr, nullptr, nullptr},
    {"julia", {juliaWords, mathFunctionWords}, UnderscoreNames::NotOnlyUnderscores, nullptr, nullptr, nullptr},
    {"ubiquity", {rWords, cKeywords, c99Keywords, cppKeywords, mrgsolveReserved, mathFunctionWords, ubiquityWords,
      cMathConstants, cLibraryMacros, rHeaderMacros},
     UnderscoreNames::NoLeadingUnderscore, "SIMINT_", ubiquityOutputNames, ubiquityOutputNames},
    {"Ubiquity", {rWords, cKeywords, c99Keywords, cppKeywords, mrgsolveReserved, mathFunctionWords, ubiquityWords,
      cMathConstants, cLibraryMacros, rHeaderMacros},
     UnderscoreNames::NoLeadingUnderscore, "SIMINT_", ubiquityOutputNames, ubiquityOutputNames},
};

const FormatWords* formatEntry(const std::string& format) {
    for (const FormatWords& entry : formatWords) {
        if (format == entry.format) return &entry;
    }
    return nullptr;
}

// Whether the target refuses id for its form rather than as a word: for the way it is made
// of underscores, or for beginning as the target's own names do.
bool refusedForForm(const std::string& id, const FormatWords& entry) {
    if (entry.reservedPrefix != nullptr && id.compare(0, std::string(entry.reservedPrefix).size(),
                                                      entry.reservedPrefix) == 0) {
        return true;
    }
    switch (entry.underscores) {
    case UnderscoreNames::NoLeadingUnderscore:
        return !id.empty() && id[0] == '_';
    case UnderscoreNames::NotOnlyUnderscores:
        return !id.empty() && id.find_first_not_of('_') == std::string::npos;
    default:
        return false;
    }
}

// The first candidate for the new name of id: a reserved word gets "_" appended; a name
// that the target refuses for its form gets a letter in front, which then neither begins
// with "_" nor with the target's own prefix.
std::string firstNewName(const std::string& id, bool refusedForm) {
    return refusedForm ? "x" + id : id + "_";
}

// The kinds of element whose identifier the generated code uses as a name.
bool isRenamedKind(int typeCode) {
    return typeCode == SBML_COMPARTMENT || typeCode == SBML_PARAMETER ||
           typeCode == SBML_REACTION || typeCode == SBML_SPECIES ||
           typeCode == SBML_SPECIES_REFERENCE;
}

// The names of the model that the format's generated file makes names of, under their
// current identifiers: the states, as the writers lay them out, and the assignment-rule
// variables, each with the names made of it.
class DerivingNames {
public:
    DerivingNames(const Model* model, const FormatWords& entry) {
        if (entry.stateNames != nullptr) {
            const ModelIndex index = indexModel(model);
            for (uint32_t i : speciesWithoutAssignmentRule(model, index)) {
                add(model->getSpecies(i)->getIdAttribute(), entry.stateNames);
            }
            for (const RateState& state : collectRateStates(model, index)) add(state.id, entry.stateNames);
        }
        if (entry.variableNames != nullptr) {
            for (const std::string& id : assignmentRuleVariables(model)) add(id, entry.variableNames);
        }
    }

    // Whether the file makes the name id of one of the names.
    bool derives(const std::string& id) const {
        for (const DerivedName* table : tables_) {
            for (const DerivedName* made = table; made->prefix != nullptr; ++made) {
                const std::size_t prefix = std::strlen(made->prefix);
                const std::size_t suffix = std::strlen(made->suffix);
                if (id.size() <= prefix + suffix || id.compare(0, prefix, made->prefix) != 0 ||
                    id.compare(id.size() - suffix, suffix, made->suffix) != 0) {
                    continue;
                }
                const auto found = names_.find(id.substr(prefix, id.size() - prefix - suffix));
                if (found != names_.end() && found->second == table) return true;
            }
        }
        return false;
    }

    // The name id is called newId from now on.
    void rename(const std::string& id, const std::string& newId) {
        const auto found = names_.find(id);
        if (found == names_.end()) return;
        const DerivedName* made = found->second;
        names_.erase(found);
        names_.emplace(newId, made);
    }

private:
    void add(const std::string& id, const DerivedName* made) {
        names_.emplace(id, made);
        if (std::find(tables_.begin(), tables_.end(), made) == tables_.end()) tables_.push_back(made);
    }

    std::unordered_map<std::string, const DerivedName*> names_;  // each name's table of the names made of it
    std::vector<const DerivedName*> tables_;
};

}  // namespace

void addReservedWords(std::set<std::string>& words, const char* const* table) {
    for (; *table != nullptr; ++table) words.insert(*table);
}

std::set<std::string> reservedWordsFor(const std::string& format) {
    std::set<std::string> words;
    if (const FormatWords* entry = formatEntry(format)) {
        for (const char* const* table : entry->tables) {
            if (table != nullptr) addReservedWords(words, table);
        }
    }
    return words;
}

void renameReservedIdentifiers(Model* model, const std::string& format) {
    renameMap.clear();
    const FormatWords* entry = formatEntry(format);
    if (entry == nullptr) return;
    const std::set<std::string> reserved = reservedWordsFor(format);
    DerivingNames deriving(model, *entry);

    auto renamedKind = [](const SBase* item) { return isRenamedKind(item->getTypeCode()) && item->isSetIdAttribute(); };
    auto reservedOrRefused = [&](const SBase* item) {
        const std::string& id = item->getIdAttribute();
        return renamedKind(item) && (reserved.count(id) > 0 || refusedForForm(id, *entry));
    };
    auto derived = [&](const SBase* item) { return renamedKind(item) && deriving.derives(item->getIdAttribute()); };
    auto anyNeedsNewName = [&](const ListOf* list) {
        for (unsigned int n = 0; n < list->size(); ++n) {
            if (reservedOrRefused(list->get(n)) || derived(list->get(n))) return true;
        }
        return false;
    };
    // In a document without packages the elements of the kinds renamed are those of these
    // lists; most models rename nothing, and are left without listing every element.
    if (model->getSBMLDocument() != nullptr && model->getSBMLDocument()->getNumPlugins() == 0) {
        bool any = anyNeedsNewName(model->getListOfCompartments()) || anyNeedsNewName(model->getListOfSpecies()) ||
                   anyNeedsNewName(model->getListOfParameters()) || anyNeedsNewName(model->getListOfReactions());
        for (unsigned int r = 0; r < model->getNumReactions() && !any; ++r) {
            const Reaction* reaction = model->getReaction(r);
            any = anyNeedsNewName(reaction->getListOfReactants()) || anyNeedsNewName(reaction->getListOfProducts()) ||
                  (reaction->isSetKineticLaw() && anyNeedsNewName(reaction->getKineticLaw()->getListOfParameters()));
        }
        if (!any) return;
    }

    const std::vector<SBase*> elements = allElements(model);
    std::vector<SBase*> renamed;
    for (SBase* item : elements) {
        if (reservedOrRefused(item)) renamed.push_back(item);
    }
    if (renamed.empty() && std::none_of(elements.begin(), elements.end(), derived)) return;

    std::unordered_set<std::string> used;
    used.reserve(elements.size());
    for (SBase* item : elements) {
        if (item->isSetIdAttribute()) used.insert(item->getIdAttribute());
    }

    // The identifier that each renamed element had before it was first renamed.
    std::unordered_map<const SBase*, std::string> formerId;
    auto giveNewName = [&](SBase* item, std::string newId) {
        while (used.count(newId) != 0 || reserved.count(newId) != 0 || deriving.derives(newId)) newId += "_";
        used.insert(newId);
        formerId.emplace(item, item->getIdAttribute());
        deriving.rename(item->getIdAttribute(), newId);
        item->setIdAttribute(newId);
    };
    for (SBase* item : renamed) {
        const std::string oldId = item->getIdAttribute();
        giveNewName(item, firstNewName(oldId, refusedForForm(oldId, *entry)));
    }
    // Then the identifiers that equal a name that the file makes of another, as that one is
    // named now. Such an identifier may be a state itself, whose new name makes new names;
    // a made name is longer than the one it is made of, so the shorter identifiers go first,
    // and each is asked again when its turn comes.
    for (std::vector<SBase*> colliding;;) {
        colliding.clear();
        std::copy_if(elements.begin(), elements.end(), std::back_inserter(colliding), derived);
        if (colliding.empty()) break;
        std::stable_sort(colliding.begin(), colliding.end(), [](const SBase* a, const SBase* b) {
            return a->getIdAttribute().size() < b->getIdAttribute().size();
        });
        for (SBase* item : colliding) {
            if (derived(item)) giveNewName(item, item->getIdAttribute() + "_");
        }
    }

    // The renames in the order of the elements. References follow only once every element
    // carries its new identifier.
    std::vector<std::pair<std::string, std::string>> renames;
    for (const SBase* item : elements) {
        const auto former = formerId.find(item);
        if (former != formerId.end()) renames.emplace_back(former->second, item->getIdAttribute());
    }
    std::vector<SBase*> referring{model};
    referring.insert(referring.end(), elements.begin(), elements.end());
    renameReferences(referring, renames);
    for (const auto& rename : renames) {
        renameMap[rename.second] = rename.first;
        Rcpp::Rcout << "Renamed " << rename.first << " to " << rename.second
                    << ": the name is reserved in " << format << "." << std::endl;
    }
}
