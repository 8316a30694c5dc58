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
    list(name = "insulin factor", given = list(5, 10, hormone_unit = "\u00b5U/ml", factor = 6), same = list(5, 60)),
    list(name = "C-peptide in ng/ml", given = list(5, 2, "c-peptide", hormone_unit = "ng/ml"),
         same = list(5, 2 * 0.333, "c-peptide"))
)

for (case in unit_cases) {
    test_that(paste("units and factors:", case$name), {
        expect_identical(do.call(vemra_forward, case$given), do.call(vemra_forward, case$same))
    })
}

test_that("a range in the second unit is written in that unit", {
    r <- vemra_forward(5, 57.6, hormone_unit = "\u00b5U/ml")
    expect_identical(r$status, "insulin out of range 2.9-57.6 \u00b5U/ml")
})

bad_arguments <- list(
    list(name = "unknown kind", args = list(kind = "glucagon")),
    list(name = "unknown glucose unit", args = list(glucose_unit = "mg")),
    list(name = "unit of another hormone", args = list(kind = "c-peptide", hormone_unit = "pmol/l")),
    list(name = "zero factor", args = list(factor = 0)),
    list(name = "no threads", args = list(threads = 0)),
    list(name = "lengths differ", args = list(glucose = c(5, 6, 7), hormone = c(60, 70)))
)

for (case in bad_arguments) {
    test_that(paste("a bad argument stops:", case$name), {
        call <- modifyList(list(glucose = 5, hormone = 60), case$args)
        expect_error(do.call(vemra_forward, call))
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
"

batch_cases <- list(list(name = "defaults", extra = character(), args = list()),
                    list(name = "insulin in \u00b5U/ml", extra = c("--hormone-unit", "\u00b5U/ml"),
                         args = list(hormone_unit = "\u00b5U/ml")),
                    list(name = "any range", extra = "--any-range", args = list(check_ranges = FALSE)))

for (case in batch_cases) {
    test_that(paste("vemra_calculate adds what vemra batch adds:", case$name), {
        skip_without_cli()
        source <- tempfile(fileext = ".csv")
        target <- tempfile(fileext = ".csv")
        on.exit(unlink(c(source, target)))
        writeLines(cohort, source, sep = "")
        expect_identical(system2(cli, c("batch", source, "-o", target, "--hormone", "insulin", case$extra),
                                 stdout = FALSE, stderr = FALSE), 0L)
        batch <- read.csv(target, colClasses = "character", check.names = FALSE, na.strings = character(),
                          encoding = "UTF-8")
        data <- read.csv(source, check.names = FALSE)
        out <- do.call(vemra_calculate, c(list(data, "Glucose", "Insulin", "insulin"), case$args))
        expect_identical(names(out), c(names(data), "%B", "%S", "IR", "status"))
        expect_identical(out[names(data)], data)
        expect_identical(out$status, batch$status)
        for (column in c("%B", "%S", "IR"))
            expect_identical(out[[column]], ifelse(batch[[column]] == "", NA_real_, as.numeric(batch[[column]])))
    })
}

test_that("vemra_calculate reads the unit in a column's name", {
    data <- data.frame("Glucose (mg/dl)" = 90, Insulin = 60, check.names = FALSE)
    out <- vemra_calculate(data, "Glucose (mg/dl)", "Insulin")
    expect_identical(out[["%B"]], vemra_forward(90, 60, glucose_unit = "mg/dl")$percentB)
    expect_error(vemra_calculate(data, "Glucose (mg/dl)", "Insulin", glucose_unit = "mmol/l"))
    expect_error(vemra_calculate(data, "Glucose", "Insulin"))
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
