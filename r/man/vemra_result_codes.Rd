\name{vemra_result_codes}
\alias{vemra_result_codes}
\title{The model's result codes and what they mean}
\description{
Every code that the model answers with, and its text, as the status
\code{"no solution (code N)"} of \code{\link{vemra_forward}},
\code{\link{vemra_reverse}} and \code{\link{vemra_calculate}} names it. A code
21 below one of these (-23, -25, ...) is that code after a steady state
stopped at its iteration limit.
}
\usage{
vemra_result_codes()
}
\value{
A data.frame with the columns \code{code} (integer; 0 is a result) and
\code{text}.
}
\examples{
vemra_result_codes()
}
