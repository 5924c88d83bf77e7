#!/usr/bin/env bash
# Builds the example hosts (examples/host/host.c and host.cpp) with nothing but the compiler and
# what pkg-config says of epubplugin, as a host developer would against an installed tree, and
# runs each on a script that needs the plug-in and the host's cancellation event
# (tests/scripts/example_host.lua): exit status 0, nothing left behind, not even the event; a
# script that raises an error gives 1.
#   check_example_hosts.sh SOURCE_DIR WORK_DIR     (pkg-config must find epubplugin)
set -euo pipefail
source_dir=$1 work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }

flags=$(pkg-config --cflags --libs epubplugin) || fail "pkg-config finds no epubplugin"
echo 'error("raised on purpose")' >"$work/raises.lua"

# A library built with AddressSanitizer needs its runtime loaded first into a program built
# without it: the words that start `program` so.
with_runtime() {
  local runtime
  runtime=$(ldd "$1" | awk '$1 ~ /^libasan\.so/ {print $3}')
  if [ -n "$runtime" ]; then
    env "LD_PRELOAD=$runtime $(ldd "$1" | awk '$1 ~ /^libstdc\+\+\.so/ {print $3}')" "$@"
  else
    "$@"
  fi
}

for example in host.c host.cpp; do
  compiler=cc
  [ "$example" = host.c ] || compiler=c++
  program=$work/${example%.*}-${example#*.}
  # shellcheck disable=SC2086  # the flags are words
  $compiler "$source_dir/examples/host/$example" $flags -o "$program" ||
    fail "$example does not build with: $compiler $example $flags"

  run=$work/$example.run
  mkdir -p "$run/tmp" "$run/work"
  out=$(cd "$run/work" && TMPDIR=$run/tmp EPUB_SOURCE_DIR=$source_dir EPUB_WORK_DIR=$run/work \
          with_runtime "$program" "$source_dir/tests/scripts/example_host.lua") ||
    fail "$example: the script did not run to its end: $out"
  pid=$(sed -n 's/^host pid //p' <<<"$out")
  [ -n "$pid" ] || fail "$example: the script did not say its process: $out"
  [ ! -e "/dev/shm/sem.Local\\PIXMERGE_CANCELED_EVENT_$pid" ] || fail "$example left its cancellation event"
  [ -z "$(find "$run/tmp" -mindepth 1)" ] || fail "$example left in TMPDIR: $(find "$run/tmp" -mindepth 1)"

  status=0
  TMPDIR=$run/tmp with_runtime "$program" "$work/raises.lua" 2>"$run/raises.err" || status=$?
  [ "$status" -eq 1 ] || fail "$example: a script that raises gave status $status"
  grep -q 'raised on purpose' "$run/raises.err" || fail "$example: the error was not shown: $(cat "$run/raises.err")"
  echo "$example: built with $compiler FILE $flags, ran"
done
