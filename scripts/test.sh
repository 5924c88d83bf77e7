#!/usr/bin/env bash
# Sets up (missing packages, configure, build into build/), runs every test, runs them all again
# built with the address, undefined-behaviour and leak checks (build-asan/), gives each fuzz target
# a short run (build-fuzz/), runs the concurrent export under the thread checker (build-tsan/), and
# fails when the runs left anything in the temporary directory or in /dev/shm.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Everything below runs with TMPDIR at a fresh folder, which must be empty at the end. Some tools
# ignore TMPDIR (named semaphores live in /dev/shm, Java writes into /tmp), so those are compared
# with what they held before. The repository itself may lie under /tmp and is left out.
real_tmp=${TMPDIR:-/tmp}
suite_tmp=$(mktemp -d "$real_tmp/epub-suite.XXXXXX")
trap 'rm -rf "$suite_tmp"' EXIT
# Some tests run the host as another user, who must reach the folders made in there.
chmod 755 "$suite_tmp"
places=(/dev/shm /tmp)
[ "$(realpath "$real_tmp")" = /tmp ] || places+=("$real_tmp")
snapshot() {
  find "${places[@]}" -mindepth 1 -maxdepth 2 \( -path "$suite_tmp" -o -path "$PWD" \) -prune \
    -o -print 2>/dev/null | sort
}
before=$(snapshot)
export TMPDIR=$suite_tmp
# The JVM's performance-data files go to /tmp whatever TMPDIR says; the tests do not need them.
export JAVA_TOOL_OPTIONS="${JAVA_TOOL_OPTIONS:+$JAVA_TOOL_OPTIONS }-XX:-UsePerfData"

ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/sanitize.sh
scripts/fuzz.sh --short
scripts/tsan.sh

left_tmp=$(find "$suite_tmp" -mindepth 1 | sort)
left_elsewhere=$(comm -13 <(echo "$before") <(snapshot))
if [ -n "$left_tmp" ] || [ -n "$left_elsewhere" ]; then
  echo "FAILED: the tests left behind:" >&2
  [ -z "$left_tmp" ] || echo "$left_tmp" >&2
  [ -z "$left_elsewhere" ] || echo "$left_elsewhere" >&2
  exit 1
fi
echo "Nothing left behind in TMPDIR or in ${places[*]}."
