#!/usr/bin/env bash
# Sets up (missing packages, configure, build into build/), runs every test, runs them all again
# built with the address, undefined-behaviour and leak checks (build-asan/), gives each fuzz target
# a short run (build-fuzz/), runs the concurrent export under the thread checker (build-tsan/), and
# fails when the runs left anything in their temporary directory, or names of ours in /tmp or
# /dev/shm.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Everything below runs with TMPDIR at a fresh folder, which must be empty at the end. Some code
# ignores TMPDIR (named semaphores live in /dev/shm; a test may unset TMPDIR), so in those places
# the names of ours that were not there before count too (scripts/leftovers.sh); other programs
# may write there meanwhile.
real_tmp=${TMPDIR:-/tmp}
suite_tmp=$(mktemp -d "$real_tmp/epub-suite.XXXXXX")
trap 'rm -rf "$suite_tmp"' EXIT
# Some tests run the host as another user, who must reach the folders made in there.
chmod 755 "$suite_tmp"
places=(/dev/shm /tmp)
[ "$(realpath "$real_tmp")" = /tmp ] || places+=("$real_tmp")
before=$(scripts/leftovers.sh list "${places[@]}")
export TMPDIR=$suite_tmp
# The JVM's performance-data files go to /tmp whatever TMPDIR says; the tests do not need them.
export JAVA_TOOL_OPTIONS="${JAVA_TOOL_OPTIONS:+$JAVA_TOOL_OPTIONS }-XX:-UsePerfData"

ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/sanitize.sh
scripts/fuzz.sh --short
scripts/tsan.sh

scripts/leftovers.sh check "$suite_tmp" <(echo "$before") "${places[@]}"
