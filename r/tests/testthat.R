library(testthat)
library(vemra)
test_check("vemra")
