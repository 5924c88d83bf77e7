#!/usr/bin/env bash
# Runs one Lua test script in the host stand-in, in a private temporary directory.
#   run_lua_test.sh EPUBHOST SCRIPT SOURCE_DIR BUILD_DIR
# The script gets arg[1] = source dir, arg[2] = build dir, arg[3] = a fresh work dir (also the
# current directory), and the same as EPUB_SOURCE_DIR, EPUB_BUILD_DIR, EPUB_WORK_DIR. It fails by
# raising an error. Anything it leaves in TMPDIR fails the test too.
set -euo pipefail
host=$1 script=$2 source_dir=$3 build_dir=$4

root=$(mktemp -d "${TMPDIR:-/tmp}/luatest.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir "$root/tmp" "$root/work"

export TMPDIR="$root/tmp" EPUB_SOURCE_DIR="$source_dir" EPUB_BUILD_DIR="$build_dir" EPUB_WORK_DIR="$root/work"
cd "$root/work"
status=0
"$host" "$script" "$source_dir" "$build_dir" "$root/work" || status=$?
# 77: the script found what it needs missing and skipped itself (CTest's SKIP_RETURN_CODE).
if [ "$status" -eq 77 ]; then exit 77; fi
if [ "$status" -ne 0 ]; then
  echo "FAILED: $script exited with status $status" >&2
  exit "$status"
fi

left=$(find "$root/tmp" -mindepth 1)
if [ -n "$left" ]; then
  echo "FAILED: left behind in TMPDIR:" >&2
  echo "$left" >&2
  exit 1
fi
