\name{vemra_calculate}
\alias{vemra_calculate}
\title{A cohort's data.frame with \%B, \%S, IR and a status appended}
\description{
Appends the columns \code{"\%B"}, \code{"\%S"}, \code{"IR"} and \code{"status"}
to a data.frame, as \command{vemra batch} appends them to a CSV file: one
decimal, \code{NA} where a row has no result, the same status texts.
}
\usage{
vemra_calculate(data, glucose = "Glucose", hormone = "Insulin",
                kind = c("insulin", "specific-insulin", "c-peptide"),
                glucose_unit = NULL, hormone_unit = NULL, factors = NULL,
                check_ranges = TRUE, threads = NULL, dec = ".",
                overwrite = FALSE, factor, lang = NULL)
}
\arguments{
  \item{data}{a data.frame with one row per person.}
  \item{glucose, hormone}{the names of the glucose and hormone columns: each
    one text, and two different columns. A column holds numbers or texts
    (read with \code{dec}); a column of dates or times is refused.}
  \item{kind, factors, factor, check_ranges, threads, dec}{as for \code{\link{vemra_forward}}.}
  \item{overwrite}{\code{FALSE} (the default) refuses \code{data} that has a
    column \code{"\%B"}, \code{"\%S"}, \code{"IR"} or \code{"status"}
    already; \code{TRUE} replaces those columns. \code{TRUE} or \code{FALSE}
    only.}
  \item{lang}{the language of the status texts and of the messages of a
    wrong argument: a tag such as \code{"de"}, \code{"fr"}, \code{"es"},
    \code{"zh_CN"}, \code{"ar"} or \code{"en"} (regional tags such as
    \code{"de-AT"} too); \code{NULL} (the default) is English, whatever the
    session's locale. Numbers keep the point, and \code{"ok"} stays.}
  \item{glucose_unit, hormone_unit}{as for \code{\link{vemra_forward}}; \code{NULL}
    takes the unit written in the column's name (\code{"Glucose (mg/dl)"}),
    else the first unit. A unit given here must agree with the column's name.}
}
\value{\code{data} with the four columns appended (with \code{overwrite =
TRUE}, those it had already are replaced in their places). Its attribute
\code{vemra} records the run: \code{version}, \code{kind}, \code{units}
(the units the glucose and hormone columns were read in), \code{factors} (the
three hormones' factors in force) and \code{conversions} (each conversion
applied, as \command{vemra batch} names it: \code{"insulin: µU/ml × 6.945 →
pmol/l"}).}
\examples{
cohort <- data.frame(id = 1:3, Glucose = c(5.0, 8.6, 2.0), Insulin = c(60, 95, 60))
vemra_calculate(cohort)
}
