# Malformed formulas that libSBML reads without an error, at the level of the fixture or at
# every level, and that would otherwise become a model file computing something else or not
# running: each is refused before anything is written, naming the element and the fault,
# along both routes of the conversion and, where the math listings would print another
# formula, by getModel. The well-formed neighbour of each still converts.

# A model of SBML Level 1 Version 2, Level 2 or Level 3 (Version 1 unless `version` says
# otherwise) on the file's second line: compartment C, species S1 and S2, parameters k1 and
# q (not constant), the function definitions, initial assignments and rules given, and a
# reaction R1 from S1 to S2 whose kinetic law is `law` (MathML content; at Level 1 the
# formula's text), with the local parameter kl unless `local` is FALSE; with `second`, a
# reaction R2 from S2 to S1 of the law k1 * S2 follows. With `definition`, the document (Level 3
# Version 1) holds a model definition of the comp package besides, of the same compartment,
# species and parameters and a reaction D1 whose kinetic law is `definition`.
malformed_model <- function(law, level, rules = "", functions = "", assignments = "", version = 1,
                            definition = NULL, local = TRUE, second = FALSE) {
  l3 <- level == 3
  id <- if (level == 1) "name" else "id"
  model_body <- function(law, reaction) {
    kinetic_law <- if (level == 1) {
      sprintf('<kineticLaw formula="%s"><listOfParameters><parameter name="kl" value="2"/></listOfParameters></kineticLaw>', law)
    } else {
      paste0("<kineticLaw>", mathml(law),
             if (!local) "" else if (l3) '<listOfLocalParameters><localParameter id="kl" value="2"/></listOfLocalParameters>'
             else '<listOfParameters><parameter id="kl" value="2"/></listOfParameters>',
             "</kineticLaw>")
    }
    l3_species <- if (l3) ' hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"' else ""
    l3_reference <- if (l3) ' stoichiometry="1" constant="true"' else ""
    paste0(
      "<listOfCompartments><compartment ", id, '="C" ', if (level == 1) 'volume="1"' else 'size="1"',
      if (l3) ' spatialDimensions="3" constant="true"', "/></listOfCompartments><listOfSpecies>",
      paste0("<species ", id, '="', c("S1", "S2"), '" compartment="C" initialAmount="1"', l3_species, "/>", collapse = ""),
      "</listOfSpecies><listOfParameters><parameter ", id, '="k1" value="1"', if (l3) ' constant="true"', "/>",
      "<parameter ", id, '="q" value="1"', if (level > 1) ' constant="false"', "/></listOfParameters>",
      if (nzchar(assignments)) paste0("<listOfInitialAssignments>", assignments, "</listOfInitialAssignments>"),
      if (nzchar(rules)) paste0("<listOfRules>", rules, "</listOfRules>"),
      "<listOfReactions><reaction ", id, '="', reaction, '" reversible="false"', if (l3 && version == 1) ' fast="false"', ">",
      '<listOfReactants><speciesReference species="S1"', l3_reference, "/></listOfReactants>",
      '<listOfProducts><speciesReference species="S2"', l3_reference, "/></listOfProducts>",
      kinetic_law, "</reaction>",
      if (second) paste0("<reaction ", id, '="R2" reversible="false"', if (l3 && version == 1) ' fast="false"', ">",
                         '<listOfReactants><speciesReference species="S2"', l3_reference, "/></listOfReactants>",
                         '<listOfProducts><speciesReference species="S1"', l3_reference, "/></listOfProducts>",
                         "<kineticLaw>", mathml("<apply><times/><ci>k1</ci><ci>S2</ci></apply>"), "</kineticLaw></reaction>"),
      "</listOfReactions>")
  }
  namespace <- switch(as.character(level), "1" = 'xmlns="http://www.sbml.org/sbml/level1" level="1" version="2"',
                      "2" = if (version == 1) 'xmlns="http://www.sbml.org/sbml/level2" level="2" version="1"'
                            else sprintf('xmlns="http://www.sbml.org/sbml/level2/version%d" level="2" version="%d"', version, version),
                      "3" = sprintf('xmlns="http://www.sbml.org/sbml/level3/version%d/core" level="3" version="%d"', version, version))
  if (!is.null(definition)) {
    namespace <- paste(namespace, 'xmlns:comp="http://www.sbml.org/sbml/level3/version1/comp/version1" comp:required="true"')
  }
  paste0(
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    "<sbml ", namespace, '><model ', id, '="m">',
    if (nzchar(functions)) paste0("<listOfFunctionDefinitions>", functions, "</listOfFunctionDefinitions>"),
    model_body(law, "R1"), "</model>",
    if (!is.null(definition)) paste0('<comp:listOfModelDefinitions><comp:modelDefinition id="d">',
                                     model_body(definition, "D1"), "</comp:modelDefinition></comp:listOfModelDefinitions>"),
    "</sbml>\n")
}

