# The installed package against the vemra command line: the same digits,
# codes and status texts, on one core and on all.
cli <- Sys.getenv("VEMRA_CLI")
skip_without_cli <- function() skip_if(cli == "", "VEMRA_CLI names no vemra command line")

cli_forward <- function(glucose, hormone, kind) {
    out <- system2(cli, c("--json", "forward", format(glucose, digits = 15), format(hormone, digits = 15),
                          "--hormone", kind), stdout = TRUE)
    # {"code":0,"percentB":102.8,"percentS":89.2}
    fields <- regmatches(out, gregexpr("-?[0-9.]+|null", out))[[1]]
    as.numeric(ifelse(fields == "null", NA, fields))
}

test_that("the package's version is the project's", {
    project <- Sys.getenv("VEMRA_PROJECT_VERSION")
    skip_if(project == "", "VEMRA_PROJECT_VERSION names no project version")
    expect_identical(as.character(packageVersion("vemra")), project)
})

test_that("the reference case", {
    r <- vemra_forward(5.0, 60)
    expect_identical(r$percentB, 102.8)
    expect_identical(r$percentS, 89.2)
    expect_identical(r$IR, 1.1)
    expect_identical(r$code, 0L)
    expect_identical(r$status, "ok")
})

hormone_span <- list(insulin = c(20, 400), "specific-insulin" = c(20, 300), "c-peptide" = c(0.2, 3.5))

for (kind in names(hormone_span)) {
    test_that(paste("digit for digit with vemra forward:", kind), {
        skip_without_cli()
        set.seed(15)
        decimals <- if (kind == "c-peptide") 2 else 1
        glucose <- round(runif(100, 3, 25), 1)
        hormone <- round(runif(100, hormone_span[[kind]][1], hormone_span[[kind]][2]), decimals)
        r <- vemra_forward(glucose, hormone, kind)
        answers <- parallel::mclapply(seq_along(glucose), function(k) cli_forward(glucose[k], hormone[k], kind),
                                      mc.cores = parallel::detectCores())
        for (k in seq_along(glucose)) {
            expected <- answers[[k]]
            expect_identical(r$code[k], as.integer(expected[1]))
            if (expected[1] == 0) {
                expect_identical(c(r$percentB[k], r$percentS[k]), expected[2:3])
            } else {
                expect_true(is.na(r$percentB[k]))
                expect_identical(r$status[k], sprintf("no solution (code %d)", as.integer(expected[1])))
            }
        }
    })
}

row_problems <- list(
    list(name = "glucose NA", glucose = NA, hormone = 60, kind = "insulin", code = -101L,
         status = "glucose missing"),
    list(name = "hormone NA", glucose = 5, hormone = NA, kind = "c-peptide", code = -101L,
         status = "C-peptide missing"),
    list(name = "glucose infinite", glucose = Inf, hormone = 60, kind = "insulin", code = -6L,
         status = "glucose not a number"),
    list(name = "hormone text", glucose = "5.0", hormone = "abc", kind = "insulin", code = -6L,
         status = "insulin not a number"),
    list(name = "glucose low", glucose = 2.9, hormone = 60, kind = "insulin", code = -102L,
         status = "glucose out of range 3-25 mmol/l"),
    list(name = "specific insulin high", glucose = 5, hormone = 300.1, kind = "specific-insulin", code = -102L,
         status = "specific insulin out of range 20-300 pmol/l")
)
good_hormone <- list(insulin = 60, "specific-insulin" = 60, "c-peptide" = 0.6)

for (case in row_problems) {
    test_that(paste("a bad row among good ones:", case$name), {
        g <- c(5, case$glucose, 5)
        h <- c(good_hormone[[case$kind]], case$hormone, good_hormone[[case$kind]])
        r <- vemra_forward(g, h, case$kind)
        expect_identical(r$code, c(0L, case$code, 0L))
        expect_identical(r$status, c("ok", case$status, "ok"))
        expect_true(is.na(r$percentB[2]) && is.na(r$percentS[2]) && is.na(r$IR[2]))
        expect_identical(r$percentB[1], r$percentB[3])
    })
}

