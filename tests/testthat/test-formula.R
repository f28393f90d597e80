# The formula translator, tested directly over libSBML formula trees through a small C++
# harness (formula-harness.cpp) compiled against the source tree's header.

harness_cache <- file.path(tempdir(), "velkor-formula-harness")

# The compiler and linker flags that build the harness against the source tree and libSBML.
harness_flags <- function(source_dir) {
  c(PKG_CPPFLAGS = paste0("-I", shQuote(file.path(source_dir, "src")), " ",
                          system2("pkg-config", c("--cflags", "libsbml"), stdout = TRUE)),
    PKG_LIBS = system2("pkg-config", c("--libs", "libsbml"), stdout = TRUE))
}

# The harness's functions, in an environment; built once per session into harness_cache.
harness <- local({
  loaded <- NULL
  function() {
    if (!is.null(loaded)) return(loaded)
    source_dir <- source_tree()
    skip_unless_available(nzchar(Sys.which("pkg-config")), "pkg-config is not installed")
    flags <- harness_flags(source_dir)
    saved <- Sys.getenv(names(flags), unset = NA)
    on.exit(for (f in names(flags)) {
      if (is.na(saved[[f]])) Sys.unsetenv(f) else do.call(Sys.setenv, as.list(saved[f]))
    })
    do.call(Sys.setenv, as.list(flags))
    env <- new.env()
    Rcpp::sourceCpp(test_path("formula-harness.cpp"), env = env, cacheDir = harness_cache)
    loaded <<- env
    env
  }
})

math <- function(body) paste0('<math xmlns="http://www.w3.org/1998/Math/MathML">', body, "</math>")

# The text of formula in a dialect, MATLAB through its own producer (with the "~" pass).
in_dialect <- function(formula, dialect) {
  h <- harness()
  switch(dialect,
         R = h$translateFormula(formula, 0L),
         CLike = h$translateFormula(formula, 1L),
         Matlab = h$produceFormula(formula, "formulaToInfixMatlab"),
         Julia = h$translateFormula(formula, 3L))
}

