# One million rows of typical fasting lab values through vemra_forward, against
# `vemra batch` on the same rows and cores, and against the per-row loop a
# user would otherwise write. Prints rows per second; not a test.
#   Rscript r/bench/bench_forward.R build/tools/vemra/vemra [ROWS]
# (with the package installed, e.g. R_LIBS=<library>)
library(vemra)
args <- commandArgs(TRUE)
cli <- args[1]
rows <- if (length(args) > 1) as.integer(args[2]) else 1000000L

rate <- function(label, n, seconds) {
    cat(sprintf("%-48s %9d rows %8.2f s %12.0f rows/s\n", label, n, seconds, n / seconds))
    n / seconds
}

# Glucose to 0.1 mmol/l around 5.5, insulin to 1 pmol/l around 60, as a
# laboratory reports them: values repeat as they do in cohorts.
set.seed(15)
glucose <- round(pmin(pmax(rlnorm(rows, log(5.5), 0.18), 3), 25), 1)
insulin <- round(pmin(pmax(rlnorm(rows, log(60), 0.5), 20), 400))
cat(parallel::detectCores(), "cores\n")

source <- tempfile(fileext = ".csv")
target <- tempfile(fileext = ".csv")
write.csv(data.frame(id = seq_len(rows), Glucose = glucose, Insulin = insulin), source, row.names = FALSE)
batch <- rate("vemra batch (CSV in and out, all cores)", rows,
              system.time(system2(cli, c("batch", source, "-o", target, "--hormone", "insulin"),
                                  stderr = FALSE))[["elapsed"]])
unlink(c(source, target))

forward <- rate("vemra_forward (vectors, all cores)", rows,
                system.time(r <- vemra_forward(glucose, insulin))[["elapsed"]])
stopifnot(mean(r$code == 0) > 0.99)
rate("vemra_forward (vectors, one thread)", rows,
     system.time(vemra_forward(glucose, insulin, threads = 1))[["elapsed"]])
rate("vemra_calculate (data.frame, all cores)", rows,
     system.time(vemra_calculate(data.frame(Glucose = glucose, Insulin = insulin)))[["elapsed"]])
loop_rows <- min(rows, 20000L)
loop <- rate("per-row loop of vemra_forward(scalar, scalar)", loop_rows,
             system.time(for (k in seq_len(loop_rows)) vemra_forward(glucose[k], insulin[k]))[["elapsed"]])
cat(sprintf("vemra_forward / vemra batch: %.2f; vemra_forward / per-row loop: %.0f\n", forward / batch,
            forward / loop))