unit_cases <- list(
    list(name = "glucose in mg/dl", given = list(90, 60, glucose_unit = "mg/dl"), same = list(90 * 0.0555, 60)),
    list(name = "insulin in \u00b5U/ml", given = list(5, 10, hormone_unit = "\u00b5U/ml"), same = list(5, 10 * 6.945)),
    list(name = "insulin factor", given = list(5, 10, hormone_unit = "\u00b5U/ml", factors = 6), same = list(5, 60)),
    list(name = "C-peptide in ng/ml", given = list(5, 2, "c-peptide", hormone_unit = "ng/ml"),
         same = list(5, 2 * 0.333, "c-peptide")),
    # In pmol/l, the digits of the value in nmol/l; read as nmol/l, 330 would be out of range. No factor applies.
    list(name = "C-peptide in pmol/l", given = list(5, 330, "c-peptide", hormone_unit = "pmol/l", factors = 0.5),
         same = list(5, 0.33, "c-peptide")),
    list(name = "C-peptide in pmol/l as text", given = list(5, "1234.5", "c-peptide", hormone_unit = "pmol/L"),
         same = list(5, 1.2345, "c-peptide")),
    list(name = "C-peptide in pmol/l by its number", given = list(5, 330, "c-peptide", hormone_unit = 2),
         same = list(5, 0.33, "c-peptide"))
)

for (case in unit_cases) {
    test_that(paste("units and factors:", case$name), {
        expect_identical(do.call(vemra_forward, case$given), do.call(vemra_forward, case$same))
    })
}

test_that("a range in the second unit is written in that unit", {
    r <- vemra_forward(5, 57.6, hormone_unit = "\u00b5U/ml")
    expect_identical(r$status, "insulin out of range 2.88-57.5 \u00b5U/ml")
})

# `named`: what the message says.
bad_arguments <- list(
    list(name = "unknown kind", args = list(kind = "glucagon"), named = "kind"),
    list(name = "unknown glucose unit", args = list(glucose_unit = "mg"), named = "glucose unit"),
    list(name = "unit of another hormone", args = list(kind = "c-peptide", hormone_unit = "uU/ml"),
         named = "C-peptide unit 'uU/ml'; use \"nmol/l\", \"ng/ml\" or \"pmol/l\""),
    list(name = "unit number past the hormone's", args = list(hormone_unit = 2),
         named = "a unit of insulin is numbered 0 to 1"),
    list(name = "zero factor", args = list(factors = 0), named = "factors"),
    list(name = "smallest factor", args = list(factors = 5e-324), named = "factors"),
    list(name = "huge factor", args = list(factors = 1e308), named = "factors"),
    list(name = "factor a text", args = list(factors = "6.945"), named = "factors"),
    list(name = "insulin factor just below its span", args = list(factors = 2.3149), named = "from 2.315 to 20.835"),
    list(name = "reciprocal insulin factor", args = list(factors = 1 / 6.945),
         named = "factors: The conversion factor for insulin"),
    list(name = "reciprocal C-peptide factor", args = list(kind = "c-peptide", factors = 3.003),
         named = "from 0.111 to 0.999 (nmol/l per ng/ml); the usual value is 0.333"),
    list(name = "specific insulin factor just above its span", args = list(kind = "specific-insulin", factors = 20.551),
         named = "to 20.55 (pmol/l per \u00b5U/ml); the usual value is 6.85"),
    list(name = "no threads", args = list(threads = 0), named = "threads"),
    list(name = "lengths differ", args = list(glucose = c(5, 6, 7), hormone = c(60, 70)), named = "length"),
    list(name = "check_ranges a text", args = list(glucose = 2, check_ranges = "TRUE"), named = "check_ranges"),
    list(name = "check_ranges NA", args = list(glucose = 2, check_ranges = NA), named = "check_ranges"),
    list(name = "check_ranges twice", args = list(glucose = 2, check_ranges = c(TRUE, TRUE)),
         named = "check_ranges"),
    list(name = "rounded a text", args = list(rounded = "FALSE"), named = "rounded"),
    list(name = "rounded NA", args = list(rounded = NA), named = "rounded"),
    list(name = "glucose a list", args = list(glucose = list(5, 6), hormone = c(60, 70)),
         named = "glucose is a column of type list"),
    list(name = "hormone complex", args = list(hormone = 60+0i), named = "hormone is a column of type complex"),
    list(name = "hormone raw", args = list(hormone = as.raw(60)), named = "hormone is a column of type raw"),
    list(name = "named vectors in two orders", args = list(glucose = c(a = 5, b = 8.6), hormone = c(b = 95, a = 60)),
         named = "different names"),
    list(name = "glucose of dates", args = list(glucose = as.Date("2024-03-01") + 0:1, hormone = c(60, 70)),
         named = "glucose holds dates or times (class Date)"),
    list(name = "hormone of times", args = list(hormone = as.POSIXct("2024-03-01 08:00", tz = "UTC")),
         named = "hormone holds dates or times (class POSIXct)"),
    list(name = "hormone of durations", args = list(hormone = as.difftime(60, units = "mins")),
         named = "hormone holds dates or times (class difftime)"),
    list(name = "unknown decimal separator", args = list(dec = ";"), named = "dec must be \".\" or \",\", not ';'"),
    list(name = "decimal separator a number", args = list(dec = 0), named = "dec must be one text")
)

