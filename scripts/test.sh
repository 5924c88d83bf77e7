#!/usr/bin/env bash
# Sets up (missing packages, configure, build into build/), runs every test, runs them all again
# built with the address, undefined-behaviour and leak checks (build-asan/), gives each fuzz target
# a short run (build-fuzz/), runs the concurrent export under the thread checker (build-tsan/), and
# fails when the runs left anything in their temporary directory, or names of ours in /tmp or
# /dev/shm. The runs have a /tmp and a /dev/shm of their own where the machine allows, so that
# nothing other programs do there can fail them (scripts/isolated.sh).
# JOBS sets the parallelism of the builds and the tests (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-$(nproc)}
scripts/setup.sh

# The JVM's performance-data files go to /tmp whatever TMPDIR says; the tests do not need them.
export JAVA_TOOL_OPTIONS="${JAVA_TOOL_OPTIONS:+$JAVA_TOOL_OPTIONS }-XX:-UsePerfData"
# shellcheck disable=SC2016  # expanded by the shell inside
scripts/isolated.sh bash -euo pipefail -c '
  ctest --test-dir build --output-on-failure -j"$JOBS"
  scripts/sanitize.sh
  scripts/fuzz.sh --short
  scripts/tsan.sh
'
