\name{getCmtNames}
\alias{getCmtNames}
\alias{getCmtSizes}
\alias{getNumSpecies}
\alias{getSpeciesNames}
\alias{getSpeciesIC}
\title{Compartments and Species of a Model as Vectors}
\description{
Queries on a model handle made by \code{\link{getModel}}.
}
\usage{
getCmtNames(model)
getCmtSizes(model)
getNumSpecies(model)
getSpeciesNames(model)
getSpeciesIC(model)
}
\arguments{
  \item{model}{a model handle from \code{\link{getModel}}.}
}
\value{
\code{getCmtNames}: the compartments' names; \code{getCmtSizes}: their sizes;
\code{getNumSpecies}: the number of species; \code{getSpeciesNames}: the
species' names; \code{getSpeciesIC}: the species' initial values, named by
their identifiers. All in model order.
}
\examples{
model <- getModel(system.file("extdata", "example.xml", package = "velkor"))
getCmtNames(model)
getSpeciesIC(model)
}
