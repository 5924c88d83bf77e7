#!/usr/bin/env bash
# The leftover check of the test command. The runs have TMPDIR at a fresh folder, which must be
# empty at the end; in the places where tools that ignore TMPDIR write (/tmp, /dev/shm) only the
# names that the plug-in and its tests make count, so that other programs' files never fail it.
#   leftovers.sh list PLACE...                 our entries in the PLACEs, one path a line, sorted
#   leftovers.sh check SUITE_TMP BEFORE PLACE... fails, listing them, when SUITE_TMP holds anything
#                                              or the PLACEs hold entries of ours that the file
#                                              BEFORE (an earlier `list`) does not; SUITE_TMP
#                                              itself may lie in a PLACE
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

list() {
  local place
  for place in "$@"; do
    [ -d "$place" ] || continue
    find "$place" -mindepth 1 -maxdepth 1 -regextype posix-extended -regex "$pattern" -print
  done | sort
}

case ${1:-} in
list)
  shift
  list "$@"
  ;;
check)
  suite_tmp=$2 before=$3
  shift 3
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
  echo "usage: leftovers.sh list PLACE... | check SUITE_TMP BEFORE PLACE..." >&2
  exit 2
  ;;
esac
