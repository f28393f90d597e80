# Builds and simulates ubiquity system files in this R process, for the ubiquity test:
#   Rscript ubiquity-cases.R LIBRARY LISTING INTEGRATOR
# LISTING has one line for each case: its folder (holding system.txt) and its output times,
# separated by tabs. INTEGRATOR is ubiquity's "c-file" (the compiled C code) or "r-file"
# (the generated R code). Each folder receives simout.rds, the simulation (a data frame), or
# error.txt, what went wrong.
arguments <- commandArgs(trailingOnly = TRUE)
.libPaths(c(arguments[1], .libPaths()))
suppressPackageStartupMessages(library(ubiquity))
listing <- strsplit(readLines(arguments[2]), "\t", fixed = TRUE)
integrator <- arguments[3]

run_case <- function(folder, times) {
  setwd(folder)
  build_log <- utils::capture.output(cfg <- suppressWarnings(build_system(
    system_file = "system.txt", output_directory = file.path(folder, "output"),
    temporary_directory = file.path(folder, "transient"), verbose = FALSE)))
  if (!identical(cfg$options$simulation_options$integrate_with, "c-file")) {
    stop("ubiquity did not compile the model's C code and would integrate the R version instead")
  }
  parameters <- system_fetch_parameters(cfg)
  cfg <- system_set_option(cfg, group = "simulation", option = "integrate_with", integrator)
  cfg <- system_set_option(cfg, group = "simulation", option = "output_times", times)
  cfg <- system_set_option(cfg, group = "simulation", option = "include_important_output_times", "no")
  cfg <- system_set_option(cfg, group = "solver", option = "rtol", 1e-10)
  cfg <- system_set_option(cfg, group = "solver", option = "atol", 1e-12)
  cfg <- system_set_option(cfg, group = "solver", option = "maxsteps", 1e6)
  som <- suppressWarnings(run_simulation_ubiquity(parameters, cfg))
  saveRDS(som$simout, file.path(folder, "simout.rds"))
}

for (entry in listing) {
  folder <- entry[1]
  times <- as.numeric(strsplit(entry[2], " ", fixed = TRUE)[[1]])
  outcome <- tryCatch({
    utils::capture.output(run_case(folder, times), type = "output")
    NULL
  }, error = function(e) conditionMessage(e))
  if (!is.null(outcome)) writeLines(gsub("\\s+", " ", outcome), file.path(folder, "error.txt"))
}
