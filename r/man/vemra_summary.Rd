\name{vemra_summary}
\alias{vemra_summary}
\title{A summary of a cohort's results for a paper}
\description{
The results of \code{\link{vemra_calculate}} summed up as \command{vemra batch
--summary} sums them up, by the same native code, so that both agree to the
digit: for \%B, \%S and IR over the rows whose status is \code{"ok"} (each
value as shown, with one decimal), n, median, quartiles, minimum and maximum;
then the count of every other status, most first. The quartiles are linear
interpolation between order statistics, the default of R's
\code{quantile} (type 7) and of numpy.
}
\usage{
vemra_summary(data, group = NULL, lang = NULL)
}
\arguments{
  \item{data}{a data.frame with the columns \code{"\%B"}, \code{"\%S"},
    \code{"IR"} and \code{"status"}, as \code{\link{vemra_calculate}} returns
    it.}
  \item{group}{\code{NULL}, or the name of a column: one block per value of
    that column, in the order first seen (\code{NA} is the group \code{""}).}
  \item{lang}{the language of the messages of a wrong argument, a tag as for
    \code{vemra_calculate}; \code{NULL} is English. The statuses are the
    data's own.}
}
\value{
A data.frame with the columns \code{what} (\code{"\%B"}, \code{"\%S"},
\code{"IR"} or a status text), \code{measure} (\code{TRUE} for the three
measures), \code{n}, \code{median}, \code{Q1}, \code{Q3}, \code{min} and
\code{max} (\code{NA} for a status, or a measure without values), preceded
by the group column when there is one.
}
\examples{
cohort <- data.frame(sex = c("F", "M", "F"), Glucose = c(5.0, 8.6, 5.5), Insulin = c(60, 95, "<20"))
vemra_summary(vemra_calculate(cohort), group = "sex")
}