for (case in bad_arguments) {
    test_that(paste("a bad argument stops:", case$name), {
        call <- modifyList(list(glucose = 5, hormone = 60), case$args)
        expect_error(do.call(vemra_forward, call), case$named, fixed = TRUE)
    })
}

decimal_cases <- list(
    list(name = "commas", texts = c("5,0", " 8,6 ", "-3,0", ""), dec = ",",
         status = c("ok", "ok", "glucose out of range 3-25 mmol/l", "glucose missing")),
    list(name = "a point where commas are", texts = c("5,0", "5.0"), dec = ",",
         status = c("ok", "glucose not a number")),
    list(name = "a comma where points are", texts = c("5.0", "5,0"), dec = ".",
         status = c("ok", "glucose not a number"))
)

for (case in decimal_cases) {
    test_that(paste("texts with a decimal separator:", case$name), {
        r <- vemra_forward(case$texts, 60, dec = case$dec)
        expect_identical(r$status, case$status)
        ok <- r$status == "ok"
        expect_identical(r$percentB[ok], vemra_forward(as.numeric(sub(",", ".", case$texts[ok])), 60)$percentB)
    })
}

test_that("a decimal separator leaves numbers alone, in forward and reverse", {
    expect_identical(vemra_forward(5, c("60", "95,5"), dec = ","), vemra_forward(5, c(60, 95.5)))
    expect_identical(vemra_reverse("100,0", 100, dec = ","), vemra_reverse(100, 100))
    expect_error(vemra_reverse(as.Date("2024-03-01"), 100), "percentB holds dates or times (class Date)",
                 fixed = TRUE)
})

test_that("named vectors in one order are paired, and so are reverse's", {
    expect_identical(vemra_forward(c(a = 5, b = 8.6), c(a = 60, b = 95)), vemra_forward(c(5, 8.6), c(60, 95)))
    expect_error(vemra_reverse(c(x = 100, y = 50), c(y = 200, x = 100)), "different names")
})

# kind, second unit, the span's ends and a laboratory's factor inside, and a
# value in the second unit.
span_ends <- list(
    list(kind = "insulin", unit = "\u00b5U/ml", factors = c(2.315, 20.835, 6.0), value = 10),
    list(kind = "specific-insulin", unit = "\u00b5U/ml", factors = c(2.28, 20.55, 6.85), value = 10),
    list(kind = "c-peptide", unit = "ng/ml", factors = c(0.111, 0.999, 0.333), value = 3)
)

for (case in span_ends) {
    test_that(paste("factors at the ends of their span are taken:", case$kind), {
        for (factor in case$factors)
            expect_identical(vemra_forward(5, case$value, case$kind, hormone_unit = case$unit, factors = factor),
                             vemra_forward(5, case$value * factor, case$kind))
    })
}

test_that("the earlier name factor still works, with a deprecation warning", {
    expected <- vemra_forward(5, 10, hormone_unit = "\u00b5U/ml", factors = 6)
    expect_warning(r <- vemra_forward(5, 10, hormone_unit = "\u00b5U/ml", factor = 6), class = "deprecatedWarning")
    expect_identical(r, expected)
    cohort <- data.frame(Glucose = 5, Insulin = 10)
    expect_warning(r <- vemra_calculate(cohort, hormone_unit = "\u00b5U/ml", factor = 6), "now called 'factors'")
    expect_identical(r, vemra_calculate(cohort, hormone_unit = "\u00b5U/ml", factors = 6))
    expect_error(suppressWarnings(vemra_forward(5, 10, factors = 6, factor = 6)), "not 'factor' as well")
})

