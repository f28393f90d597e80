#!/usr/bin/env bash
# Installs, when missing, the tools in which the tests run the generated model files:
# GNU Octave (Debian), mrgsolve and ubiquity (CRAN, over Debian's builds of their
# dependencies, from the package repositories that R is set up with: its option "repos")
# and the tree-sitter Julia grammar (npm, into tools/julia-grammar/node_modules). A second
# run installs nothing. Each failed install is reported and the others still run; the tests
# of a tool that is missing then fail under CI and skip elsewhere.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0

# Octave, and the Debian builds of what mrgsolve and ubiquity import and link to.
debian="octave r-cran-rcpparmadillo r-cran-dplyr r-cran-tidyselect r-cran-tibble r-cran-magrittr r-cran-rlang
  r-cran-lifecycle r-cran-glue r-cran-cli r-cran-digest r-cran-doparallel r-cran-flextable r-cran-foreach
  r-cran-ggplot2 r-cran-knitr r-cran-mass r-cran-optimx r-cran-readxl r-cran-rmarkdown r-cran-rhandsontable
  r-cran-scales r-cran-stringr r-cran-shiny r-cran-checkmate r-cran-nlme r-cran-purrr r-cran-tidyr
  r-cran-officer r-cran-yaml r-cran-ragg r-cran-nloptr r-cran-pracma libcairo2-dev libharfbuzz-dev
  libfribidi-dev libfreetype6-dev libpng-dev libtiff5-dev libjpeg-dev libfontconfig1-dev"
if ! bash tools/install-deps.sh $debian; then
  echo "install-test-tools: the Debian packages could not be installed" >&2
  status=1
fi

# CRAN packages: mrgsolve into R's first library, ubiquity into a library of its own (its
# imports need newer versions of packages that the rest of the tests take from Debian). What
# the Debian packages do not satisfy comes from CRAN as well (Debian's BH is older than
# mrgsolve needs). R runs with its site and user profiles, where its repositories are set.
if ! Rscript --no-save --no-restore --no-environ - <<'RCODE'
available <- NULL
# The repositories that R is set up with, without the "@CRAN@" that stands for a mirror
# not chosen yet.
configured_repos <- function() {
  repos <- getOption("repos")
  repos <- repos[!is.na(repos) & nzchar(repos) & repos != "@CRAN@"]
  if (length(repos) == 0) {
    stop("R has no package repository set: set the option \"repos\" to a CRAN mirror, for example ",
         "in R's Rprofile.site, and run tools/install-test-tools.sh again", call. = FALSE)
  }
  repos
}
base <- rownames(utils::installed.packages(priority = "base"))
version_in <- function(p, libs) tryCatch(utils::packageVersion(p, lib.loc = libs), error = function(e) NULL)
# The packages a CRAN package needs, with the lowest version each may have.
requirements <- function(p) {
  fields <- available[p, c("Depends", "Imports", "LinkingTo")]
  items <- trimws(unlist(strsplit(fields[!is.na(fields)], ",")))
  items <- items[nzchar(items)]
  names <- gsub("\\s", "", sub("\\(.*$", "", items))
  lowest <- ifelse(grepl(">=", items, fixed = TRUE), trimws(sub(".*>=\\s*([^)]*)\\).*", "\\1", items)), "0.0")
  keep <- !names %in% c("R", base)
  stats::setNames(lowest[keep], names[keep])
}
# Installs into lib the wanted packages (named lowest versions) that the libraries lack or
# hold too old, and what they need in turn.
install_from_cran <- function(wanted, lib) {
  dir.create(lib, recursive = TRUE, showWarnings = FALSE)
  libs <- unique(c(lib, .libPaths()))
  missing <- function(p, lowest) {
    v <- version_in(p, libs)
    is.null(v) || v < package_version(lowest)
  }
  if (!any(mapply(missing, names(wanted), wanted))) return(invisible())
  repos <- configured_repos()
  if (is.null(available)) available <<- utils::available.packages(repos = repos)
  todo <- character()
  queue <- wanted
  while (length(queue)) {
    p <- names(queue)[1]
    lowest <- queue[[1]]
    queue <- queue[-1]
    if (!p %in% rownames(available) || !missing(p, lowest) || p %in% todo) next
    todo <- c(todo, p)
    queue <- c(queue, requirements(p))
  }
  cat("Installing from CRAN into", lib, ":", todo, "\n")
  if (!nzchar(Sys.getenv("MAKEFLAGS"))) Sys.setenv(MAKEFLAGS = sprintf("-j%d", min(4L, parallel::detectCores())))
  .libPaths(libs)
  utils::install.packages(todo, lib = lib, repos = repos, dependencies = NA, quiet = TRUE, Ncpus = 2)
  still <- names(wanted)[mapply(missing, names(wanted), wanted)]
  if (length(still)) stop("not installed from CRAN: ", paste(still, collapse = ", "))
}
failed <- character()
try_install <- function(wanted, lib) {
  tryCatch(install_from_cran(wanted, lib), error = function(e) {
    message(conditionMessage(e))
    failed <<- c(failed, names(wanted)[1])
  })
}
try_install(c(mrgsolve = "1.0.0"), .libPaths()[1])
# ubiquity's reports draw with a ggplot2 that has is_ggplot()
try_install(c(ubiquity = "2.0.0", ggplot2 = "3.5.2"), file.path(tools::R_user_dir("velkor", "cache"), "ubiquity-library"))
if (length(failed)) quit(status = 1)
RCODE
then
  echo "install-test-tools: a CRAN package could not be installed" >&2
  status=1
fi

# The tree-sitter Julia grammar at the versions of package-lock.json.
grammar=tools/julia-grammar
if [ ! -f "$grammar/node_modules/tree-sitter-julia/package.json" ] || \
   [ ! -f "$grammar/node_modules/tree-sitter/package.json" ]; then
  if ! command -v npm >/dev/null 2>&1 || \
     ! (cd "$grammar" && npm ci --no-audit --no-fund --loglevel=error >/dev/null); then
    echo "install-test-tools: the tree-sitter Julia grammar could not be installed with npm" >&2
    status=1
  fi
fi
exit $status
