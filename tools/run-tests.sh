#!/usr/bin/env bash
# Installs what is missing, builds velkor into a fresh library and runs the whole test suite.
# The last line printed is "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
if ! bash tools/install-deps.sh; then
  echo "0 passed, 1 failed"
  exit 1
fi
lib=$(mktemp -d)
trap 'rm -rf "$lib" "$lib".*.log' EXIT
if ! MAKEFLAGS="${MAKEFLAGS:--j$(nproc)}" R CMD INSTALL --no-docs --no-html --library="$lib" . > "$lib.install.log" 2>&1; then
  cat "$lib.install.log"
  echo "0 passed, 1 failed"
  exit 1
fi
VELKOR_LIB="$lib" VELKOR_SOURCE="$PWD" Rscript --vanilla tools/run-tests.R | tee "$lib.plain.log"
# The second run: the same package built with the address and undefined-behaviour
# sanitizers, on the tests of conversion, model access and hostile input.
bash tools/run-sanitized-tests.sh | tee "$lib.sanitized.log"
# One summary over both runs.
awk '/^[0-9]+ passed, [0-9]+ failed/ { p += $1; f += $3; if ($5 != "") s += $5 }
     END { line = p " passed, " f " failed"; if (s > 0) line = line ", " s " skipped"; print line; exit (f > 0) }' \
  <(tail -n 1 "$lib.plain.log") <(tail -n 1 "$lib.sanitized.log")