# Each construct, the dialect, and the text expected. Inputs in capitals stand for MathML below.
construct_cases <- read.table(header = TRUE, sep = ";", strip.white = TRUE, quote = "", comment.char = "",
                              stringsAsFactors = FALSE, text = "
  input                               ; dialect ; expected
  piecewise(1, x > 0, 2, x < 0, 3)    ; R       ; ifelse(x > 0, 1, ifelse(x < 0, 2, 3))
  piecewise(1, x > 0, 2, x < 0, 3)    ; CLike   ; velkor_ifelse(x > 0.0, 1.0, velkor_ifelse(x < 0.0, 2.0, 3.0))
  piecewise(1, x > 0, 2, x < 0)       ; R       ; ifelse(x > 0, 1, ifelse(x < 0, 2, NaN))
  piecewise(1, x > 0, 2, x < 0)       ; CLike   ; velkor_ifelse(x > 0.0, 1.0, velkor_ifelse(x < 0.0, 2.0, NAN))
  piecewise(1, x > 0, 2, x < 0)       ; Matlab  ; velkor_ifelse(x > 0, 1, velkor_ifelse(x < 0, 2, NaN))
  piecewise(1, x > 0, 2, x < 0)       ; Julia   ; ifelse(x > 0, 1, ifelse(x < 0, 2, NaN))
  piecewise(5)                        ; R       ; 5
  PIECEWISE_EMPTY                     ; CLike   ; NAN
  piecewise(true, x > 0, false)       ; R       ; ifelse(x > 0, 1, 0)
  x > 1                               ; R       ; 1 * (x > 1)
  x > 1                               ; CLike   ; 1.0 * (x > 1.0)
  true                                ; R       ; 1 * 1
  true                                ; Julia   ; 1 * true
  2                                   ; CLike   ; 2.0
  x / 2                               ; CLike   ; x / 2.0
  x^2                                 ; CLike   ; pow(x, 2.0)
  pi                                  ; CLike   ; 4.0 * atan(1.0)
  exponentiale                        ; CLike   ; exp(1.0)
  RATIONAL_1_3                        ; CLike   ; 0.33333333333333331
  1e17                                ; CLike   ; 1e+17
  1e16                                ; CLike   ; 10000000000000000.0
  x^2                                 ; R       ; x^2
  exponentiale                        ; R       ; exp(1)
  log(10, x)                          ; R       ; log10(x)
  log(10, x)                          ; CLike   ; log10(x)
  log(10.0, x)                        ; CLike   ; log10(x)
  log(10.0, x)                        ; Matlab  ; log10(x)
  log(10.0, x)                        ; Julia   ; log10(x)
  log(2, x)                           ; R       ; log(x) / log(2)
  ln(x)                               ; R       ; log(x)
  ln(x)                               ; CLike   ; log(x)
  ln(x)                               ; Matlab  ; log(x)
  ln(x)                               ; Julia   ; log(x)
  sqrt(x)                             ; R       ; sqrt(x)
  root(2.0, x)                        ; R       ; sqrt(x)
  root(2.0, x)                        ; CLike   ; sqrt(x)
  root(3, x)                          ; R       ; (2 * (x >= 0) - 1) * ((2 * (x >= 0) - 1) * x)^(1 / 3)
  root(3.0, x)                        ; CLike   ; (2.0 * (x >= 0.0) - 1.0) * pow((2.0 * (x >= 0.0) - 1.0) * x, 1.0 / 3.0)
  root(4, x)                          ; R       ; x^(1 / 4)
  root(2.5, x)                        ; R       ; x^(1 / 2.5)
  root(4, x)                          ; CLike   ; pow(x, 1.0 / 4.0)
  arcsec(x)                           ; R       ; acos(1 / x)
  arccot(x)                           ; Julia   ; atan(1 / x)
  arctanh(x)                          ; R       ; atanh(x)
  sech(x)                             ; R       ; 1 / cosh(x)
  CHAIN_A_B_C                         ; R       ; 1 * ((a < b) && (b < c))
  X_PLUS_LT_ONE_OPERAND              ; R       ; x + 1
  X_PLUS_LT_ONE_OPERAND              ; CLike   ; x + true
  X_PLUS_EMPTY_PLUS_TIMES            ; R       ; x + 0 + 1
  EMPTY_AND_OR_XOR                   ; R       ; 1 + 0 + 0
  EMPTY_AND_OR_XOR                   ; Julia   ; true + false + false
  X_PLUS_PLUS_ONE_OPERAND            ; R       ; x + y
  xor(a, b)                           ; R       ; 1 * ((a && (b == 0)) || ((a == 0) && b))
  xor(a, b)                           ; CLike   ; 1.0 * ((a && !b) || ((!a) && b))
  xor(a, b)                           ; Matlab  ; 1 * xor(a, b)
  xor(a, b)                           ; Julia   ; 1 * xor((a != 0), (b != 0))
  XOR_A_B_C                           ; Julia   ; 1 * xor(xor((a != 0), (b != 0)), (c != 0))
  XOR_A_B_C                           ; CLike   ; 1.0 * ((((a && !b) || ((!a) && b)) && !c) || ((!((a && !b) || ((!a) && b))) && c))
  1 + not(x)                          ; R       ; 1 + (x == 0)
  1 + not(x)                          ; CLike   ; 1.0 + !x
  a != b                              ; Matlab  ; 1 * (a ~= b)
  not(a)                              ; Matlab  ; 1 * ~a
  NaN                                 ; R       ; NaN
  INF                                 ; R       ; Inf
  -INF                                ; R       ; -Inf
  NaN                                 ; CLike   ; NAN
  INF                                 ; CLike   ; INFINITY
  -INF                                ; CLike   ; -INFINITY
  -INF                                ; Matlab  ; -Inf
  INF                                 ; Julia   ; Inf
  AVOGADRO                            ; R       ; 6.02214179e+23
  AVOGADRO                            ; CLike   ; 6.02214179e+23
  quotient(a, b)                      ; R       ; floor(a / b)
  rem(a, b)                           ; R       ; a - b * floor(a / b)
  implies(a, b)                       ; R       ; 1 * ((a == 0) || b)
  implies(a, b)                       ; CLike   ; 1.0 * ((!a) || b)
  ceil(x)                             ; R       ; ceiling(x)
  ceil(x)                             ; CLike   ; ceil(x)
  pi                                  ; R       ; pi
  ARCCOT_NO_ARGUMENT                  ; R       ; arccot()
  f(x, 2) + delay(x, 1)               ; CLike   ; f(x, 2.0) + delay(x, 1.0)
  factorial(ceil(p * S))              ; R       ; factorial(ceiling(p * S))
  factorial(ceil(p * S))              ; CLike   ; tgamma(ceil(p * S) + 1.0)
  factorial(ceil(p * S))              ; Matlab  ; factorial(ceil(p * S))
  factorial(ceil(p * S))              ; Julia   ; gamma(ceil(p * S) + 1)
  abs(x - 1.5)                        ; R       ; abs(x - 1.5)
  abs(x - 1.5)                        ; CLike   ; fabs(x - 1.5)
  abs(x - 1.5)                        ; Matlab  ; abs(x - 1.5)
  abs(x - 1.5)                        ; Julia   ; abs(x - 1.5)
  MIN_5_T_7                           ; R       ; min(5, t, 7)
  MIN_5_T_7                           ; CLike   ; fmin(fmin(5.0, t), 7.0)
  MIN_5_T_7                           ; Matlab  ; min(min(5, t), 7)
  MIN_5_T_7                           ; Julia   ; min(5, t, 7)
  MAX_A_B_C_D                         ; CLike   ; fmax(fmax(fmax(a, b), c), d)
  MAX_A_B_C_D                         ; Matlab  ; max(max(max(a, b), c), d)
  MAX_A_B_C_D                         ; Julia   ; max(a, b, c, d)
  MAX_A_B                             ; CLike   ; fmax(a, b)
  MAX_A_B                             ; Matlab  ; max(a, b)
  MIN_T                               ; R       ; t
  MIN_T                               ; CLike   ; t
  MIN_T                               ; Matlab  ; t
  MIN_T                               ; Julia   ; t
  MINUS_OF_MINUS_2                    ; R       ; -(-2)
  MINUS_OF_MINUS_2                    ; CLike   ; -(-2.0)
  MINUS_OF_MINUS_2                    ; Matlab  ; -(-2)
  MINUS_OF_MINUS_2                    ; Julia   ; -(-2)
  STOICHIOMETRY_MINUS_2               ; R       ; 3 * (1 / C) + -(-2) * (1 / C)
  STOICHIOMETRY_MINUS_2               ; CLike   ; 3.0 * (1.0 / C) + -(-2.0) * (1.0 / C)
  STOICHIOMETRY_MINUS_2               ; Matlab  ; 3 * (1 / C) + -(-2) * (1 / C)
  STOICHIOMETRY_MINUS_2               ; Julia   ; 3 * (1 / C) + -(-2) * (1 / C)
  MINUS_OF_MINUS_E                    ; R       ; -(-2e-3)
  MINUS_OF_MINUS_RATIONAL             ; R       ; -(-1/3)
  MINUS_OF_MINUS_RATIONAL             ; CLike   ; -(-0.33333333333333331)
  -(-x)                               ; R       ; -(-x)
  -(-x)                               ; CLike   ; -(-x)
  -(-x)                               ; Matlab  ; -(-x)
  -(-x)                               ; Julia   ; -(-x)
  -INF + -(-INF)                      ; Matlab  ; -Inf + -(-Inf)
  A_MINUS_MINUS_2                     ; R       ; a - -2
  A_MINUS_MINUS_2                     ; Matlab  ; a - -2
  MINUS_3_SQUARED                     ; R       ; (-3)^2
  MINUS_3_SQUARED                     ; CLike   ; pow(-3.0, 2.0)
  MINUS_3_SQUARED                     ; Matlab  ; (-3)^2
  MINUS_3_SQUARED                     ; Julia   ; (-3.0)^2
  MINUS_3_5_SQUARED                   ; R       ; (-3.5)^2
  MINUS_3_5_SQUARED                   ; Julia   ; (-3.5)^2
  (-x)^2                              ; Matlab  ; (-x)^2
  X_TO_MINUS_2                        ; R       ; x^-2
  X_TO_MINUS_2                        ; Matlab  ; x^-2
  X_TO_MINUS_2                        ; Julia   ; x^-2
  2^-1 + 10^30                        ; R       ; 2^-1 + 10^30
  2^-1 + 10^30                        ; Julia   ; 2.0^-1 + 10.0^30
  PIECEWISE_NUMBER_CONDITION          ; R       ; ifelse(5, 0, 1)
  PIECEWISE_NUMBER_CONDITION          ; CLike   ; velkor_ifelse(5.0, 0.0, 1.0)
  PIECEWISE_NUMBER_CONDITION          ; Matlab  ; velkor_ifelse(5, 0, 1)
  PIECEWISE_NUMBER_CONDITION          ; Julia   ; ifelse(5 != 0, 0, 1)
  piecewise(1, a + b, 2, true, 3)     ; Julia   ; ifelse((a + b) != 0, 1, ifelse(true, 2, 3))
  piecewise(1, piecewise(true, x > 0, false), 0) ; Julia ; ifelse(ifelse(x > 0, true, false) != 0, 1, 0)
  a && (b > 1) || !c                  ; Julia   ; 1 * (((a != 0) && (b > 1)) || !(c != 0))
  a && (b > 1) || !c                  ; Matlab  ; 1 * ((a && (b > 1)) || ~c)
")
# Constructs that the infix parser cannot express, as MathML.
mathml <- c(
  RATIONAL_1_3 = math('<cn type="rational">1<sep/>3</cn>'),
  CHAIN_A_B_C = math("<apply><lt/><ci>a</ci><ci>b</ci><ci>c</ci></apply>"),
  XOR_A_B_C = math("<apply><xor/><ci>a</ci><ci>b</ci><ci>c</ci></apply>"),
  AVOGADRO = math(paste0('<csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/',
                         'avogadro">avogadro</csymbol>')),
  X_PLUS_LT_ONE_OPERAND = math("<apply><plus/><ci>x</ci><apply><lt/><ci>a</ci></apply></apply>"),
  X_PLUS_EMPTY_PLUS_TIMES = math("<apply><plus/><ci>x</ci><apply><plus/></apply><apply><times/></apply></apply>"),
  EMPTY_AND_OR_XOR = math("<apply><plus/><apply><and/></apply><apply><or/></apply><apply><xor/></apply></apply>"),
  X_PLUS_PLUS_ONE_OPERAND = math("<apply><plus/><ci>x</ci><apply><plus/><ci>y</ci></apply></apply>"),
  PIECEWISE_EMPTY = math("<piecewise></piecewise>"),
  ARCCOT_NO_ARGUMENT = math("<apply><arccot/></apply>"),
  MIN_5_T_7 = math("<apply><min/><cn>5</cn><ci>t</ci><cn>7</cn></apply>"),
  MAX_A_B_C_D = math("<apply><max/><ci>a</ci><ci>b</ci><ci>c</ci><ci>d</ci></apply>"),
  MAX_A_B = math("<apply><max/><ci>a</ci><ci>b</ci></apply>"),
  MIN_T = math("<apply><min/><ci>t</ci></apply>"),
  MINUS_OF_MINUS_2 = math('<apply><minus/><cn type="integer">-2</cn></apply>'),
  STOICHIOMETRY_MINUS_2 = math(paste0(
    '<apply><plus/><apply><times/><cn type="integer">3</cn><apply><divide/><cn type="integer">1</cn><ci>C</ci>',
    '</apply></apply><apply><times/><apply><minus/><cn type="integer">-2</cn></apply><apply><divide/>',
    '<cn type="integer">1</cn><ci>C</ci></apply></apply></apply>')),
  MINUS_OF_MINUS_E = math('<apply><minus/><cn type="e-notation">-2<sep/>-3</cn></apply>'),
  MINUS_OF_MINUS_RATIONAL = math('<apply><minus/><cn type="rational">-1<sep/>3</cn></apply>'),
  A_MINUS_MINUS_2 = math('<apply><minus/><ci>a</ci><cn type="integer">-2</cn></apply>'),
  MINUS_3_SQUARED = math('<apply><power/><cn type="integer">-3</cn><cn type="integer">2</cn></apply>'),
  MINUS_3_5_SQUARED = math('<apply><power/><cn>-3.5</cn><cn type="integer">2</cn></apply>'),
  X_TO_MINUS_2 = math('<apply><power/><ci>x</ci><cn type="integer">-2</cn></apply>'),
  PIECEWISE_NUMBER_CONDITION = math(paste0('<piecewise><piece><cn type="integer">0</cn><cn type="integer">5</cn>',
                                           '</piece><otherwise><cn type="integer">1</cn></otherwise></piecewise>')))
construct_cases$formula <- ifelse(construct_cases$input %in% names(mathml), mathml[construct_cases$input],
                                  construct_cases$input)

test_that("the translator writes each construct in each dialect", {
  actual <- mapply(in_dialect, construct_cases$formula, construct_cases$dialect, USE.NAMES = FALSE)
  expect_identical(data.frame(construct_cases[c("input", "dialect")], text = actual),
                   data.frame(construct_cases[c("input", "dialect")], text = construct_cases$expected))
})

test_that("real nodes of the special numbers are written in each dialect's spelling", {
  h <- harness()
  spelled <- sapply(0:3, function(d) sapply(c(NaN, Inf, -Inf), h$translateNumber, d))
  expect_identical(spelled, matrix(c("NaN", "Inf", "-Inf", "NAN", "INFINITY", "-INFINITY",
                                     "NaN", "Inf", "-Inf", "NaN", "Inf", "-Inf"), nrow = 3))
})

test_that("the R text computes what the formula means", {
  h <- harness()
  at <- function(formula, ...) eval(parse(text = h$translateFormula(formula, 0L)), list(...))
  expect_equal(sapply(c(-8, 0, 27), function(x) at("root(3, x)", x = x)), c(-2, 0, 3))
  truth <- expand.grid(a = 0:1, b = 0:1)
  expect_identical(mapply(function(a, b) at("xor(a, b)", a = a, b = b), truth$a, truth$b), c(0, 1, 1, 0))
  expect_identical(mapply(function(a, b) at("implies(a, b)", a = a, b = b), truth$a, truth$b), c(1, 0, 1, 1))
  expect_identical(sapply(c(-1, 0, 2), function(x) at("piecewise(1, x > 0, 2, x < 0)", x = x)), c(2, NaN, 1))
  # negative numbers behind a unary minus and as the base of a power
  expect_identical(c(at(mathml[["MINUS_3_SQUARED"]]), at(mathml[["MINUS_OF_MINUS_2"]]),
                     at(mathml[["STOICHIOMETRY_MINUS_2"]], C = 2)), c(9, 2, 2.5))
  expect_identical(at(mathml[["PIECEWISE_NUMBER_CONDITION"]]), 0)
})

test_that("the ubiquity text of abs, min and max computes what they mean", {
  h <- harness()
  # The text read as R, each bracketed operator NAME[a][b] as a call NAME(a, b).
  operators <- list(SIMINT_GE = `>=`, SIMINT_GT = `>`, SIMINT_LE = `<=`, SIMINT_LT = `<`)
  at <- function(formula, ...) {
    text <- chartr("[]", "()", gsub("][", ", ", h$produceFormula(formula, "formulaToUbiquity"), fixed = TRUE))
    eval(parse(text = text), c(operators, list(...)))
  }
  values <- c(-2.5, -1, 0, 1, 3)
  grid <- expand.grid(a = values, b = values, c = values)
  expect_identical(sapply(values, function(x) at("abs(x)", x = x)), abs(values))
  for (f in c("min", "max")) {
    expect_identical(mapply(function(a, b, c) at(paste0(f, "(a, b, c)"), a = a, b = b, c = c), grid$a, grid$b, grid$c),
                     do.call(paste0("p", f), unname(as.list(grid))), info = f)
    expect_identical(mapply(function(a, b) at(paste0(f, "(a, b)"), a = a, b = b), grid$a, grid$b),
                     do.call(paste0("p", f), unname(as.list(grid[1:2]))), info = f)
  }
})

test_that("the shorthands are their dialects and MATLAB spells every ! as ~", {
  h <- harness()
  formulas <- c("piecewise(1, x > 0 && y != 2, 0) + not(z)", "x^2 - ln(y)", "xor(a, b) + 3")
  for (f in formulas) {
    expect_identical(h$produceFormula(f, "formulaToInfix"), h$translateFormula(f, 0L))
    expect_identical(h$produceFormula(f, "formulaToInfixJulia"), h$translateFormula(f, 3L))
  }
  expect_identical(h$translateFormula("a != b || !c", 2L), "1 * ((a != b) || !c)")
  expect_identical(h$produceFormula("a != b || !c", "formulaToInfixMatlab"), "1 * ((a ~= b) || ~c)")
})

test_that("a null tree gives the empty string from every text producer", {
  h <- harness()
  expect_identical(sapply(0:3, function(d) h$translateFormula(NA_character_, d)), rep("", 4))
  producers <- c("formulaToInfix", "formulaToInfixMatlab", "formulaToInfixJulia", "serialiseL3")
  expect_identical(sapply(producers, function(p) h$produceFormula(NA_character_, p), USE.NAMES = FALSE),
                   rep("", 4))
})

test_that("serialiseL3 writes the tree unrewritten and without units", {
  h <- harness()
  expect_identical(h$produceFormula("piecewise(1, x > 0, ln(2)) + 3 mole", "serialiseL3"),
                   "piecewise(1, x > 0, ln(2)) + 3")
  expect_identical(h$produceFormula(math('<cn type="rational">1<sep/>3</cn>'), "serialiseL3"), "(1/3)")
})

test_that("numbers are written as libSBML writes them", {
  # the translator writes numbers itself; libSBML's own writing (serialiseL3) is the reference
  h <- harness()
  cn <- function(type, text) math(sprintf('<cn type="%s">%s</cn>', type, text))
  numbers <- c(cn("integer", "0"), cn("integer", "-7"), cn("integer", "2147483647"), cn("real", "1000000000000000"),
               cn("real", "0.1"), cn("real", "-0"), cn("real", "1e-300"), cn("real", "123456789012345678"),
               cn("real", "0.333333333333333333"), cn("real", "-2.5"),
               cn("e-notation", "1.5<sep/>3"), cn("e-notation", "2<sep/>-7"), cn("e-notation", "100000000000000<sep/>2"),
               cn("e-notation", "0.00001<sep/>3"), cn("rational", "-1<sep/>3"))
  alone <- vapply(numbers, h$translateFormula, "", 0L, USE.NAMES = FALSE)
  expect_identical(alone, vapply(numbers, h$produceFormula, "", "serialiseL3", USE.NAMES = FALSE))
  inner <- sub("^<math[^>]*>(.*)</math>$", "\\1", numbers)
  sum <- math(paste0("<apply><times/><ci>x</ci><apply><plus/>", paste(inner, collapse = ""), "</apply></apply>"))
  expect_identical(h$translateFormula(sum, 0L), h$produceFormula(sum, "serialiseL3"))
})

test_that("doubleLiteral writes integral numbers as floating-point literals and nothing else", {
  h <- harness()
  cases <- list(
    c("2", "2.0"),
    c(math('<cn type="integer">-3</cn>'), "-3.0"),
    c(math('<cn type="real">1e16</cn>'), "10000000000000000.0"),
    c(math('<cn type="real">1e17</cn>'), "1e+17"),
    c(math('<cn type="rational">1<sep/>3</cn>'), "0.33333333333333331"),
    c(math('<cn type="rational">4<sep/>2</cn>'), "2.0"),
    c(math('<cn type="e-notation">3<sep/>2</cn>'), "300.0"),
    c("2.5", NA),
    c(math('<cn type="real">6.02214179e23</cn>'), NA),
    c(math('<cn type="real">9223372036854775808</cn>'), NA),
    c(math('<cn type="real">-9223372036854775808</cn>'), "-9.2233720368547758e+18"),
    c("NaN", NA),
    c("INF", NA),
    c("x", NA))
  input <- sapply(cases, `[`, 1)
  expect_identical(sapply(input, h$doubleLiteralOf, USE.NAMES = FALSE), sapply(cases, `[`, 2))
})

test_that("hasPiecewise searches the whole tree", {
  h <- harness()
  expect_identical(sapply(c(NA, "x + 1", "piecewise(1, x > 0)", "1 + f(2 * piecewise(1, x > 0, 0))"),
                          h$hasPiecewiseOf, USE.NAMES = FALSE),
                   c(FALSE, FALSE, TRUE, TRUE))
})

test_that("the rewriters change their argument in place or leave it intact beside a new tree", {
  h <- harness()
  # A new tree at the root: the argument keeps its own form.
  expect_identical(h$expandFormula("sech(x)"), c(result = "1 / cosh(x)", argument = "sech(x)", same = "no"))
  expect_identical(h$expandFormula(math('<cn type="real">10</cn>')),
                   c(result = "10", argument = "10", same = "yes"))
  expect_identical(h$rewriteFormula("piecewise(1, x > 0)", 0L),
                   c(result = "ifelse(x > 0, 1, NaN)", argument = "piecewise(1, x > 0)", same = "no"))
  # A rewrite below the root: the children are replaced in place.
  expect_identical(h$expandFormula("x + quotient(a, b) + log(10.0, y)"),
                   c(result = "x + floor(a / b) + log10(y)", argument = "x + floor(a / b) + log10(y)",
                     same = "yes"))
  expect_identical(h$rewriteFormula("x^2 + ln(y)", 1L),
                   c(result = "pow(x, 2) + log(y)", argument = "pow(x, 2) + log(y)", same = "yes"))
  expect_identical(h$expandFormula(NA_character_), c(result = "", argument = "", same = "yes"))
  expect_identical(h$rewriteFormula(NA_character_, 3L), c(result = "", argument = "", same = "yes"))
})

# The ubiquity translator: each construct, the producer (U formulaToUbiquity, N
# formulaToUbiquityNode, B formulaToUbiquityBare) and the text expected. Inputs in capitals
# stand for MathML below.
ubiquity_cases <- read.table(header = TRUE, sep = ";", strip.white = TRUE, quote = "", comment.char = "",
                             stringsAsFactors = FALSE, text = "
  input                               ; producer ; expected
  (x > 1) && (y <= 2.5 || !z)         ; U        ; (SIMINT_AND[(SIMINT_GT[x][1.0])][(SIMINT_OR[(SIMINT_LE[y][2.5])][(SIMINT_NOT[z])])])
  x > 1                               ; U        ; (SIMINT_GT[x][1.0])
  x > 1                               ; B        ; SIMINT_GT[x][1.0]
  xor(a, b)                           ; U        ; (SIMINT_OR[SIMINT_AND[a][SIMINT_NOT[b]]][SIMINT_AND[SIMINT_NOT[a]][b]])
  XOR_A_B_C                           ; B        ; xor(a, b, c)
  XOR_A_B_C                           ; U        ; (SIMINT_OR[SIMINT_AND[(SIMINT_OR[SIMINT_AND[a][SIMINT_NOT[b]]][SIMINT_AND[SIMINT_NOT[a]][b]])][SIMINT_NOT[c]]][SIMINT_AND[SIMINT_NOT[(SIMINT_OR[SIMINT_AND[a][SIMINT_NOT[b]]][SIMINT_AND[SIMINT_NOT[a]][b]])]][c]])
  LT_ONE_OPERAND                      ; N        ; (1)
  LT_NO_OPERAND                       ; B        ; 1
  EQ_A_B_C                            ; U        ; (SIMINT_AND[SIMINT_EQ[a][b]][SIMINT_EQ[b][c]])
  LT_A_B_E                          ; B        ; SIMINT_AND[SIMINT_LT[a][b]][SIMINT_LT[b][SIMINT_EXP[1.0]]]
  AND_A_B_C                           ; U        ; (SIMINT_AND[SIMINT_AND[a][b]][c])
  OR_A_B_C_D                          ; B        ; SIMINT_OR[SIMINT_OR[SIMINT_OR[a][b]][c]][d]
  a >= b || a != b || a == b          ; B        ; SIMINT_OR[SIMINT_OR[(SIMINT_GE[a][b])][(SIMINT_NE[a][b])]][(SIMINT_EQ[a][b])]
  -x                                  ; U        ; (-x)
  -(k * S)                            ; U        ; (-(k*S))
  a - b * c                           ; U        ; (a-(b*c))
  k1 * S1 * V / 2                     ; U        ; ((k1*S1*V)/2.0)
  PLUS_ONE_OPERAND                    ; B        ; (x)
  SUM_OF_SUMS                         ; U        ; (a+b+c+(d+e))
  SUMS_IN_OPERATIONS                  ; U        ; (((a+b+c)*d)+((e-f)+g)+h)
  PLUS_EMPTY                          ; B        ; ''
  PLUS_EMPTY                          ; U        ; 0.0
  x^y + exp(z)                        ; U        ; (SIMINT_POWER[x][y]+SIMINT_EXP[z])
  ln(x) * pow(x, 3)                   ; U        ; (SIMINT_LOGN[x]*SIMINT_POWER[x][3.0])
  POWER_A_B_C                         ; B        ; SIMINT_POWER[SIMINT_POWER[a][b]][c]
  pi                                  ; U        ; 3.14159265358979
  true + false                        ; U        ; (1+0)
  exponentiale                        ; B        ; SIMINT_EXP[1]
  exponentiale                        ; U        ; SIMINT_EXP[1.0]
  TIME_TIMES_T                        ; U        ; (SIMINT_TIME*SIMINT_TIME)
  NaN                                 ; U        ; (0.0/0.0)
  INF                                 ; U        ; (1.0/0.0)
  ceil(x)                             ; U        ; (-floor(-(x)))
  floor(x)                            ; U        ; floor(x)
  CEILING_TWO_OPERANDS                ; B        ; ceiling(x, y)
  log(2, x)                           ; U        ; (SIMINT_LOGN[x]/SIMINT_LOGN[2.0])
  log(10, x)                          ; U        ; SIMINT_LOG10[x]
  LOG_ONE_OPERAND                     ; U        ; SIMINT_LOG10[x]
  log(2, x)                           ; B        ; SIMINT_LOG10[x]
  sqrt(x)                             ; U        ; SIMINT_POWER[x][0.5]
  root(2, x)                          ; U        ; SIMINT_POWER[x][0.5]
  root(3, x)                          ; B        ; SIMINT_POWER[x][0.5]
  arccos(x)                           ; U        ; acos(x)
  arccos(x)                           ; B        ; arccos(x)
  f(x, 2) + delay(S, 2)               ; U        ; (f(x, 2.0)+delay(S, 2.0))
  EXP_TWO_OPERANDS                    ; U        ; exp(a, b)
  NOT_TWO_OPERANDS                    ; B        ; not(a, b)
  abs(x - 1.5)                        ; U        ; (((2.0*(SIMINT_GE[(x-1.5)][0.0]))-1.0)*(x-1.5))
  max(a, 2)                           ; U        ; ((a*(SIMINT_GE[a][2.0]))+(2.0*(SIMINT_GT[2.0][a])))
  MIN_5_T_7                           ; U        ; ((5.0*(SIMINT_LE[5.0][t])*(SIMINT_LE[5.0][7.0]))+(t*(SIMINT_LT[t][5.0])*(SIMINT_LE[t][7.0]))+(7.0*(SIMINT_LT[7.0][5.0])*(SIMINT_LT[7.0][t])))
  MIN_T                               ; U        ; t
  MIN_T                               ; B        ; t
  MINUS_OF_MINUS_2                    ; U        ; (-(-2.0))
  A_MINUS_MINUS_2                     ; U        ; (a-(-2.0))
  MINUS_3_SQUARED                     ; U        ; SIMINT_POWER[(-3.0)][2.0]
  X_TO_MINUS_2                        ; U        ; SIMINT_POWER[x][(-2.0)]
  MINUS_OF_MINUS_E                    ; U        ; (-(-2e-3))
  piecewise(1, x > 0, 2)              ; U        ; piecewise(1.0, (SIMINT_GT[x][0.0]), 2.0)
  RATIONAL_1_3                        ; U        ; 0.33333333333333331
  2.5e-3                              ; U        ; 2.5e-3
  AVOGADRO                            ; U        ; 6.02214179e+23
  AVOGADRO                            ; B        ; avogadro
")
ubiquity_mathml <- c(
  mathml,
  XOR_A_B_C = math("<apply><xor/><ci>a</ci><ci>b</ci><ci>c</ci></apply>"),
  LT_ONE_OPERAND = math("<apply><lt/><ci>a</ci></apply>"),
  LT_NO_OPERAND = math("<apply><lt/></apply>"),
  EQ_A_B_C = math("<apply><eq/><ci>a</ci><ci>b</ci><ci>c</ci></apply>"),
  LT_A_B_E = math("<apply><lt/><ci>a</ci><ci>b</ci><exponentiale/></apply>"),
  AND_A_B_C = math("<apply><and/><ci>a</ci><ci>b</ci><ci>c</ci></apply>"),
  OR_A_B_C_D = math("<apply><or/><ci>a</ci><ci>b</ci><ci>c</ci><ci>d</ci></apply>"),
  PLUS_ONE_OPERAND = math("<apply><plus/><ci>x</ci></apply>"),
  # as libSBML sums a species' terms, one addition a term, and a sum as a later operand
  SUM_OF_SUMS = math(paste0("<apply><plus/><apply><plus/><apply><plus/><ci>a</ci><ci>b</ci></apply><ci>c</ci></apply>",
                            "<apply><plus/><ci>d</ci><ci>e</ci></apply></apply>")),
  # a sum inside a product goes on within the product's first operand; a difference keeps its own
  SUMS_IN_OPERATIONS = math(paste0("<apply><plus/><apply><plus/><apply><times/><apply><plus/><apply><plus/>",
                                   "<ci>a</ci><ci>b</ci></apply><ci>c</ci></apply><ci>d</ci></apply>",
                                   "<apply><plus/><apply><minus/><ci>e</ci><ci>f</ci></apply><ci>g</ci></apply></apply>",
                                   "<ci>h</ci></apply>")),
  PLUS_EMPTY = math("<apply><plus/></apply>"),
  POWER_A_B_C = math("<apply><power/><ci>a</ci><ci>b</ci><ci>c</ci></apply>"),
  TIME_TIMES_T = math(paste0("<apply><times/>",
                             '<csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/time">time</csymbol>',
                             '<csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/time">t</csymbol>',
                             "</apply>")),
  CEILING_TWO_OPERANDS = math("<apply><ceiling/><ci>x</ci><ci>y</ci></apply>"),
  LOG_ONE_OPERAND = math("<apply><log/><ci>x</ci></apply>"),
  EXP_TWO_OPERANDS = math("<apply><exp/><ci>a</ci><ci>b</ci></apply>"),
  NOT_TWO_OPERANDS = math("<apply><not/><ci>a</ci><ci>b</ci></apply>"))

test_that("the ubiquity translator writes each construct", {
  h <- harness()
  formula <- function(input) if (input %in% names(ubiquity_mathml)) ubiquity_mathml[[input]] else input
  producers <- c(U = "formulaToUbiquity", N = "formulaToUbiquityNode", B = "formulaToUbiquityBare")
  actual <- mapply(function(input, producer) h$produceFormula(formula(input), producers[[producer]]),
                   ubiquity_cases$input, ubiquity_cases$producer, USE.NAMES = FALSE)
  expected <- ifelse(ubiquity_cases$expected == "''", "", ubiquity_cases$expected)
  expect_identical(data.frame(ubiquity_cases[c("input", "producer")], text = actual),
                   data.frame(ubiquity_cases[c("input", "producer")], text = expected))
})

test_that("the ubiquity translator spells the special numbers and gives nothing for a null tree", {
  h <- harness()
  expect_identical(sapply(c(NaN, Inf, -Inf, 0, 1e17), h$ubiquityNumber),
                   c("(0.0/0.0)", "(1.0/0.0)", "(-(1.0/0.0))", "0.0", "1e+17"))
  producers <- c("formulaToUbiquity", "formulaToUbiquityNode", "formulaToUbiquityBare")
  expect_identical(sapply(producers, function(p) h$produceFormula(NA_character_, p), USE.NAMES = FALSE),
                   rep("", 3))
  expect_identical(h$ubiquityUnsupportedOf(NA_character_, FALSE), character())
})

test_that("ubiquityUnsupportedNode lists delay, factorial and named calls in pre-order, duplicates kept", {
  h <- harness()
  expect_identical(h$ubiquityUnsupportedOf("delay(factorial(S), 2) + f(x) * arccos(g(y)) + f(2)", TRUE),
                   c("delay", "factorial", "f", "g", "f"))
  # the inverse trigonometric calls that expansion makes are ubiquity's own; other functions
  # that are not calls of a named function are written as calls but not listed
  expect_identical(h$ubiquityUnsupportedOf("arcsin(x) + arccosh(x) + arctan(x) + arccot(x) + abs(x) + max(x, 1)",
                                           TRUE), character())
  nameless <- h$ubiquityOfNameless()
  expect_identical(nameless$call, list("SIMINT_UNKNOWN(a)", "unknown function"))
  expect_identical(nameless$power, list("SIMINT_UNKNOWN(a)", character()))
})

test_that("translating and rewriting every construct neither leaks nor touches freed memory", {
  harness()  # builds the harness into the cache that the process under valgrind loads
  flags <- harness_flags(source_tree())
  result <- run_under_valgrind(c(
    sprintf("Sys.setenv(PKG_CPPFLAGS = %s, PKG_LIBS = %s)", deparse(flags[["PKG_CPPFLAGS"]]),
            deparse(flags[["PKG_LIBS"]])),
    sprintf("h <- new.env(); Rcpp::sourceCpp(%s, env = h, cacheDir = %s)",
            deparse(normalizePath(test_path("formula-harness.cpp"))), deparse(harness_cache)),
    sprintf("formulas <- %s", paste(deparse(c(unique(c(construct_cases$formula, ubiquity_mathml)), NA)),
                                    collapse = "")),
    "for (f in formulas) {",
    "  for (d in 0:3) { h$translateFormula(f, d); h$rewriteFormula(f, d) }",
    "  h$produceFormula(f, 'formulaToInfixMatlab'); h$produceFormula(f, 'serialiseL3')",
    "  h$expandFormula(f); h$hasPiecewiseOf(f)",
    "  for (p in c('formulaToUbiquity', 'formulaToUbiquityNode', 'formulaToUbiquityBare')) h$produceFormula(f, p)",
    "  h$ubiquityUnsupportedOf(f, TRUE); h$ubiquityUnsupportedOf(f, FALSE)",
    "}",
    "for (x in c(2, NaN, -Inf, 1e17)) for (d in 0:3) h$translateNumber(x, d)",
    "for (x in c(2, NaN, -Inf)) h$ubiquityNumber(x); invisible(h$ubiquityOfNameless())",
    "invisible(h$doubleLiteralOf('2')); invisible(h$doubleLiteralOf('2.5'))",
    "cat('harness ran\\n')"))
  expect_true("harness ran" %in% result$output)
  expect_valgrind_clean(result)
})
