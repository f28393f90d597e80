#!/usr/bin/env bash
# Installs the Debian packages that building and testing velkor need, when missing, and the
# further Debian packages named as arguments.
set -euo pipefail
needed="r-base-dev r-cran-rcpp libsbml5-dev r-cran-testthat r-cran-desolve pkg-config libxml2-dev valgrind"
needed="$needed $*"
missing=""
for p in $needed; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -z "$missing" ]; then
  exit 0
fi
if [ "$(id -u)" != "0" ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "velkor needs these Debian packages:$missing" >&2
  echo "install them as root with: apt-get install$missing" >&2
  exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing >/dev/null
