#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them in turn.
#   scripts/fuzz.sh            long run: 600 seconds per target
#   scripts/fuzz.sh SECONDS    SECONDS per target
#   scripts/fuzz.sh --short    bounded run of about a minute in all (CI)
# The corpora grow in build-fuzz/corpus/<target>, seeded afresh from the test fixtures on every
# run; logs and crash artefacts go to build-fuzz/logs and build-fuzz/artifacts. Before fuzzing,
# each target runs every seed once and whole (the markup seeds include deeply nested pages);
# an input that takes longer than the target's time limit fails the run. Each target runs
# with TMPDIR in a private folder that is removed afterwards and, as root, with a private
# /dev/shm, so nothing of a run stays behind. Fails when any target finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
targets=(zip_reader markup xml_compare css)

seconds=600
case "${1:-}" in
  "") ;;
  --short) seconds=20 ;;
  *[!0-9]* | 0) echo "usage: scripts/fuzz.sh [--short | SECONDS]" >&2; exit 2 ;;
  *) seconds=$1 ;;
esac

# Configured every time, so that a target added since the tree was made is known to it.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DEPUB_FUZZERS=ON -DEPUB_BENCHMARKS=OFF >/dev/null
mkdir -p "$build/logs" "$build/artifacts"
if ! cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}" >"$build/logs/build.log" 2>&1; then
  tail -30 "$build/logs/build.log" >&2
  exit 1
fi

rm -rf "$build/seeds"
/usr/bin/python3 tests/fuzz/make_corpus.py "$root" "$build/seeds"

private=$(mktemp -d "${TMPDIR:-/tmp}/epubfuzz.XXXXXXXX")
trap 'rm -rf "$private"' EXIT

# As root the target gets a /dev/shm of its own, which disappears with it, crash or not.
# Otherwise the names the target leaves there are reported (not removed: other programs share it).
isolate=()
if [ "$(id -u)" -eq 0 ] && unshare -m --propagation private true 2>/dev/null; then
  isolate=(unshare -m --propagation private sh -c 'mount -t tmpfs -o size=256m tmpfs /dev/shm && exec "$@"' fuzz)
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

declare -A maxlen=([zip_reader]=65536 [markup]=16384 [xml_compare]=16384 [css]=16384)
# Seconds one input may take (sanitized build). A page's cost grows with its size, whatever its
# nesting: the largest markup seed (1.2 MB of nested divs) takes a few seconds, where it once
# took minutes.
declare -A timeout=([zip_reader]=60 [markup]=30 [xml_compare]=60 [css]=30)
failed=()
summary=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$private/$target"
  ls /dev/shm >"$private/shm-before" 2>/dev/null || true
  echo "fuzz_$target: every seed, then $seconds s"
  status=0
  # Named one by one, without -max_len, the seeds run once each and whole.
  TMPDIR=$private/$target "${isolate[@]}" "$build/fuzz_$target" \
    -timeout="${timeout[$target]}" -close_fd_mask=1 -artifact_prefix="$build/artifacts/$target-" \
    "$build/seeds/$target"/* >"$build/logs/$target-seeds.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    summary+=("fuzz_$target: a seed failed or took over ${timeout[$target]} s, see $build/logs/$target-seeds.log")
    grep -E "ERROR|SUMMARY|ALARM|Running:|Test unit written" "$build/logs/$target-seeds.log" | tail -5 >&2 || true
    continue
  fi
  TMPDIR=$private/$target "${isolate[@]}" "$build/fuzz_$target" \
    -max_total_time="$seconds" -timeout="${timeout[$target]}" -max_len="${maxlen[$target]}" -close_fd_mask=1 \
    -print_final_stats=1 -dict="tests/fuzz/$target.dict" -artifact_prefix="$build/artifacts/$target-" \
    "$corpus" "$build/seeds/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    summary+=("fuzz_$target: FAULT after ${runs:-?} executions, see $log")
    grep -E "ERROR|SUMMARY|fuzz target:|Test unit written" "$log" | head -20 >&2 || true
  else
    summary+=("fuzz_$target: ${runs:-?} executions, no fault")
  fi
  # After a crash the target had no chance to tidy up; a clean finish must leave nothing.
  if [ "$status" -eq 0 ] && [ -n "$(ls -A "$private/$target")" ]; then
    failed+=("$target")
    summary+=("fuzz_$target: left files in its temporary directory: $(ls -A "$private/$target" | head -5 | tr '\n' ' ')")
  fi
  if [ ${#isolate[@]} -eq 0 ]; then
    left=$(ls /dev/shm 2>/dev/null | comm -13 "$private/shm-before" - || true)
    [ -z "$left" ] || summary+=("fuzz_$target: new in /dev/shm since it started (maybe not its own): $left")
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (artefacts in $build/artifacts)" >&2
  exit 1
fi
