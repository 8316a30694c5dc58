\name{vemra_reverse}
\alias{vemra_reverse}
\title{Steady-state concentrations for given beta-cell function and insulin sensitivity}
\description{
The model's steady-state fasting glucose, insulin, specific insulin and
C-peptide for \%B and \%S, for whole columns at once, rounded as
\command{vemra batch --reverse} shows them.
}
\usage{
vemra_reverse(percentB, percentS, threads = NULL, dec = ".", lang = NULL)
}
\arguments{
  \item{percentB, percentS}{\%B and \%S in percent; vectors of the same length
    (or length 1), numbers or texts. \code{NA} is a missing value; dates and
    times are refused.}
  \item{threads}{how many threads to use; \code{NULL} is every core.}
  \item{dec}{the decimal separator of texts: \code{"."} (the default) or
    \code{","}.}
  \item{lang}{the language of the status texts and of the messages of a
    wrong argument: a tag such as \code{"de"}, \code{"fr"}, \code{"es"},
    \code{"zh_CN"}, \code{"ar"} or \code{"en"} (regional tags such as
    \code{"de-AT"} too); \code{NULL} (the default) is English, whatever the
    session's locale. Numbers keep the point, and \code{"ok"} stays.}
}
\value{
A data.frame with the columns \code{glucose} (mmol/l), \code{insulin} and
\code{specificInsulin} (pmol/l, one decimal), \code{cPeptide} (nmol/l, two
decimals), \code{code} and \code{status}, as for \code{\link{vemra_forward}}.
}
\examples{
vemra_reverse(100, 100)
}
