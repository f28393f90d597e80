\name{velkor-package}
\alias{velkor-package}
\alias{velkor}
\docType{package}
\title{SBML Models as ODE Model Files and R Values}
\description{
velkor reads models written in the Systems Biology Markup Language (SBML,
Levels 1 to 3) through libSBML. \code{\link{convertReactions}} converts a
model's reactions and rules into one ODE or DAE model file; \code{\link{getModel}}
gives R a handle on a model, which the queries (\code{\link{getCmtNames}},
\code{\link{getSpeciesTable}}, \dots) and the math listings
(\code{\link{getRuleMath}}, \dots) read.
}
\seealso{\code{\link{convertReactions}}, \code{\link{getModel}}}
\keyword{package}
