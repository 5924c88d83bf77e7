#!/usr/bin/env bash
# Builds the concurrent-export test with ThreadSanitizer into build-tsan/ and runs it: several
# Lua states on threads of one process export books at once and one of them is cancelled. A data
# race in our code fails the run (exit status 66) and its report goes to standard error.
#   scripts/tsan.sh
# JOBS sets the parallelism of the build (default: 4).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/sanitizers.sh
. scripts/sanitizers.sh
build=$PWD/build-tsan
jobs=${JOBS:-4}

configure_sanitized "$build" RelWithDebInfo "$tsan_flags" "$tsan_flags"
# Only the test program and the plug-in it loads (with the host library they share).
cmake --build "$build" -j"$jobs" --target test_plugin epubplugin

scratch=$(mktemp -d "${TMPDIR:-/tmp}/epub-tsan.XXXXXX")
# A report does not stop the test, which then still removes what it made; the exit status tells.
# Reports go to a file of their own, as one of the tests captures its standard error.
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:$tsan_options:log_path=$scratch/report"
pid=
cleanup() {
  rm -rf "$scratch"
  # Should the test process die, its cancellation event would outlive it.
  if [ -n "$pid" ]; then rm -f "/dev/shm/sem.Local\\PIXMERGE_CANCELED_EVENT_$pid"; fi
}
trap cleanup EXIT

without_randomisation

status=0
TMPDIR=$scratch "${norandom[@]}" "$build/test_plugin" --gtest_filter='Concurrent*' --gtest_brief=1 \
  >"$scratch/log" 2>&1 &
pid=$!
# Bounded in time: a run still going after ten minutes is ended.
timeout 600 tail --pid="$pid" -s 0.1 -f /dev/null || kill -KILL "$pid" 2>/dev/null || true
wait "$pid" || status=$?
# The books' progress lines are left out; results and any report are shown.
grep -v -x -e Open -e InsertImage -e SetMetadata -e Close -e 'registered - ePub plug-in' "$scratch/log" >&2 || true
cat "$scratch"/report.* >&2 2>/dev/null || true
exit "$status"