test_that("a call that R stops leaves no memory behind", {
    skip_if_not(file.exists("/proc/self/status"), "no /proc/self/status")
    resident_kb <- function() {
        gc()
        line <- grep("^VmRSS:", readLines("/proc/self/status"), value = TRUE)
        as.numeric(gsub("[^0-9]", "", line))
    }
    n <- 2e6
    glucose <- rep(5, n)
    hormone <- rep("60", n)
    hormone[n] <- "caf\xe9"
    Encoding(hormone) <- "bytes"  # R refuses to read this one as UTF-8
    expect_error(vemra_forward(glucose, hormone), "bytes")
    before <- resident_kb()
    for (k in 1:10) expect_error(vemra_forward(glucose, hormone), "bytes")
    # Each call holds copies of both columns, 32 MB; none may stay behind.
    expect_lt(resident_kb() - before, 100 * 1024)
})

interrupt_cases <- list(list(name = "forward on two threads", call = "vemra_forward(a, b, threads = 2)"),
                        list(name = "forward on one thread", call = "vemra_forward(a, b, threads = 1)"),
                        list(name = "reverse", call = "vemra_reverse(a * 8, b, threads = 1)"))

for (case in interrupt_cases) {
    test_that(paste("an interrupt stops a long call:", case$name), {
        skip_on_os("windows")
        work <- tempfile("vemra-interrupt")
        dir.create(work)
        pid_file <- file.path(work, "pid")
        result_file <- file.path(work, "result")
        script <- file.path(work, "call.R")
        # Two million rows, every one different: far longer than the test waits.
        writeLines(c(sprintf("library(vemra, lib.loc = '%s')", dirname(find.package("vemra"))),
                     "a <- seq(3, 25, length.out = 2e6)",
                     "b <- seq(20, 400, length.out = 2e6)",
                     sprintf("writeLines(as.character(Sys.getpid()), '%s')", pid_file),
                     sprintf("result <- tryCatch({ %s; 'finished' }, interrupt = function(e) 'interrupted')", case$call),
                     sprintf("writeLines(result, '%s')", result_file)), script)
        system2(file.path(R.home("bin"), "Rscript"), script, wait = FALSE, stdout = FALSE, stderr = FALSE)
        # Whether `file` holds its line within `seconds`.
        wait_for <- function(file, seconds) {
            deadline <- Sys.time() + seconds
            while (Sys.time() < deadline) {
                if (file.exists(file) && length(readLines(file)) == 1) return(TRUE)
                Sys.sleep(0.1)
            }
            FALSE
        }
        expect_true(wait_for(pid_file, 60))
        pid <- as.integer(readLines(pid_file))
        on.exit({
            tools::pskill(pid, tools::SIGKILL)
            unlink(work, recursive = TRUE)
        })
        Sys.sleep(1)  # well inside the call
        tools::pskill(pid, tools::SIGINT)
        expect_identical(if (wait_for(result_file, 20)) readLines(result_file) else "still running", "interrupted")
    })
}

test_that("unrounded IR on request", {
    r <- vemra_forward(5, 60, rounded = FALSE)
    expect_identical(r$IR, 100 / r$percentS)
})

test_that("reverse matches vemra reverse", {
    skip_without_cli()
    r <- vemra_reverse(c(100, 50), c(100, 200))
    for (k in 1:2) {
        out <- system2(cli, c("--json", "reverse", c(100, 50)[k], c(100, 200)[k]), stdout = TRUE)
        values <- as.numeric(regmatches(out, gregexpr("-?[0-9.]+", out))[[1]])
        expect_identical(r$code[k], as.integer(values[1]))
        expect_identical(c(r$glucose[k], r$insulin[k], r$specificInsulin[k], r$cPeptide[k]), values[2:5])
    }
    expect_identical(vemra_reverse(NA, 100)$status, "%B missing")
})

cohort <- "id,Glucose,Insulin,note
1,5.0,60,reference
2,,60,no glucose
3,5.5,abc,text
4,2.9,60,low
5,24.9,399,high
6,8.6,95,
7,5.0,,no insulin
8,4.2,21.5,
9,-3,60,negative
10,12.25,180.05,
11,5.0,< 20,below the measuring range
12,HI,60,above the measuring range
13,6.1,nd,not detected
"

batch_cases <- list(list(name = "defaults", extra = character(), args = list()),
                    list(name = "insulin in \u00b5U/ml", extra = c("--hormone-unit", "\u00b5U/ml"),
                         args = list(hormone_unit = "\u00b5U/ml")),
                    list(name = "any range", extra = "--any-range", args = list(check_ranges = FALSE)),
                    list(name = "decimal commas", extra = c("--delimiter", ";", "--decimal", "comma"),
                         args = list(dec = ",")))