rate_rule <- function(content) paste0('<rateRule variable="q">', mathml(content), "</rateRule>")
function_f <- function(body) {
  paste0('<functionDefinition id="f">', mathml(paste0("<lambda><bvar><ci>x</ci></bvar>", body, "</lambda>")),
         "</functionDefinition>")
}
k1_times <- function(content) paste0("<apply><times/><ci>k1</ci>", content, "</apply>")
gt_s1 <- "<apply><gt/><ci>S1</ci><cn>1</cn></apply>"

# The fault, the SBML level, the malformed model's pieces and its well-formed neighbour's
# (law, rules, functions), the reason refused, and whether getModel refuses the model too.
malformed_cases <- list(
  list("an empty piece", 3,
       list(k1_times("<piecewise><piece/><otherwise><ci>S1</ci></otherwise></piecewise>")),
       list(k1_times(paste0("<piecewise><piece><ci>S2</ci>", gt_s1, "</piece><otherwise><ci>S1</ci></otherwise></piecewise>"))),
       "line 2, <kineticLaw> in 'R1': formula with a piece of 0 element(s), not a value and a condition", TRUE),
  list("a piece without its condition", 2,
       list("<ci>k1</ci>", rate_rule("<piecewise><piece><ci>S1</ci></piece><otherwise><cn>0</cn></otherwise></piecewise>")),
       list("<ci>k1</ci>", rate_rule(paste0("<piecewise><piece><ci>S1</ci>", gt_s1,
                                            "</piece><otherwise><cn>0</cn></otherwise></piecewise>"))),
       "line 2, <rateRule> 'q': formula with a piece of 1 element(s), not a value and a condition", TRUE),
  list("an otherwise of two values", 2,
       list(paste0("<piecewise><piece><ci>S1</ci>", gt_s1, "</piece><otherwise><cn>0</cn><ci>k1</ci></otherwise></piecewise>")),
       list(paste0("<piecewise><piece><ci>S1</ci>", gt_s1, "</piece><otherwise><ci>k1</ci></otherwise></piecewise>")),
       "line 2, <kineticLaw> in 'R1': formula with an otherwise of 2 element(s), not one value", TRUE),
  list("a log of its base alone", 3,
       list(k1_times("<apply><log/><logbase><cn>2</cn></logbase></apply>")),
       list(k1_times("<apply><log/><logbase><cn>2</cn></logbase><ci>S1</ci></apply>")),
       "line 2, <kineticLaw> in 'R1': formula applies 'log' to its logbase alone, without an argument", TRUE),
  list("a root of its degree alone", 3,
       list("<ci>k1</ci>", rate_rule("<apply><root/><degree><cn>3</cn></degree></apply>")),
       list("<ci>k1</ci>", rate_rule("<apply><root/><degree><cn>3</cn></degree><ci>S1</ci></apply>")),
       "line 2, <rateRule> 'q': formula applies 'root' to its degree alone, without an argument", TRUE),
  list("an operator given more arguments than it takes", 2,
       list("<ci>k1</ci>", rate_rule("<apply><minus/><cn>1</cn><cn>2</cn><cn>3</cn></apply>")),
       list("<ci>k1</ci>", rate_rule("<apply><minus/><cn>1</cn><cn>2</cn></apply>")),
       "rate rule for 'q': formula applies 'minus' to 3 argument(s), more than it takes", TRUE),
  list("a Level 1 function given more arguments than it takes", 1,
       list("k1 * abs(1, 2, S1, S2)"), list("k1 * abs(S1)"),
       "kinetic law of reaction 'R1': formula applies 'abs' to 4 argument(s), more than it takes", TRUE),
  list("a Level 1 kinetic law whose text does not parse", 1,
       list("abs(,) *"), list("abs(S1) * k1"),
       "kinetic law of reaction 'R1': formula text 'abs(,) *' cannot be read", TRUE),
  list("a Level 1 rule whose text does not parse", 1,
       list("k1 * S1", '<parameterRule name="q" formula="1 + *"/>'),
       list("k1 * S1", '<parameterRule name="q" formula="1 + k1"/>'),
       "assignment rule for 'q': formula text '1 + *' cannot be read", TRUE),
  list("a Level 1 function given arguments it does not take", 1,
       list("k1 * sqrt()"), list("k1 * sqrt(S1)"),
       "kinetic law of reaction 'R1': formula calls 'sqrt' with 0 argument(s), but the model defines no function of that name",
       FALSE),
  list("a name that the model does not define", 2,
       list(k1_times("<ci>if</ci>")), list(k1_times("<ci>kl</ci>")),
       "kinetic law of reaction 'R1': formula names 'if', which the model does not define", FALSE),
  list("a local parameter named outside its kinetic law", 2,
       list("<ci>kl</ci>", rate_rule("<ci>kl</ci>")), list("<ci>kl</ci>", rate_rule("<ci>k1</ci>")),
       "rate rule for 'q': formula names 'kl', which the model does not define", FALSE),
  list("a name in a function body that is no argument and nothing in the model", 2,
       list(k1_times("<apply><ci>f</ci><ci>S1</ci></apply>"), "", function_f("<apply><times/><ci>x</ci><ci>y</ci></apply>")),
       list(k1_times("<apply><ci>f</ci><ci>S1</ci></apply>"), "", function_f("<apply><times/><ci>x</ci><ci>x</ci></apply>")),
       "function definition 'f': formula names 'y', which is neither an argument of the function nor defined by the model",
       FALSE),
  list("a call of a function that the model does not define", 2,
       list(k1_times("<apply><ci>g</ci><ci>S1</ci></apply>")),
       list(k1_times("<apply><ci>f</ci><ci>S1</ci></apply>"), "", function_f("<ci>x</ci>")),
       "kinetic law of reaction 'R1': formula calls 'g' with 1 argument(s), but the model defines no function of that name",
       FALSE)
)

