# Vector queries and data-frame tables on a loaded model.

test_that("vector queries follow model order and fall back from name to identifier", {
  rich <- access_model("rich")
  expect_identical(getCmtNames(rich), c("Cell", "c2"))
  expect_identical(getCmtSizes(rich), c(2, NaN))
  expect_identical(getNumSpecies(rich), 4L)
  expect_identical(getSpeciesNames(rich), c("Alpha", "B", "C", "Delta"))
  # Amount first, then concentration, else NA; an amount set to NaN stays NaN.
  expect_identical(getSpeciesIC(rich), c(A = 5, B = 0.5, C = NA_real_, D = NaN))

  level2 <- access_model("level2")
  expect_identical(getCmtSizes(level2), 1)
  expect_identical(getSpeciesIC(level2), c(S = NA_real_, T = 1))
  expect_identical(getSpeciesNames(level2), c("S", "Tau"))
})

test_that("a model without species or compartments", {
  shell <- access_model("compartments_only")
  expect_identical(getCmtNames(shell), c("Outside", "inner"))
  expect_identical(getCmtSizes(shell), c(10, NaN))
  expect_identical(getNumSpecies(shell), 0L)
  expect_error(getSpeciesNames(shell), "^No species present\\.$")
  expect_error(getSpeciesIC(shell), "^No species present\\.$")

  bare <- access_model("functions_only")
  expect_identical(getCmtNames(bare), character())
  expect_identical(getCmtSizes(bare), numeric())
})

test_that("Level 3 tables give NaN for unset values and keep column names, order and types", {
  rich <- access_model("rich")
  expect_identical(getParameterTable(rich), data.frame(
    Number = c(1, 2, 3, 4), ID = c("k1", "k2", "x", "y"), Name = c("", "rate two", "", ""),
    Value = c(0.1, NaN, 4, 6), Units = c("per_second", "", "", "")))
  # The rate law of a reaction without a kinetic law, or with one without math, is "".
  expect_identical(getReactionTable(rich), data.frame(
    Number = c(1, 2, 3, 4), ID = c("r0", "r1", "r2", "r3"), Name = c("forward", "", "", ""),
    Reversible = c(FALSE, TRUE, FALSE, TRUE), RateLaw = c("k1 * B", "", "", "k2 * B")))
  expect_identical(getSpeciesTable(rich), data.frame(
    Number = c(1, 2, 3, 4), Name = c("Alpha", "", "", "Delta"), ID = c("A", "B", "C", "D"),
    InitialConcentration = c(NaN, 0.5, NaN, NaN), InitialAmount = c(5, NaN, NaN, NaN),
    Compartment = c("c1", "c2", "c1", "c1"), CompartmentVol = c(2, NaN, 2, 2),
    BoundaryCondition = c(1, 0, 0, 0), Constant = c(FALSE, TRUE, FALSE, FALSE)))
})

test_that("Level 2 tables give libSBML's Level 2 defaults, and NaN for a missing compartment", {
  level2 <- access_model("level2")
  expect_identical(getParameterTable(level2), data.frame(
    Number = 1, ID = "p", Name = "", Value = 0, Units = ""))
  expect_identical(getReactionTable(level2), data.frame(
    Number = c(1, 2), ID = c("r", "s"), Name = c("", "second"),
    Reversible = c(TRUE, TRUE), RateLaw = c("", "")))
  expect_identical(getSpeciesTable(level2), data.frame(
    Number = c(1, 2), Name = c("", "Tau"), ID = c("S", "T"),
    InitialConcentration = c(0, 0), InitialAmount = c(0, 1),
    Compartment = c("cell", "ghost"), CompartmentVol = c(1, NaN),
    BoundaryCondition = c(0, 1), Constant = c(FALSE, TRUE)))
})

test_that("in a Level 1 model the name column holds the identifier", {
  level1 <- access_model("level1")
  expect_identical(getParameterTable(level1)$Name, "k")
  expect_identical(getReactionTable(level1)[c("ID", "Name", "RateLaw")],
                   data.frame(ID = "r1", Name = "r1", RateLaw = "k * S1"))
  expect_identical(getSpeciesTable(level1)[c("Name", "ID", "CompartmentVol")],
                   data.frame(Name = "S1", ID = "S1", CompartmentVol = 3))
})

test_that("a table of a kind the model lacks is an error, not an empty data frame", {
  shell <- access_model("compartments_only")
  expect_error(getParameterTable(shell), "^No parameters present in the model\\.$")
  expect_error(getReactionTable(shell), "^No reactions present in the model\\.$")
  expect_error(getSpeciesTable(shell), "^No species present\\.$")
})
