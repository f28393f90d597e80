\name{getParameterTable}
\alias{getParameterTable}
\alias{getReactionTable}
\alias{getSpeciesTable}
\title{Parameters, Reactions and Species of a Model as Data Frames}
\description{
Data frames with one row per global parameter, reaction or species of a model
handle made by \code{\link{getModel}}; the reaction table carries each rate law
as R formula text.
}
\usage{
getParameterTable(model)
getReactionTable(model)
getSpeciesTable(model)
}
\arguments{
  \item{model}{a model handle from \code{\link{getModel}}.}
}
\value{A data frame. A model without elements of the kind is an error.}
\examples{
model <- getModel(system.file("extdata", "example.xml", package = "velkor"))
getSpeciesTable(model)
getReactionTable(model)
}
