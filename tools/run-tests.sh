#!/usr/bin/env bash
# Installs what is missing, builds velkor into a fresh library and runs the whole test suite.
# The last line printed is "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
if ! bash tools/install-deps.sh; then
  echo "0 passed, 1 failed"
  exit 1
fi
# The tools in which the tests run the generated files; the tests of one that is missing fail.
bash tools/install-test-tools.sh || echo "run-tests: a test tool could not be installed" >&2
lib=$(mktemp -d)
trap 'rm -rf "$lib"' EXIT
if ! MAKEFLAGS="-j$(nproc)" R CMD INSTALL --no-docs --no-html --library="$lib" . > "$lib.install.log" 2>&1; then
  cat "$lib.install.log"
  echo "0 passed, 1 failed"
  exit 1
fi
VELKOR_LIB="$lib" VELKOR_SOURCE="$PWD" Rscript --vanilla tools/run-tests.R