for (case in batch_cases) {
    test_that(paste("vemra_calculate adds what vemra batch adds:", case$name), {
        skip_without_cli()
        source <- tempfile(fileext = ".csv")
        target <- tempfile(fileext = ".csv")
        on.exit(unlink(c(source, target)))
        commas <- identical(case$args$dec, ",")
        delimiter <- if (commas) ";" else ","
        writeLines(if (commas) gsub(".", ",", gsub(",", ";", cohort), fixed = TRUE) else cohort, source, sep = "")
        expect_identical(system2(cli, c("batch", source, "-o", target, "--hormone", "insulin", shQuote(case$extra)),
                                 stdout = FALSE, stderr = FALSE), 0L)
        batch <- read.csv(target, colClasses = "character", check.names = FALSE, na.strings = character(),
                          encoding = "UTF-8", sep = delimiter)
        # Read as texts: the decimal commas are left to vemra_calculate.
        data <- read.csv(source, check.names = FALSE, sep = delimiter)
        out <- do.call(vemra_calculate, c(list(data, "Glucose", "Insulin", "insulin"), case$args))
        expect_identical(names(out), c(names(data), "%B", "%S", "IR", "status"))
        expect_identical(out[names(data)], data)
        expect_identical(out$status, batch$status)
        for (column in c("%B", "%S", "IR"))
            expect_identical(out[[column]],
                             ifelse(batch[[column]] == "", NA_real_, as.numeric(sub(",", ".", batch[[column]]))))
    })
}

test_that("censored texts get the status vemra batch gives them", {
    r <- vemra_forward(c("<3", "5.0", "5.0"), c("60", "> 400", "Low"))
    expect_identical(r$status, c("glucose below the measuring range (<3)", "insulin above the measuring range (>400)",
                                 "insulin below the measuring range (Low)"))
    expect_true(all(is.na(r$percentB)))
})

test_that("vemra_summary is the table of vemra batch --summary", {
    skip_without_cli()
    source <- tempfile(fileext = ".csv")
    on.exit(unlink(source))
    writeLines(cohort, source, sep = "")
    errors <- system2(cli, c("batch", source, "-o", "/dev/null", "--group", "note"), stdout = TRUE, stderr = TRUE)
    data <- read.csv(source, check.names = FALSE, na.strings = character(), colClasses = "character")
    table <- vemra_summary(vemra_calculate(data), group = "note")
    expect_identical(names(table), c("note", "what", "measure", "n", "median", "Q1", "Q3", "min", "max"))
    # The measure lines of batch, group by group: "%B  n  median  Q1-Q3  min  max".
    group <- ""
    seen <- 0L
    for (line in errors) {
        if (startsWith(line, "note = ")) group <- sub("(blank)", "", substring(line, 8), fixed = TRUE)
        what <- substr(line, 1, 2)
        if (!what %in% c("%B", "%S", "IR")) next
        fields <- strsplit(trimws(substring(line, 3)), " +")[[1]]
        quartiles <- if (fields[3] == "-") c(NA, NA) else as.numeric(strsplit(fields[3], "-")[[1]])
        expected <- suppressWarnings(as.numeric(c(fields[1:2], quartiles, fields[4:5])))
        row <- table[table$note == group & table$what == what, ]
        expect_equal(nrow(row), 1L)
        expect_identical(c(row$n, round(c(row$median, row$Q1, row$Q3, row$min, row$max), 3)), expected)
        seen <- seen + 1L
    }
    expect_identical(seen, sum(table$measure))
    whole <- vemra_summary(vemra_calculate(data))
    ok <- vemra_calculate(data)
    ok <- ok[ok$status == "ok", ]
    expect_equal(whole$Q1[whole$what == "%B"], unname(quantile(round(ok[["%B"]], 1), 0.25)))
    expect_identical(whole$n[whole$what == "insulin below the measuring range (<20)"], 1)
    expect_false(whole$measure[whole$what == "insulin not a number"])
})

test_that("vemra_calculate reads C-peptide in pmol/l from the column's name", {
    data <- data.frame(Glucose = c(5, 5), "C-peptide (pmol/l)" = c(330, 3501), check.names = FALSE)
    out <- vemra_calculate(data, "Glucose", "C-peptide (pmol/l)", "c-peptide")
    expect_identical(out[["%B"]][1], vemra_forward(5, 0.33, "c-peptide")$percentB)
    expect_identical(out$status[2], "C-peptide out of range 200-3500 pmol/l")
    expect_identical(attr(out, "vemra")$units$hormone, "pmol/l")
    expect_identical(attr(out, "vemra")$conversions, "C-peptide: pmol/l \u00f7 1000 \u2192 nmol/l")
    expect_error(vemra_calculate(data, "Glucose", "C-peptide (pmol/l)", "c-peptide", hormone_unit = "nmol/l"),
                 "is in pmol/l, but hormone_unit says nmol/l", fixed = TRUE)
})