# Writes the models that `bad` and `good` give (the arguments of malformed_model) and
# checks that the malformed one is refused for `reason` by convertReactions, along the
# converters' route and, where `listed` gives its reason, by getModel, and that the
# well-formed neighbour converts.
expect_refused_beside <- function(dir, bad, good, reason, listed, label) {
  output <- file.path(dir, "model.R")
  bad_file <- file.path(dir, "bad.xml")
  good_file <- file.path(dir, "good.xml")
  writeLines(do.call(malformed_model, bad), bad_file, sep = "")
  writeLines(do.call(malformed_model, good), good_file, sep = "")
  refusal <- function(reason, consequence) sprintf("Cannot read '%s': %s.  %s", bad_file, reason, consequence)

  expect_identical(run_conversion(bad_file, output)$error, refusal(reason, "Nothing was written."), label = label)
  expect_identical(convert_along_route(bad_file, "R", direct = FALSE)$error, refusal(reason, "Nothing was written."),
                   label = label)
  expect_false(file.exists(output), label = label)
  expect_identical(access_console(getModel(bad_file))$error,
                   if (!is.null(listed)) refusal(listed, "The model was not loaded."), label = label)

  expect_identical(run_conversion(good_file, output)$error, NA_character_, label = label)
  expect_true(file.exists(output), label = label)
  unlink(output)
}

test_that("malformed formulas that libSBML lets pass are refused, and their well-formed neighbours convert", {
  dir <- tempfile("malformed")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  for (case in malformed_cases) {
    expect_refused_beside(dir, c(case[[3]], level = case[[2]]), c(case[[4]], level = case[[2]]), case[[5]],
                          if (case[[6]]) case[[5]], case[[1]])
  }
})

