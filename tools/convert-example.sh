#!/usr/bin/env bash
# Installs what is missing, installs velkor, converts the bundled example model to an
# R/deSolve model file (example_model.R in the current folder, which git and R CMD build
# leave out when it is the repository root) and shows it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/install-deps.sh"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
MAKEFLAGS="-j$(nproc)" R CMD INSTALL --preclean --no-docs --no-html "$here" > "$log" 2>&1 ||
  { cat "$log"; exit 1; }
Rscript --vanilla -e '
  library(velkor)
  input <- system.file("extdata", "example.xml", package = "velkor")
  convertReactions(input, "example_model.R", "R")
  writeLines(readLines("example_model.R"))
'
