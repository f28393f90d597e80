# Listings of rules, kinetic laws, function definitions and events on the console.

test_that("each listing numbers its items from 0 and skips items without math", {
  rich <- access_model("rich")
  listing <- function(routine) access_console(routine(rich))

  expect_identical(listing(getRuleMath), list(
    output = c("Rule 0, formula: k2 = 2 * k1",
               "Rule 1, formula: C = k1 * A",
               "Rule 2, formula: x + y - 10 = 0",
               "Rule 4, formula: D = 1 / D"),
    messages = character(), value = 0L, error = NULL, warnings = character()))

  expect_identical(listing(getReactionMath)$output,
                   c("Reaction 0, formula: k1 * B", "Reaction 3, formula: k2 * B"))

  expect_identical(listing(getFunctionDefinition)$output,
                   c("FunctionDefinition 0, f(x, y) := x * y",
                     "FunctionDefinition 1, g() := 2",
                     "FunctionDefinition 3, k() := No Function Body Defined)"))

  # Delay before trigger; assignments numbered from 1; a trigger without math prints an
  # empty formula; an event without delay and trigger prints its assignments alone.
  run <- listing(getEventMath)
  expect_identical(run$output,
                   c("Event 0 delay: 3",
                     "Event 0 trigger: 1 * (x > 10)",
                     "  EventAssignment 1, trigger: A = 1",
                     "  EventAssignment 3, trigger: y = y + 1",
                     "Event 1 trigger: ",
                     "  EventAssignment 1, trigger: x = 0",
                     "  EventAssignment 1, trigger: x = 2"))
  expect_identical(run$value, 0L)
})

test_that("the rate law column is the formula the kinetic law listing prints", {
  rich <- access_model("rich")
  listed <- sub("^Reaction [0-9]+, formula: ", "", access_console(getReactionMath(rich))$output)
  expect_identical(listed, setdiff(getReactionTable(rich)$RateLaw, ""))
})

test_that("a lambda that libSBML would read with an argument without a name is refused, not listed", {
  path <- access_fixture("null_argument")
  run <- access_console(getModel(path))
  expect_identical(run$error, sprintf(paste("Cannot read '%s': line 3, <functionDefinition> 'u': formula with a <bvar>",
                                            "after the body of a lambda.  The model was not loaded."), path))
  expect_null(run$value)
})

test_that("a model without the listed kind is an error and nothing is printed", {
  shell <- access_model("compartments_only")
  cases <- list(list(getRuleMath, "No Rules present in the model."),
                list(getReactionMath, "No Reactions present in the model."),
                list(getFunctionDefinition, "No Function definitions present in the model."),
                list(getEventMath, "No Events present in the model."))
  for (case in cases) {
    run <- access_console(case[[1]](shell))
    expect_identical(run$error, case[[2]])
    expect_identical(run$output, character())
  }
})