# MathML of a shape that SBML's subset of MathML does not give it, written among the
# arguments of a product in each place that holds a formula: the malformed content, a
# well-formed neighbour, and the reason the scan of the file refuses it. NAME stands for a
# name the place may use. Some are refused at all places and levels, the others in kinetic
# laws. Where libSBML reads the file without an error, the shape would become another
# formula (a piecewise without pieces takes the elements that follow it, up to a closing
# tag, and the model loses them; an empty name or a qualifier outside its operator changes
# the formula), so the scan refuses it; where libSBML reports errors (libsbml_errors below),
# its refusal comes first.
gt_name <- "<apply><gt/><ci>NAME</ci><cn>1</cn></apply>"
mathml_shapes <- list(
  list("an empty piecewise", "<piecewise/>",
       paste0("<piecewise><piece><ci>NAME</ci>", gt_name, "</piece><otherwise><cn>1</cn></otherwise></piecewise>"),
       "with a piecewise of no piece and no otherwise", TRUE),
  list("a piecewise with no content", "<piecewise></piecewise>", "<piecewise><otherwise><ci>NAME</ci></otherwise></piecewise>",
       "with a piecewise of no piece and no otherwise", TRUE),
  list("an empty ci", "<ci/>", "<ci>NAME</ci>", "with an empty <ci>, not a name", TRUE),
  list("a ci with no content", "<ci></ci>", "<ci> NAME </ci>", "with an empty <ci>, not a name", TRUE),
  list("a logbase outside a log", "<logbase><cn>2</cn></logbase>",
       "<apply><log/><logbase><cn>2</cn></logbase><ci>NAME</ci></apply>", "with a <logbase> outside a log", TRUE),
  list("a degree outside a root", "<degree><cn>2</cn></degree>",
       "<apply><root/><degree><cn>2</cn></degree><ci>NAME</ci></apply>", "with a <degree> outside a root", TRUE),
  list("a bvar outside a lambda", "<bvar><ci>NAME</ci></bvar>", "<ci>NAME</ci>", "with a <bvar> outside a lambda", TRUE),
  list("a logbase after the argument", "<apply><log/><ci>NAME</ci><logbase><cn>2</cn></logbase></apply>",
       "<apply><log/><logbase><cn>2</cn></logbase><ci>NAME</ci></apply>",
       "with a <logbase> after the argument of a log", FALSE),
  list("a piece after the otherwise", paste0("<piecewise><otherwise><cn>1</cn></otherwise><piece><ci>NAME</ci>", gt_name,
                                             "</piece></piecewise>"),
       paste0("<piecewise><piece><ci>NAME</ci>", gt_name, "</piece><otherwise><cn>1</cn></otherwise></piecewise>"),
       "with a <piece> after the otherwise of a piecewise", FALSE),
  list("a sep in a real number", "<cn>1<sep/>2</cn>", '<cn type="rational">1<sep/>2</cn>',
       "with a <sep> outside a <cn> of type rational or e-notation", FALSE),
  list("a rational number without its sep", '<cn type="rational">1</cn>', '<cn type="e-notation"> 1.5 <sep/> -2 </cn>',
       "with a <cn> of '1', not a rational number, an integer <sep/> an integer", FALSE),
  list("an integer with a fraction", '<cn type="integer">1.5</cn>', '<cn type="integer"> -2 </cn>',
       "with a <cn> of '1.5', not an integer", FALSE),
  list("an apply whose first element is an apply", "<apply><apply><plus/><ci>NAME</ci></apply><ci>NAME</ci></apply>",
       "<apply><plus/><ci>NAME</ci><ci>NAME</ci></apply>",
       "with an <apply> whose first element <apply> is neither an operator nor a function", FALSE),
  list("an operator as an operand", "<times/>", "<cn>1</cn>", "with the operator <times> in place of an operand", FALSE),
  list("a lambda in a kinetic law", "<lambda><bvar><ci>y</ci></bvar><ci>y</ci></lambda>", "<cn>1</cn>",
       "with a <lambda> other than as a function definition's whole formula", FALSE),
  list("an empty csymbol", '<csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/time"/>',
       '<csymbol encoding="text" definitionURL="http://www.sbml.org/sbml/symbols/time">t</csymbol>',
       "with an empty <csymbol>, not a name", FALSE)
)

