#!/usr/bin/env bash
# Builds velkor a second time with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the conversion, model-access, hostile-input, malformed-formula and comp-guard tests
# against that build, with the sanitizer runtime preloaded into R. Any sanitizer report
# fails the run.
# The last line printed is "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the package without the objects of the plain build, so that nothing of
# either build is linked into the other.
mkdir "$work/pkg" "$work/lib"
cp -r DESCRIPTION NAMESPACE R src configure cleanup inst "$work/pkg/"
[ -d man ] && cp -r man "$work/pkg/"
(cd "$work/pkg" && sh ./cleanup)

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
cat > "$work/Makevars" <<MAKEVARS
CXXFLAGS = $flags
CXX11FLAGS = $flags
CXX14FLAGS = $flags
CXX17FLAGS = $flags
LDFLAGS = -fsanitize=address,undefined
MAKEVARS
# The package cannot be loaded by an R without the sanitizer runtime, so the install's
# own load test is left to the test run below.
if ! R_MAKEVARS_USER="$work/Makevars" MAKEFLAGS="${MAKEFLAGS:--j$(nproc)}" \
     R CMD INSTALL --no-docs --no-html --no-test-load --library="$work/lib" "$work/pkg" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "0 passed, 1 failed"
  exit 1
fi

if ! nm -D "$work/lib/velkor/libs/velkor.so" | grep "__asan_init" > /dev/null; then
  echo "The sanitizer build of velkor is not instrumented."
  echo "0 passed, 1 failed"
  exit 1
fi

runtime=$(gcc -print-file-name=libasan.so)
# detect_leaks=0: R itself does not free everything at exit; valgrind's runs in the plain
# test run look for leaks. halt_on_error and -fno-sanitize-recover make the first report
# end the process.
LD_PRELOAD="$runtime" \
ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
VELKOR_SANITIZER=1 VELKOR_LIB="$work/lib" VELKOR_SOURCE="$PWD" \
VELKOR_TEST_FILES="^(convert|output-file|access-.*|hostile-inputs|malformed-formulas|comp-guards)$" \
  Rscript --vanilla tools/run-tests.R 2>&1 | tee "$work/test.log"
status=${PIPESTATUS[0]}

summary=$(tail -n 1 "$work/test.log")
if grep -qE "ERROR: AddressSanitizer|runtime error:|SUMMARY: (Address|UndefinedBehavior)Sanitizer" "$work/test.log" ||
   ! [[ "$summary" =~ ^[0-9]+\ passed,\ [0-9]+\ failed ]]; then
  echo "The sanitizer build reported a fault (above) or the test process ended early."
  passed=$(echo "$summary" | sed -nE 's/^([0-9]+) passed.*/\1/p')
  failed=$(echo "$summary" | sed -nE 's/^[0-9]+ passed, ([0-9]+) failed.*/\1/p')
  echo "${passed:-0} passed, $(( ${failed:-0} + 1 )) failed"
  exit 1
fi
exit "$status"
