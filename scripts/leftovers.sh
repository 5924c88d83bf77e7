#!/usr/bin/env bash
# The leftover check of the test command. The runs have TMPDIR at a fresh folder, which must be
# empty at the end; in the places where tools that ignore TMPDIR write (/tmp, /dev/shm) only the
# names that the plug-in and its tests make count, so that other programs' files never fail it.
#   leftovers.sh list PLACE...                 our entries in the PLACEs, one path a line, sorted
#   leftovers.sh check [--mine-since STAMP] SUITE_TMP BEFORE PLACE...
#                                              fails, listing them, when SUITE_TMP holds anything
#                                              or the PLACEs hold entries of ours that the file
#                                              BEFORE (an earlier `list`) does not; SUITE_TMP
#                                              itself may lie in a PLACE. With --mine-since, only
#                                              entries of this user changed after the file STAMP
#                                              count (for places that other programs share)
set -euo pipefail

# Our names, as extended regular expressions for a whole file name (no "/": the folders above
# may have names of ours too):
ours=(
  'epubConverter_[^/]*'                                   # working folders and export files
  '[0-9a-f]{4}(-[0-9a-f]{4}){3}'                       # the zip reader's copies of archives
  '\.text[0-9a-f]{8}\.part'                            # text files being written
  'sem\.Local\\PIXMERGE_CANCELED_EVENT_[0-9]+(\.[0-9]+(\.[0-9a-f]{8})?)?'  # cancellation events
  'sem\.[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}'     # the locks of resources
  'sem\.[A-Za-z0-9]{6}'                                # a lock being made
  'sem\.namedlock-test-[0-9]+'                         # the tests' own: lock tests,
  'epubtest-[^/]*' 'epubmove-[^/]*'                          #   C++ test folders,
  '(luatest|stocklua|epubinstall|epubfuzz|epub-suite|epub-tsan|epub-sanitizer)\.[^/]*'  # script tests' folders
)
pattern=".*/($(IFS='|'; echo "${ours[*]}"))"

# Extra find tests that narrow the list (--mine-since).
narrow=()

list() {
  local place
  for place in "$@"; do
    [ -d "$place" ] || continue
    # Other programs may remove their entries while they are listed.
    find "$place" -mindepth 1 -maxdepth 1 -ignore_readdir_race -regextype posix-extended -regex "$pattern" \
      "${narrow[@]}" -print
  done | sort
}

case ${1:-} in
list)
  shift
  list "$@"
  ;;
check)
  shift
  if [ "${1:-}" = --mine-since ]; then
    narrow=(-user "$(id -u)" -newer "$2")
    shift 2
  fi
  suite_tmp=$1 before=$2
  shift 2
  left_tmp=$(find "$suite_tmp" -mindepth 1 | sort)
  suite_real=$(realpath "$suite_tmp")
  left_elsewhere=$(comm -13 <(sort "$before") <(list "$@") | while read -r path; do
    [ "$(realpath "$path")" = "$suite_real" ] || echo "$path"
  done)
  if [ -n "$left_tmp" ] || [ -n "$left_elsewhere" ]; then
    echo "FAILED: the tests left behind:" >&2
    [ -z "$left_tmp" ] || echo "$left_tmp" >&2
    [ -z "$left_elsewhere" ] || echo "$left_elsewhere" >&2
    exit 1
  fi
  echo "Nothing left behind in TMPDIR, nor anything of ours in $*."
  ;;
*)
  echo "usage: leftovers.sh list PLACE... | check [--mine-since STAMP] SUITE_TMP BEFORE PLACE..." >&2
  exit 2
  ;;
esac
