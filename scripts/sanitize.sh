#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs the whole test suite there, leak detection on: a memory error, undefined behaviour or a
# leak ends the process that has it with an error, and fails the run. With --thread, builds with
# ThreadSanitizer into build-tsan-suite/ instead (scripts/tsan.sh has build-tsan/ for its one
# test): a data race or a lock taken in two orders fails it.
#   scripts/sanitize.sh [--thread] [CTEST-ARGS...]      e.g. scripts/sanitize.sh -R '^lua\.'
# JOBS sets the parallelism of the build and the tests (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/sanitizers.sh
. scripts/sanitizers.sh
mode=address
if [ "${1:-}" = --thread ]; then
  mode=thread
  shift
fi
jobs=${JOBS:-$(nproc)}

# -O1 keeps the stack traces exact and the suite quick; no recovery, so the first error stops.
# The package test builds the packages from the sources with Debian's flags, not from this tree:
# it would only run once more.
if [ "$mode" = thread ]; then
  build=$PWD/build-tsan-suite
  san=$tsan_flags
else
  build=$PWD/build-asan
  san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
fi
configure_sanitized "$build" Debug "$san -O1" "$san" -DEPUB_PACKAGE_TEST=OFF
cmake --build "$build" -j"$jobs"

# Reports go to files too: many tests run the host and look at its exit status only, some
# expect it to fail, and an error there must not pass unseen. Some tests run the host as
# another user, who must be able to write its report.
reports=$(mktemp -d "${TMPDIR:-/tmp}/epub-sanitizer.XXXXXX")
trap 'rm -rf "$reports"' EXIT
chmod 1777 "$reports"

# intercept_tls_get_addr=0: GCC 12's runtime guesses the bounds of each dynamic thread-local
# block from what lies before it, and a block that happens to start 16 bytes into a page gets
# bounds read from unrelated memory, on which the leak check at exit crashes. Without the
# interception leaks are still found, and memory held through thread-local variables is still
# not taken for a leak.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
# A report ends the process that has it.
export TSAN_OPTIONS="halt_on_error=1:$tsan_options:log_path=$reports/tsan"
status=0
norandom=()
if [ "$mode" = thread ]; then without_randomisation; fi
"${norandom[@]}" ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" || status=$?

# Every report counts but the runtime's notice, printed once by each process that switches
# stacks, that it does not fully support makecontext and swapcontext.
notice="^==[0-9]*==WARNING: ASan doesn't fully support makecontext/swapcontext"
found=()
for file in "$reports"/*; do
  [ -e "$file" ] && grep -q -v "$notice" "$file" && found+=("$file")
done
if [ ${#found[@]} -gt 0 ]; then
  echo "FAILED: the sanitizers reported:" >&2
  for file in "${found[@]}"; do
    echo "--- ${file##*/}" >&2
    cat "$file" >&2
  done
  status=1
fi
exit "$status"