# The places of a formula, each with the arguments of malformed_model that put `content`
# there and the part of the file that the refusal names.
shape_places <- list(
  law = function(content) list(law = k1_times(content)),
  rule = function(content) list(law = "<ci>k1</ci>", rules = rate_rule(k1_times(content))),
  assignment = function(content) {
    list(law = "<ci>k1</ci>",
         assignments = paste0('<initialAssignment symbol="q">', mathml(k1_times(content)), "</initialAssignment>"))
  },
  `function` = function(content) {
    list(law = k1_times("<apply><ci>f</ci><ci>S1</ci></apply>"),
         functions = function_f(paste0("<apply><times/><ci>x</ci>", content, "</apply>")))
  },
  definition = function(content) list(law = "<ci>k1</ci>", definition = k1_times(content))
)
shape_owners <- c(law = "<kineticLaw> in 'R1'", rule = "<rateRule> 'q'", assignment = "<initialAssignment> 'q'",
                  `function` = "<functionDefinition> 'f'", definition = "<kineticLaw> in 'D1'")
# Levels and versions, and the places each has: initial assignments from Level 2 Version 2
# on; model definitions in the comp package, of Level 3 Version 1.
shape_levels <- list(list(2, 1, c("law", "rule", "function")), list(2, 4, c("law", "rule", "assignment", "function")),
                     list(3, 1, "definition"), list(3, 2, c("law", "rule", "assignment", "function")))

# The shapes that libSBML itself reports, at the place, level and version, with the number of
# errors it reports; the scan refuses the others. The models hold a reaction R2 after R1 and
# no local parameter: libSBML notices what an empty piecewise, ci or csymbol takes in where
# that leaves the rest of the file out of place (a list of local parameters after the law,
# the end of the lambda around a function's body), not where it takes in a whole reaction.
libsbml_errors <- read.table(header = TRUE, stringsAsFactors = FALSE, text = '
shape place level version errors
"an empty piecewise" function 2 1 3
"an empty piecewise" function 2 4 3
"an empty piecewise" function 3 2 3
"a piecewise with no content" function 2 1 3
"a piecewise with no content" function 2 4 3
"a piecewise with no content" function 3 2 3
"an empty ci" function 2 1 3
"an empty ci" function 2 4 3
"an empty ci" function 3 2 3
"a ci with no content" function 2 1 3
"a ci with no content" function 2 4 3
"a ci with no content" function 3 2 3
"a piece after the otherwise" law 2 4 2
"a piece after the otherwise" law 3 2 2
')

test_that("MathML of a shape outside SBML's subset is refused in every place of a formula, before libSBML misreads it", {
  dir <- tempfile("shapes")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  for (shape in mathml_shapes) {
    for (level in shape_levels) {
      places <- if (shape[[5]]) level[[3]] else intersect(level[[3]], "law")
      for (place in places) {
        label <- sprintf("%s in a %s at Level %d Version %d", shape[[1]], place, level[[1]], level[[2]])
        known <- libsbml_errors[libsbml_errors$shape == shape[[1]] & libsbml_errors$place == place &
                                  libsbml_errors$level == level[[1]] & libsbml_errors$version == level[[2]], ]
        fixture <- function(content) {
          named <- gsub("NAME", if (place == "function") "x" else "S1", content, fixed = TRUE)
          c(shape_places[[place]](named), level = level[[1]], version = level[[2]], local = FALSE, second = TRUE)
        }
        reason <- if (nrow(known) == 0) {
          sprintf("line 2, %s: formula %s", shape_owners[[place]], shape[[4]])
        } else {
          sprintf("libSBML reported %d SBML error(s), listed above", known$errors)
        }
        expect_refused_beside(dir, fixture(shape[[2]]), fixture(shape[[3]]), reason, reason, label)
      }
    }
  }
})
