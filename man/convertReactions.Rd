\name{convertReactions}
\alias{convertReactions}
\title{Convert an SBML Model into an ODE Model File}
\description{
Reads an SBML file, turns the model's reactions into rate rules (with its
stoichiometry, conversion factors, local parameters, initial assignments and
function definitions carried over), solves algebraic rules that are linear in a
single undetermined variable, renames identifiers that the target reserves or
cannot take as names (such as those that begin with "_"), and writes the model as
one file for the target.
}
\usage{
convertReactions(inputFile, outputFile, format)
}
\arguments{
  \item{inputFile}{path of the SBML file (plain, or compressed as \file{.gz},
    \file{.bz2} or \file{.zip}).}
  \item{outputFile}{path of the model file to write.}
  \item{format}{the target: \code{"R"} or \code{"deSolve"} (an R script for
    the deSolve package), \code{"mrgsolve"}, \code{"nlmixr2"} or \code{"rxode2"},
    \code{"MATLAB"} or \code{"matlab"}, \code{"Julia"} or \code{"julia"},
    \code{"ubiquity"} or \code{"Ubiquity"}.}
}
\details{
The R/deSolve script defines the compartments that no rule drives, the named
vectors \code{InitialAmounts} and \code{parameters}, and the function
\code{massBalances}: a derivative function for \code{deSolve::ode}, or, when the
model's algebraic rules make it a differential-algebraic system, a residual
function for \code{deSolve::daspk} together with \code{InitialDerivatives}.
Progress lines go to the console; what the file cannot honour is reported as
warnings. SBML errors in the input stop the conversion, and no file is written.
}
\value{\code{NULL}, invisibly; the model file is the result.}
\examples{
input <- system.file("extdata", "example.xml", package = "velkor")
output <- tempfile(fileext = ".R")
convertReactions(input, output, "R")
head(readLines(output), 20)
}