test_that("vemra_calculate records its units and factors", {
    data <- data.frame("Glucose (mg/dl)" = 90, "Insulin (uU/ml)" = 8, check.names = FALSE)
    out <- vemra_calculate(data, "Glucose (mg/dl)", "Insulin (uU/ml)", factors = 6)
    expect_identical(attr(out, "vemra"), list(
        version = as.character(packageVersion("vemra")), kind = "insulin",
        units = list(glucose = "mg/dl", hormone = "\u00b5U/ml"),
        factors = c(insulin = 6, "specific-insulin" = 6.85, "c-peptide" = 0.333),
        conversions = c("glucose: mg/dl \u00d7 0.0555 \u2192 mmol/l", "insulin: \u00b5U/ml \u00d7 6 \u2192 pmol/l")))
    plain <- attr(vemra_calculate(data.frame(Glucose = 5, Insulin = 60)), "vemra")
    expect_identical(plain$conversions, character())
    expect_identical(plain$factors[["insulin"]], 6.945)
})

test_that("vemra_calculate reads the unit in a column's name", {
    data <- data.frame("Glucose (mg/dl)" = 90, Insulin = 60, check.names = FALSE)
    out <- vemra_calculate(data, "Glucose (mg/dl)", "Insulin")
    expect_identical(out[["%B"]], vemra_forward(90, 60, glucose_unit = "mg/dl")$percentB)
    expect_error(vemra_calculate(data, "Glucose (mg/dl)", "Insulin", glucose_unit = "mmol/l"))
    expect_error(vemra_calculate(data, "Glucose", "Insulin"))
})

test_that("vemra_calculate refuses a unit in a column's name that no rule knows, unless told what it means", {
    data <- data.frame(Glucose = 5, "Insulin (pg/ml)" = 10, check.names = FALSE)
    expect_error(vemra_calculate(data, "Glucose", "Insulin (pg/ml)"),
                 "names the unit 'pg/ml', which is not a unit of insulin", fixed = TRUE)
    out <- vemra_calculate(data, "Glucose", "Insulin (pg/ml)", hormone_unit = "uU/ml", check_ranges = FALSE)
    expect_identical(out[["%B"]], vemra_forward(5, 10, hormone_unit = "uU/ml", check_ranges = FALSE)$percentB)
    names(data)[2] <- "Insulin (pmol/l)"
    expect_error(vemra_calculate(data, "Glucose", "Insulin (pmol/l)", hormone_unit = "uU/ml"),
                 "is in pmol/l, but hormone_unit says", fixed = TRUE)
})

# `named`: what the message says.
calculate_refusals <- list(
    list(name = "the same column twice", args = list(hormone = "Glucose"), named = "the same column 'Glucose'"),
    list(name = "a vector for a column name", args = list(glucose = c(5, 5, 5)),
         named = "glucose: a column name was expected, not a numeric vector of length 3: c(5, 5, 5)"),
    list(name = "two names for one column", args = list(hormone = c("Insulin", "Glucose")),
         named = "hormone: a column name was expected, not a character vector of length 2"),
    list(name = "NA for a column name", args = list(glucose = NA_character_),
         named = "glucose: a column name was expected, not a character vector of length 1: NA"),
    list(name = "no such column", args = list(glucose = "glucose"), named = "no column 'glucose' in the data"),
    list(name = "a status column there already", columns = list(status = "from the lab"),
         named = "data already has the column 'status'; give overwrite = TRUE"),
    list(name = "every result column there already",
         columns = list("%B" = 1, "%S" = 1, IR = 1, status = "x"),
         named = "the columns '%B', '%S', 'IR', 'status'; give overwrite = TRUE"),
    list(name = "overwrite not a flag", columns = list(IR = 1), args = list(overwrite = "yes"),
         named = "overwrite must be TRUE or FALSE"),
    list(name = "a column of dates", columns = list(Drawn = as.Date("2024-03-01")), args = list(glucose = "Drawn"),
         named = "the glucose column 'Drawn' holds dates or times (class Date)"),
    list(name = "a column of times", columns = list(At = as.POSIXct("2024-03-01 08:00", tz = "UTC")),
         args = list(hormone = "At"), named = "the hormone column 'At' holds dates or times (class POSIXct)")
)

