\name{vemra_forward}
\alias{vemra_forward}
\title{Beta-cell function, insulin sensitivity and insulin resistance from fasting values}
\description{
Estimates \%B and \%S (percent of the healthy reference, 100) and IR = 100 / \%S
from fasting plasma glucose and one fasting hormone with the steady-state
model, for whole columns at once and on every core. Each row is read,
checked and calculated as \command{vemra batch} does it: the calculator's
units, conversion factors, accepted ranges and rounding, and the batch's
status texts.
}
\usage{
vemra_forward(glucose, hormone, kind = c("insulin", "specific-insulin", "c-peptide"),
              glucose_unit = NULL, hormone_unit = NULL, factors = NULL,
              check_ranges = TRUE, rounded = TRUE, threads = NULL, dec = ".", factor, lang = NULL)
}
\arguments{
  \item{glucose}{fasting plasma glucose: a numeric vector, or a character
    vector read as CSV fields are read (with \code{dec} as the decimal
    separator). \code{NA} is a missing value. Other types (lists, complex,
    raw) are refused, and so are dates and times (\code{Date},
    \code{POSIXct}, \code{difftime}), whose numbers are days or seconds.}
  \item{hormone}{the fasting hormone, of the same length (or length 1).
    Rows are paired by position; two named vectors whose names differ are
    refused.}
  \item{kind}{the hormone measured: \code{"insulin"}, \code{"specific-insulin"}
    or \code{"c-peptide"}.}
  \item{glucose_unit}{\code{"mmol/l"} or \code{"mg/dl"}; \code{NULL} is mmol/l.}
  \item{hormone_unit}{\code{"pmol/l"} or \code{"µU/ml"} for insulin and specific
    insulin, \code{"nmol/l"}, \code{"ng/ml"} or \code{"pmol/l"} (1000 pmol/l = 1
    nmol/l, converted exactly) for C-peptide; \code{NULL} is the first unit.}
  \item{factors}{the conversion factor of the hormone's second unit (first unit
    per second unit), within its hormone's span: the default divided by 3
    to the default times 3 (insulin 2.315 to 20.835, specific insulin 2.28
    to 20.55, C-peptide 0.111 to 0.999); a factor outside, such as the
    reciprocal, is a slip and stops the call. \code{NULL} is the
    calculator's default. Values in the first unit or in C-peptide's pmol/l
    use no factor. The same name as in the Python package.}
  \item{factor}{the earlier name of \code{factors}: still taken in this
    release, with a deprecation warning, and removed in the next.}
  \item{check_ranges}{\code{FALSE} hands every value to the model without the
    calculator's accepted ranges. \code{TRUE} or \code{FALSE} only.}
  \item{rounded}{\code{TRUE}: IR to one decimal, as the calculator shows it;
    \code{FALSE}: 100 / \%S unrounded. \%B and \%S come from the model with one
    decimal. \code{TRUE} or \code{FALSE} only.}
  \item{threads}{how many threads to use; \code{NULL} is every core. The
    results do not depend on it.}
  \item{dec}{the decimal separator of character vectors: \code{"."} (the
    default) or \code{","} (\code{"5,0"}), as \code{read.csv2} names it. A
    text with the other separator is not a number. Numbers, the results and
    the status texts are the same either way.}
  \item{lang}{the language of the status texts and of the messages of a
    wrong argument: a tag such as \code{"de"}, \code{"fr"}, \code{"es"},
    \code{"zh_CN"}, \code{"ar"} or \code{"en"} (regional tags such as
    \code{"de-AT"} too); \code{NULL} (the default) is English, whatever the
    session's locale. Numbers keep the point, and \code{"ok"} stays.}
}
\value{
A data.frame with one row per input row and the columns \code{percentB},
\code{percentS}, \code{IR} (\code{NA} where the row has no result),
\code{code} (0 for a result; the model's code, or -101 for a missing value,
-102 for a value out of range, -6 for a value that is not a number) and
\code{status} (\code{"ok"}, or why the row has no result, for example
\code{"glucose missing"} or \code{"insulin out of range 20-400 pmol/l"}).
A bad row never stops the call; a bad argument does, with an error. An
interrupt (Ctrl-C) stops a long call within a fraction of a second.
}
\examples{
vemra_forward(5.0, 60)
vemra_forward(c(5.0, 8.6, NA), c(60, 95, 60))
vemra_forward(90, 8.6, glucose_unit = "mg/dl", hormone_unit = "\u00b5U/ml")
}
