#!/usr/bin/env bash
# Times convertReactions against libSBML's bare read of the same file on generated models,
# and prints a table of seconds, ratios and peak memory. Run by hand (it takes minutes):
#
#   bash bench/benchmark.sh [--all-formats] [sizes...]      (default sizes: 1000 3000 10000)
#
# ROUNDS (default 5) sets how many times each measurement is made.
#
# It installs velkor from this tree into a temporary library, generates the models with
# ../shared/perf/gen_sbml.py (or the generator named by GEN_SBML), with and without power
# laws, and runs each measurement in a fresh process: the read in a small C++ program
# (readSBMLFromFile and nothing else), the conversion through R, in rounds over all
# measurements, keeping each one's fastest. Peak memory is the process's maximum resident
# size as /usr/bin/time reports it, the largest of the rounds. Below the table, the growth
# of each time from the smallest size to the largest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
generator=${GEN_SBML:-$here/../shared/perf/gen_sbml.py}
formats="R"
rounds=${ROUNDS:-5}
sizes=()
for arg in "$@"; do
  case "$arg" in
    --all-formats) formats="R mrgsolve nlmixr2 MATLAB Julia ubiquity" ;;
    *) sizes+=("$arg") ;;
  esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 3000 10000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/tools/install-deps.sh"
MAKEFLAGS="-j$(nproc)" R CMD INSTALL --no-docs --no-html --library="$work" "$here" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
g++ -O2 -o "$work/read_sbml" "$here/bench/read_sbml.cpp" $(pkg-config --cflags --libs libsbml)

# One run of a command: appends "key seconds peak-KB" to the results (the seconds as the
# command reports them on its last line, the peak as /usr/bin/time reports it).
run_once() {
  local key=$1
  shift
  /usr/bin/time -f "%M" -o "$work/peak" "$@" > "$work/out" 2> "$work/err" ||
    { cat "$work/err" >&2; echo "$key NA NA" >> "$work/results"; return; }
  echo "$key $(tail -n 1 "$work/out") $(cat "$work/peak")" >> "$work/results"
}

for n in "${sizes[@]}"; do
  for power in none some; do
    python3 "$generator" "$n" --power "$power" > "$work/model-$n-$power.xml"
  done
done

# Rounds over every measurement, each the read and the conversions in every format: a spell
# in which the machine is slower falls on one run of a measurement, not on all of them.
: > "$work/results"
for round in $(seq "$rounds"); do
  for n in "${sizes[@]}"; do
    for power in none some; do
      model="$work/model-$n-$power.xml"
      run_once "$n $power read" "$work/read_sbml" "$model"
      for format in $formats; do
        run_once "$n $power $format" Rscript --vanilla -e "
          .libPaths(c('$work', .libPaths())); suppressMessages(library(velkor))
          output <- tempfile()
          seconds <- system.time(capture.output(convertReactions('$model', output, '$format')))[['elapsed']]
          cat(seconds, '\n')"
      done
    done
  done
done

# The fewest seconds and the largest peak of each measurement.
best() {
  awk -v key="$1" '$1 " " $2 " " $3 == key {
      if ($4 == "NA") { na = 1; next }
      if (s == "" || $4 < s) s = $4
      if ($5 > p) p = $5
    }
    END { if (na || s == "") print "NA NA"; else print s, p }' "$work/results"
}

printf '%-8s %-6s %-9s %8s %9s %7s %9s %10s %7s\n' reactions power format read_s convert_s ratio read_MB convert_MB mem_x
for n in "${sizes[@]}"; do
  for power in none some; do
    read -r read_s read_kb <<< "$(best "$n $power read")"
    for format in $formats; do
      read -r convert_s convert_kb <<< "$(best "$n $power $format")"
      awk -v n="$n" -v p="$power" -v f="$format" -v rs="$read_s" -v cs="$convert_s" -v rk="$read_kb" -v ck="$convert_kb" \
        'BEGIN { printf "%-8s %-6s %-9s %8.2f %9.2f %7.1f %9.0f %10.0f %7.1f\n", n, p, f, rs, cs, cs / rs, rk / 1024, ck / 1024, ck / rk }'
    done
  done
done

# How each time grows from the first size to the last.
if [ ${#sizes[@]} -gt 1 ]; then
  small=${sizes[0]}
  large=${sizes[${#sizes[@]} - 1]}
  echo
  echo "growth from $small to $large reactions (times):"
  for power in none some; do
    line=$(printf '%-6s' "$power")
    for what in read $formats; do
      read -r small_s _ <<< "$(best "$small $power $what")"
      read -r large_s _ <<< "$(best "$large $power $what")"
      line+=$(awk -v w="$what" -v a="$small_s" -v b="$large_s" \
        'BEGIN { if (a == "NA" || b == "NA") printf "  %s NA", w; else printf "  %s %.1f", w, b / a }')
    done
    echo "$line"
  done
fi
