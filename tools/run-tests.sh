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
trap 'rm -rf "$lib" "$lib".*.log' EXIT
if ! MAKEFLAGS="${MAKEFLAGS:--j$(nproc)}" R CMD INSTALL --preclean --no-docs --no-html --library="$lib" . > "$lib.install.log" 2>&1; then
  cat "$lib.install.log"
  echo "0 passed, 1 failed"
  exit 1
fi
VELKOR_LIB="$lib" VELKOR_SOURCE="$PWD" Rscript --vanilla tools/run-tests.R | tee "$lib.plain.log"
plain_status=${PIPESTATUS[0]}
# The second run: the same package built with the address and undefined-behaviour
# sanitizers, on the tests of conversion, model access and hostile input.
bash tools/run-sanitized-tests.sh | tee "$lib.sanitized.log"
sanitized_status=${PIPESTATUS[0]}
# One summary over both runs. A run that ended without its summary line (a crash), or
# that failed without counting a failure (no test ran), counts as one failure.
passed=0 failed=0 skipped=0
for run in "plain $plain_status" "sanitized $sanitized_status"; do
  read -r name status <<< "$run"
  last=$(tail -n 1 "$lib.$name.log")
  if [[ "$last" =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed(,\ ([0-9]+)\ skipped)?$ ]]; then
    passed=$((passed + BASH_REMATCH[1])) failed=$((failed + BASH_REMATCH[2])) skipped=$((skipped + ${BASH_REMATCH[4]:-0}))
    [ "$status" -ne 0 ] && [ "${BASH_REMATCH[2]}" -eq 0 ] && failed=$((failed + 1))
  else
    failed=$((failed + 1))
  fi
done
line="$passed passed, $failed failed"
[ "$skipped" -gt 0 ] && line="$line, $skipped skipped"
echo "$line"
[ "$failed" -eq 0 ]