for (case in calculate_refusals) {
    test_that(paste("vemra_calculate refuses:", case$name), {
        data <- data.frame(Glucose = 5, Insulin = 60)
        for (column in names(case$columns)) data[[column]] <- case$columns[[column]]
        expect_error(do.call(vemra_calculate, c(list(data), case$args)), case$named, fixed = TRUE)
    })
}

test_that("vemra_calculate with overwrite = TRUE replaces the result columns in their places", {
    data <- data.frame(id = 1:2, status = c("from the lab", "redo"), Glucose = c(5, 30), Insulin = c(60, 60),
                       IR = c("high", "low"))
    out <- vemra_calculate(data, overwrite = TRUE)
    fresh <- vemra_calculate(data[c("id", "Glucose", "Insulin")])
    expect_identical(names(out), c("id", "status", "Glucose", "Insulin", "IR", "%B", "%S"))
    columns <- fresh
    attr(columns, "vemra") <- NULL  # a subset of a frame keeps no record of its run
    expect_identical(out[names(fresh)], columns)
    expect_identical(attr(out, "vemra"), attr(fresh, "vemra"))
})

test_that("one core and all cores agree", {
    set.seed(15)
    n <- 20000
    glucose <- round(runif(n, 2.5, 26), 1)
    insulin <- round(runif(n, 15, 420))
    glucose[seq(1, n, 97)] <- NA
    one <- vemra_forward(glucose, insulin, threads = 1)
    every <- vemra_forward(glucose, insulin)
    alone <- vemra_forward(glucose[1:300], insulin[1:300])
    expect_identical(one, every)
    expect_identical(one[1:300, ], alone)
    expect_true(all(c("ok", "glucose missing", "glucose out of range 3-25 mmol/l") %in% one$status))
})

test_that("the result codes with their texts, as the rules list them", {
    codes <- vemra_result_codes()
    expect_identical(names(codes), c("code", "text"))
    expect_identical(codes$code[1], 0L)
    expect_identical(codes$text[codes$code == -7L], "glucose is 25.2 mmol/l or more")
    expect_false(anyDuplicated(codes$code) > 0)
    expect_true(all(codes$code <= 0L))
})

# lang =: statuses and refusals in a language; English without it, whatever
# the session's locale; numbers keep the point. Texts other than ASCII are
# written as escapes.
language_statuses <- list(
    list(name = "English without lang", call = quote(vemra_forward(5, 1000)),
         status = "insulin out of range 20-400 pmol/l"),
    list(name = "de range", call = quote(vemra_forward(5, 1000, lang = "de")),
         status = "Insulin au\u{00df}erhalb des Bereichs 20-400 pmol/l"),
    list(name = "de regional tag", call = quote(vemra_forward(NA, 60, lang = "de_AT.UTF-8")),
         status = "Glukose fehlt"),
    list(name = "de censored", call = quote(vemra_forward(5, "<20", lang = "de")),
         status = "Insulin unterhalb des Messbereichs (<20)"),
    list(name = "de mg/dl bounds keep the point", call = quote(vemra_forward(600, 60, glucose_unit = "mg/dl", lang = "de")),
         status = "Glukose au\u{00df}erhalb des Bereichs 54.1-450.4 mg/dl"),
    list(name = "de no solution", call = quote(vemra_forward(-1, 60, check_ranges = FALSE, lang = "de")),
         status = "keine L\u{00f6}sung (Code -6)"),
    list(name = "de ok stays", call = quote(vemra_forward(5, 60, lang = "de")),
         status = "ok"),
    list(name = "de reverse missing", call = quote(vemra_reverse(NA, 100, lang = "de")),
         status = "%B fehlt"),
    list(name = "ar range isolated", call = quote(vemra_forward(5, 1000, lang = "ar")),
         status = "\u{0627}\u{0644}\u{0623}\u{0646}\u{0633}\u{0648}\u{0644}\u{064a}\u{0646} \u{062e}\u{0627}\u{0631}\u{062c} \u{0627}\u{0644}\u{0646}\u{0637}\u{0627}\u{0642} \u{2066}20\u{2069}-\u{2066}400\u{2069} \u{2066}pmol/l\u{2069}"),
    list(name = "ar reverse not a number", call = quote(vemra_reverse("?", 100, lang = "ar")),
         status = "%B: \u{0644}\u{064a}\u{0633}\u{062a} \u{0631}\u{0642}\u{0645}\u{064b}\u{0627}")
)
for (case in language_statuses) {
    test_that(paste("statuses in a language:", case$name), {
        expect_identical(eval(case$call)$status, case$status)
    })
}

