#!/usr/bin/env bash
# Measures what a book costs: builds the host stand-in and the plug-in, makes the seeded corpora
# (kept in BUILD_DIR/bench-work) and runs every measurement once, printing one table.
#   scripts/bench.sh [--reps N] [--only image,text,scaling,tools] [--table-out FILE]
# BUILD_DIR (default build) is the build folder to use. Not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

packages=(tidy zip unzip pandoc python3-pil python3-ebooklib time cmake build-essential)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target epubhost epubplugin >/dev/null
exec /usr/bin/python3 bench/run_bench.py --build "$build" "$@"
