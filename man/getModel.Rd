\name{getModel}
\alias{getModel}
\alias{echoSBML}
\alias{printSBML}
\title{Read an SBML File}
\description{
\code{getModel} reads an SBML file and returns a handle on its model, which
the queries and math listings of this package take. \code{echoSBML} prints
libSBML's diagnostics of a file; \code{printSBML} prints them or, for a clean
file, a summary of its model.
}
\usage{
getModel(file)
echoSBML(file)
printSBML(file)
}
\arguments{
  \item{file}{path of the SBML file (plain or compressed).}
}
\value{
\code{getModel}: the model handle, an external pointer. A file with SBML
errors is refused with an error; one with warnings only gives a warning.
\code{echoSBML}: the number of entries in libSBML's log.
\code{printSBML}: 1 when libSBML's log holds any entry or the file holds no
model, 0 when the summary was printed.
}
\examples{
input <- system.file("extdata", "example.xml", package = "velkor")
model <- getModel(input)
printSBML(input)
}
