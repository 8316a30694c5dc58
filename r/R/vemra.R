# The package's own text of a key in the language of `lang` (NULL for
# English), with its values.
say <- function(lang, key, ...) {
    values <- c(...)
    .Call(vemra_text_call, key, lang, if (is.null(values)) character() else vapply(values, as.character, ""))
}

# Dates, times and durations hold their days or seconds as plain numbers,
# which would be read as measurements.
time_classes <- c("Date", "POSIXt", "difftime")

# Columns as the native core takes them: numbers stay numbers, factors become
# their labels (read as vemra batch reads a CSV field). `what` names the
# column in a refusal.
as_column <- function(x, what, lang = NULL) {
    if (inherits(x, time_classes))
        stop(say(lang, "r_times", what = what, class = class(x)[1]), call. = FALSE)
    if (is.factor(x)) as.character(x) else x
}

as_frame <- function(columns) {
    as.data.frame(columns, stringsAsFactors = FALSE, optional = TRUE)
}

# Two columns are paired by position, as R's arithmetic pairs vectors. Two
# named ones whose names differ would pair values that the caller did not
# mean to pair: they are refused.
check_pairing <- function(first, second, names, lang = NULL) {
    if (length(first) == length(second) && !is.null(names(first)) && !is.null(names(second)) &&
        !identical(names(first), names(second)))
        stop(say(lang, "r_names_differ", names = paste(names, collapse = " and "),
                 example = sprintf("%s[names(%s)]", names[2], names[1])), call. = FALSE)
}

# `factor` is the earlier name of `factors` (the name the Python package uses),
# still taken in this release with a warning.
renamed_factor <- function(factors, factor, lang = NULL) {
    .Deprecated(msg = say(lang, "r_factor_renamed"))
    if (!is.null(factors)) stop(say(lang, "r_factor_twice"), call. = FALSE)
    factor
}

vemra_forward <- function(glucose, hormone, kind = c("insulin", "specific-insulin", "c-peptide"),
                          glucose_unit = NULL, hormone_unit = NULL, factors = NULL, check_ranges = TRUE,
                          rounded = TRUE, threads = NULL, dec = ".", factor, lang = NULL) {
    if (!missing(factor)) factors <- renamed_factor(factors, factor, lang)
    kind <- kind[1]
    check_pairing(glucose, hormone, c("glucose", "hormone"), lang)
    as_frame(.Call(vemra_forward_call, as_column(glucose, "glucose", lang), as_column(hormone, "hormone", lang), kind,
                   glucose_unit, hormone_unit, factors, check_ranges, rounded, threads, dec, lang))
}

vemra_reverse <- function(percentB, percentS, threads = NULL, dec = ".", lang = NULL) {
    check_pairing(percentB, percentS, c("percentB", "percentS"), lang)
    as_frame(.Call(vemra_reverse_call, as_column(percentB, "percentB", lang), as_column(percentS, "percentS", lang),
                   threads,
                   dec, lang))
}

# The unit of a column: the argument's, else the one its name gives (one the
# rules know), else the first; the argument and the name must not disagree.
# `kind` NULL is glucose.
column_unit <- function(kind, column, unit, argument, lang) {
    .Call(vemra_column_unit_call, kind, column, unit, argument, lang)
}

# What a caller gave in the place of something else, for a message: its
# class, its length and the start of its value.
described <- function(x) {
    shown <- paste(deparse(x, width.cutoff = 60L, nlines = 1L), collapse = "")
    if (nchar(shown) > 60L) shown <- paste0(substr(shown, 1L, 57L), "...")
    plain <- is.atomic(x) && !is.object(x) && is.null(dim(x))
    what <- if (plain) paste(mode(x), "vector") else paste(class(x), collapse = "/")
    sprintf("a %s of length %d: %s", what, length(x), shown)
}

# The name of a column of `data`: one text, and one that `data` has.
check_column_name <- function(data, name, what, lang = NULL) {
    if (!is.character(name) || length(name) != 1L || is.na(name))
        stop(say(lang, "r_column_name", what = what, value = described(name)), call. = FALSE)
    if (!name %in% names(data)) stop(say(lang, "r_no_column", name = sprintf("'%s'", name)), call. = FALSE)
}

result_columns <- c("%B", "%S", "IR", "status")

vemra_calculate <- function(data, glucose = "Glucose", hormone = "Insulin",
                            kind = c("insulin", "specific-insulin", "c-peptide"), glucose_unit = NULL,
                            hormone_unit = NULL, factors = NULL, check_ranges = TRUE, threads = NULL, dec = ".",
                            overwrite = FALSE, factor, lang = NULL) {
    if (!missing(factor)) factors <- renamed_factor(factors, factor, lang)
    if (!is.data.frame(data)) stop(say(lang, "r_data_type", value = described(data)))
    check_column_name(data, glucose, "glucose", lang)
    check_column_name(data, hormone, "hormone", lang)
    if (glucose == hormone) stop(say(lang, "same_column", name = sprintf("'%s'", glucose)), call. = FALSE)
    if (!isTRUE(overwrite) && !isFALSE(overwrite))
        stop(say(lang, "r_flag", name = "overwrite", value = described(overwrite)), call. = FALSE)
    present <- intersect(result_columns, names(data))
    if (length(present) > 0 && !overwrite)
        stop(say(lang, if (length(present) > 1) "r_has_result_columns" else "r_has_result_column",
                 columns = paste0("'", present, "'", collapse = ", ")), call. = FALSE)
    kind <- kind[1]
    units <- list(column_unit(NULL, glucose, glucose_unit, "glucose_unit", lang),
                  column_unit(kind, hormone, hormone_unit, "hormone_unit", lang))
    result <- vemra_forward(as_column(data[[glucose]], say(lang, "glucose_column", name = sprintf("'%s'", glucose)),
                                      lang),
                            as_column(data[[hormone]], say(lang, "hormone_column", name = sprintf("'%s'", hormone)),
                                      lang), kind,
                            glucose_unit = units[[1]], hormone_unit = units[[2]], factors = factors,
                            check_ranges = check_ranges, threads = threads, dec = dec, lang = lang)
    data[["%B"]] <- result$percentB
    data[["%S"]] <- result$percentS
    data[["IR"]] <- result$IR
    data[["status"]] <- result$status
    # What the result records of its run: version, hormone, units, factors in force, conversions applied.
    attr(data, "vemra") <- c(list(version = unname(getNamespaceVersion("vemra"))),
                             .Call(vemra_record_call, kind, units[[1]], units[[2]], factors))
    data
}

vemra_result_codes <- function() {
    as_frame(.Call(vemra_result_codes_call))
}

vemra_summary <- function(data, group = NULL, lang = NULL) {
    if (!is.data.frame(data)) stop(say(lang, "r_summary_type", value = described(data)))
    for (name in result_columns) check_column_name(data, name, say(lang, "r_results"), lang)
    groups <- NULL
    if (!is.null(group)) {
        check_column_name(data, group, "group", lang)
        groups <- as.character(data[[group]])
    }
    numeric_column <- function(name) {
        x <- data[[name]]
        if (!is.numeric(x)) stop(say(lang, "r_numeric_column", name = sprintf("'%s'", name)), call. = FALSE)
        as.double(x)
    }
    table <- as_frame(.Call(vemra_summary_call, groups, as.character(data[["status"]]), numeric_column("%B"),
                            numeric_column("%S"), numeric_column("IR")))
    if (is.null(group)) table[["group"]] <- NULL else names(table)[1] <- group
    table
}
