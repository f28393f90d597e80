\name{getRuleMath}
\alias{getRuleMath}
\alias{getReactionMath}
\alias{getFunctionDefinition}
\alias{getEventMath}
\title{List a Model's Math on the Console}
\description{
Print the rules, the kinetic laws, the function definitions or the events of a
model handle made by \code{\link{getModel}}, as R formula text.
}
\usage{
getRuleMath(model)
getReactionMath(model)
getFunctionDefinition(model)
getEventMath(model)
}
\arguments{
  \item{model}{a model handle from \code{\link{getModel}}.}
}
\value{An integer; the listing goes to the console. A model without elements
of the kind is an error.}
\examples{
model <- getModel(system.file("extdata", "example.xml", package = "velkor"))
getReactionMath(model)
}
