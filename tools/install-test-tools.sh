#!/usr/bin/env bash
# Installs, when missing, the tools in which the tests run the generated model files:
# GNU Octave (Debian), mrgsolve and ubiquity (CRAN, into R's first library, over Debian's
# builds of their dependencies) and the tree-sitter Julia grammar (npm, into
# tools/julia-grammar/node_modules). A second run installs nothing. Each failed install is
# reported and the others still run; the tests of a tool that is missing then fail.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0

# Octave, and the Debian builds of what mrgsolve and ubiquity import and link to.
debian="octave r-cran-rcpparmadillo r-cran-dplyr r-cran-tidyselect r-cran-tibble r-cran-magrittr r-cran-rlang
  r-cran-lifecycle r-cran-glue r-cran-cli r-cran-digest r-cran-doparallel r-cran-flextable r-cran-foreach
  r-cran-ggplot2 r-cran-knitr r-cran-mass r-cran-optimx r-cran-readxl r-cran-rmarkdown r-cran-rhandsontable
  r-cran-scales r-cran-stringr r-cran-shiny r-cran-checkmate r-cran-nlme r-cran-purrr r-cran-tidyr
  r-cran-officer r-cran-yaml"
if ! bash tools/install-deps.sh $debian; then
  echo "install-test-tools: the Debian packages could not be installed" >&2
  status=1
fi

# CRAN packages at these versions or newer (Debian's BH is older than mrgsolve needs).
if ! Rscript --vanilla - <<'RCODE'
wanted <- c(BH = "1.75.0-0", mrgsolve = "1.0.0", pso = "1.0.0", PKNCA = "0.10.0", onbrand = "1.0.2",
            ubiquity = "2.0.0")
have <- function(p) {
  v <- tryCatch(utils::packageVersion(p, lib.loc = .libPaths()), error = function(e) NULL)
  !is.null(v) && v >= package_version(wanted[[p]])
}
missing <- names(wanted)[!vapply(names(wanted), have, TRUE)]
if (length(missing)) {
  cat("Installing from CRAN:", missing, "\n")
  if (!nzchar(Sys.getenv("MAKEFLAGS"))) Sys.setenv(MAKEFLAGS = sprintf("-j%d", min(4L, parallel::detectCores())))
  utils::install.packages(missing, lib = .libPaths()[1], repos = c(CRAN = "https://cloud.r-project.org"),
                          dependencies = NA, quiet = TRUE, Ncpus = 2)
  still <- names(wanted)[!vapply(names(wanted), have, TRUE)]
  if (length(still)) stop("not installed from CRAN: ", paste(still, collapse = ", "))
}
RCODE
then
  echo "install-test-tools: the CRAN packages could not be installed" >&2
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