test_that("vemra_calculate in a language translates the statuses only", {
    data <- data.frame(Glucose = c(5, NA, 5), Insulin = c(60, 60, 1000))
    english <- vemra_calculate(data)
    german <- vemra_calculate(data, lang = "de")
    expect_identical(german$status, c("ok", "Glukose fehlt", "Insulin au\u{00df}erhalb des Bereichs 20-400 pmol/l"))
    expect_identical(german[c("%B", "%S", "IR")], english[c("%B", "%S", "IR")])
    expect_identical(vemra_summary(german)$what, c("%B", "%S", "IR", german$status[2:3]))
})

# A wrong argument's message in the language of lang =.
language_refusals <- list(
    list(name = "de kind", call = quote(vemra_forward(5, 60, "x", lang = "de")),
         message = "unbekannte Hormonart 'x'; zul\u{00e4}ssig sind \"insulin\", \"specific-insulin\" oder \"c-peptide\""),
    list(name = "ar kind", call = quote(vemra_forward(5, 60, "x", lang = "ar")),
         message = "\u{0646}\u{0648}\u{0639} \u{0647}\u{0631}\u{0645}\u{0648}\u{0646} \u{063a}\u{064a}\u{0631} \u{0645}\u{0639}\u{0631}\u{0648}\u{0641} 'x'\u{061b} \u{0627}\u{0633}\u{062a}\u{062e}\u{062f}\u{0645} \"insulin\", \"specific-insulin\" \u{0623}\u{0648} \"c-peptide\""),
    list(name = "de unit", call = quote(vemra_forward(5, 60, glucose_unit = "mg", lang = "de")),
         message = "unbekannte Einheit f\u{00fc}r Glukose 'mg'; zul\u{00e4}ssig sind \"mmol/l\" oder \"mg/dl\""),
    list(name = "ar column unit", call = quote(vemra_calculate(data.frame(Glucose = 5, Insulin = 60), hormone_unit = "mg", lang = "ar")),
         message = "\u{0648}\u{062d}\u{062f}\u{0629} \u{0627}\u{0644}\u{0623}\u{0646}\u{0633}\u{0648}\u{0644}\u{064a}\u{0646} \u{063a}\u{064a}\u{0631} \u{0645}\u{0639}\u{0631}\u{0648}\u{0641}\u{0629} 'mg'\u{061b} \u{0627}\u{0633}\u{062a}\u{062e}\u{062f}\u{0645} \"pmol/l\" \u{0623}\u{0648} \"\u{00b5}U/ml\""),
    list(name = "de decimal", call = quote(vemra_reverse(100, 100, dec = ";", lang = "de")),
         message = "dec muss \".\" oder \",\" sein, nicht ';'"),
    list(name = "unknown language", call = quote(vemra_forward(5, 60, lang = "xx")),
         message = "unknown language 'xx'; use \"en\", \"de\", \"fr\", \"es\", \"zh_CN\" or \"ar\"")
)
language_refusals <- c(language_refusals, list(
    list(name = "de overwrite", call = quote(vemra_calculate(data.frame(Glucose = 5, Insulin = 60, IR = 1),
                                                             lang = "de")),
         message = "data hat bereits die Spalte 'IR'; geben Sie overwrite = TRUE an, um sie zu ersetzen"),
    list(name = "ar threads", call = quote(vemra_forward(5, 60, threads = 0, lang = "ar")),
         message = "\u{064a}\u{062c}\u{0628} \u{0623}\u{0646} \u{064a}\u{0643}\u{0648}\u{0646} threads"),
    list(name = "de summary column", call = quote(vemra_summary(data.frame(`%B` = 1, `%S` = 1, IR = 1,
                                                                          status = "ok", check.names = FALSE),
                                                               group = "site", lang = "de")),
         message = "keine Spalte 'site' in den Daten"),
    list(name = "de dates", call = quote(vemra_forward(as.Date("2020-01-01"), 60, lang = "de")),
         message = "glucose enth\u{00e4}lt Datums- oder Zeitangaben (Klasse Date)")
))
for (case in language_refusals) {
    test_that(paste("refusals in a language:", case$name), {
        expect_error(eval(case$call), case$message, fixed = TRUE)
    })
}
