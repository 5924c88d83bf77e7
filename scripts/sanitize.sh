#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs the whole test suite there, leak detection on: a memory error, undefined behaviour or a
# leak ends the process that has it with an error, and so fails its test.
#   scripts/sanitize.sh [CTEST-ARGS...]      e.g. scripts/sanitize.sh -R '^lua\.'
# JOBS sets the parallelism of the build and the tests (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build-asan
jobs=${JOBS:-$(nproc)}

# -O1 keeps the stack traces exact and the suite quick; no recovery, so the first error stops.
san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DEPUB_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$san -O1" -DCMAKE_CXX_FLAGS="$san -O1" \
  -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" -DCMAKE_MODULE_LINKER_FLAGS="$san" \
  >/dev/null
cmake --build "$build" -j"$jobs"

# intercept_tls_get_addr=0: GCC 12's runtime guesses the bounds of each dynamic thread-local
# block from what lies before it, and a block that happens to start 16 bytes into a page gets
# bounds read from unrelated memory, on which the leak check at exit crashes. Without the
# interception leaks are still found, and memory held through thread-local variables is still
# not taken for a leak.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:intercept_tls_get_addr=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
