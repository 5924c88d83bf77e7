#!/usr/bin/env bash
# Measures what a book costs: builds the host stand-in and the plug-in, makes the seeded corpora
# (kept in BUILD_DIR/bench-work) and runs every measurement once, printing one table.
#   scripts/bench.sh [--reps N] [--only image,text,scaling,tools] [--table-out FILE]
# BUILD_DIR (default build) is the build folder to use. Not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

# What the build needs comes with the set-up; the measurements need their peers as well.
scripts/setup.sh >/dev/null
scripts/install-packages.sh tidy zip unzip pandoc python3-pil python3-ebooklib time
# Calibre is a peer only: without it its row is marked unavailable.
scripts/install-packages.sh calibre || echo "calibre could not be installed; its row is marked unavailable" >&2

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target epubhost epubplugin bench_export_floor >/dev/null
exec /usr/bin/python3 bench/run_bench.py --build "$build" "$@"
