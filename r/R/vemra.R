# Columns as the native core takes them: numbers stay numbers, factors become
# their labels (read as vemra batch reads a CSV field).
as_column <- function(x) {
    if (is.factor(x)) as.character(x) else x
}

as_frame <- function(columns) {
    as.data.frame(columns, stringsAsFactors = FALSE, optional = TRUE)
}

# Two columns are paired by position, as R's arithmetic pairs vectors. Two
# named ones whose names differ would pair values that the caller did not
# mean to pair: they are refused.
check_pairing <- function(first, second, names) {
    if (length(first) == length(second) && !is.null(names(first)) && !is.null(names(second)) &&
        !identical(names(first), names(second)))
        stop(sprintf("%s have different names; put them in one order first, for example %s[names(%s)]",
                     paste(names, collapse = " and "), names[2], names[1]), call. = FALSE)
}

# `factor` is the earlier name of `factors` (the name the Python package uses),
# still taken in this release with a warning.
renamed_factor <- function(factors, factor) {
    .Deprecated(msg = "the argument 'factor' is now called 'factors'; 'factor' will be removed in the next release")
    if (!is.null(factors)) stop("give 'factors' only, not 'factor' as well", call. = FALSE)
    factor
}

vemra_forward <- function(glucose, hormone, kind = c("insulin", "specific-insulin", "c-peptide"),
                          glucose_unit = NULL, hormone_unit = NULL, factors = NULL, check_ranges = TRUE,
                          rounded = TRUE, threads = NULL, factor) {
    if (!missing(factor)) factors <- renamed_factor(factors, factor)
    kind <- kind[1]
    check_pairing(glucose, hormone, c("glucose", "hormone"))
    as_frame(.Call(vemra_forward_call, as_column(glucose), as_column(hormone), kind, glucose_unit, hormone_unit,
                   factors, check_ranges, rounded, threads))
}

vemra_reverse <- function(percentB, percentS, threads = NULL) {
    check_pairing(percentB, percentS, c("percentB", "percentS"))
    as_frame(.Call(vemra_reverse_call, as_column(percentB), as_column(percentS), threads))
}

# The unit of a column: the argument's, else the one its name gives, else the
# first; the argument and the name must not disagree. `kind` NULL is glucose.
column_unit <- function(kind, column, unit) {
    in_header <- .Call(vemra_unit_in_header_call, kind, column)
    if (is.null(unit)) return(if (is.na(in_header)) 0L else in_header)
    given <- .Call(vemra_unit_index_call, kind, unit)
    if (!is.na(in_header) && given != in_header)
        stop(sprintf("the column '%s' names another unit than '%s'", column, unit))
    given
}

vemra_calculate <- function(data, glucose = "Glucose", hormone = "Insulin",
                            kind = c("insulin", "specific-insulin", "c-peptide"), glucose_unit = NULL,
                            hormone_unit = NULL, factors = NULL, check_ranges = TRUE, threads = NULL, factor) {
    if (!missing(factor)) factors <- renamed_factor(factors, factor)
    if (!is.data.frame(data)) stop("vemra_calculate takes a data.frame")
    for (column in c(glucose, hormone))
        if (!column %in% names(data)) stop(sprintf("no column '%s' in the data", column))
    kind <- kind[1]
    result <- vemra_forward(data[[glucose]], data[[hormone]], kind,
                            glucose_unit = column_unit(NULL, glucose, glucose_unit),
                            hormone_unit = column_unit(kind, hormone, hormone_unit), factors = factors,
                            check_ranges = check_ranges, threads = threads)
    data[["%B"]] <- result$percentB
    data[["%S"]] <- result$percentS
    data[["IR"]] <- result$IR
    data[["status"]] <- result$status
    data
}
