# Malformed formulas that libSBML reads without an error, at the level of the fixture or at
# every level, and that would otherwise become a model file computing something else or not
# running: each is refused before anything is written, naming the element and the fault,
# along both routes of the conversion and, where the math listings would print another
# formula, by getModel. The well-formed neighbour of each still converts.

# A model of SBML Level 1 Version 2, Level 2 Version 1 or Level 3 Version 1 on the file's
# second line: compartment C, species S1 and S2, parameters k1 and q (not constant), the
# function definitions and rules given, and a reaction R1 from S1 to S2 whose kinetic law
# is `law` (MathML content; at Level 1 the formula's text) with the local parameter kl.
malformed_model <- function(law, level, rules = "", functions = "") {
  l3 <- level == 3
  id <- if (level == 1) "name" else "id"
  kinetic_law <- if (level == 1) {
    sprintf('<kineticLaw formula="%s"><listOfParameters><parameter name="kl" value="2"/></listOfParameters></kineticLaw>', law)
  } else {
    paste0("<kineticLaw>", mathml(law),
           if (l3) '<listOfLocalParameters><localParameter id="kl" value="2"/></listOfLocalParameters>'
           else '<listOfParameters><parameter id="kl" value="2"/></listOfParameters>',
           "</kineticLaw>")
  }
  namespace <- switch(as.character(level), "1" = 'xmlns="http://www.sbml.org/sbml/level1" level="1" version="2"',
                      "2" = 'xmlns="http://www.sbml.org/sbml/level2" level="2" version="1"',
                      "3" = 'xmlns="http://www.sbml.org/sbml/level3/version1/core" level="3" version="1"')
  l3_species <- if (l3) ' hasOnlySubstanceUnits="false" boundaryCondition="false" constant="false"' else ""
  l3_reference <- if (l3) ' stoichiometry="1" constant="true"' else ""
  paste0(
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    "<sbml ", namespace, '><model ', id, '="m">',
    if (nzchar(functions)) paste0("<listOfFunctionDefinitions>", functions, "</listOfFunctionDefinitions>"),
    "<listOfCompartments><compartment ", id, '="C" ', if (level == 1) 'volume="1"' else 'size="1"',
    if (l3) ' spatialDimensions="3" constant="true"', "/></listOfCompartments><listOfSpecies>",
    paste0("<species ", id, '="', c("S1", "S2"), '" compartment="C" initialAmount="1"', l3_species, "/>", collapse = ""),
    "</listOfSpecies><listOfParameters><parameter ", id, '="k1" value="1"', if (l3) ' constant="true"', "/>",
    "<parameter ", id, '="q" value="1"', if (level > 1) ' constant="false"', "/></listOfParameters>",
    if (nzchar(rules)) paste0("<listOfRules>", rules, "</listOfRules>"),
    "<listOfReactions><reaction ", id, '="R1" reversible="false"', if (l3) ' fast="false"', ">",
    '<listOfReactants><speciesReference species="S1"', l3_reference, "/></listOfReactants>",
    '<listOfProducts><speciesReference species="S2"', l3_reference, "/></listOfProducts>",
    kinetic_law, "</reaction></listOfReactions></model></sbml>\n")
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

test_that("malformed formulas that libSBML lets pass are refused, and their well-formed neighbours convert", {
  dir <- tempfile("malformed")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  output <- file.path(dir, "model.R")
  for (case in malformed_cases) {
    label <- case[[1]]
    bad <- file.path(dir, "bad.xml")
    good <- file.path(dir, "good.xml")
    writeLines(do.call(malformed_model, c(case[[3]], level = case[[2]])), bad, sep = "")
    writeLines(do.call(malformed_model, c(case[[4]], level = case[[2]])), good, sep = "")
    refusal <- sprintf("Cannot read '%s': %s.  Nothing was written.", bad, case[[5]])

    expect_identical(run_conversion(bad, output)$error, refusal, label = label)
    expect_identical(convert_along_route(bad, "R", direct = FALSE)$error, refusal, label = label)
    expect_false(file.exists(output), label = label)
    listed <- access_console(getModel(bad))$error
    if (case[[6]]) {
      expect_identical(listed, sprintf("Cannot read '%s': %s.  The model was not loaded.", bad, case[[5]]), label = label)
    } else {
      expect_null(listed, label = label)
    }

    expect_identical(run_conversion(good, output)$error, NA_character_, label = label)
    expect_true(file.exists(output), label = label)
    unlink(output)
  }
})
