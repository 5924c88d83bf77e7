#!/usr/bin/env bash
# The test command's leftover check (scripts/leftovers.sh) on fake /tmp and /dev/shm folders:
# a stray of each kind the plug-in and its tests make fails it, each alone, and is listed; other
# programs' files, and ours that were there before, do not; with --mine-since neither do ours of
# another user or last changed before the run.
#   check_leftovers.sh SOURCE_DIR
set -euo pipefail
check=$1/scripts/leftovers.sh
root=$(mktemp -d "${TMPDIR:-/tmp}/epubtest-leftovers.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

tmp=$root/tmp shm=$root/shm
suite=$tmp/epub-suite.Q1w2E3
mkdir -p "$tmp" "$shm" "$suite"
touch "$tmp/epubConverter_00aa11bb.tmp"  # ours, but there before the run
"$check" list "$tmp" "$shm" >"$root/before"

runs_clean() { "$check" check "$suite" "$root/before" "$tmp" "$shm" >"$root/out" 2>&1; }

ours=(
  "$tmp/epubConverter_0f3a9b2c.tmp"
  "$tmp/0a1b-2c3d-4e5f-6a7b"
  "$tmp/.text0123abcd.part"
  "$shm/sem.Local\\PIXMERGE_CANCELED_EVENT_4242"
  "$shm/sem.417369e0-6dfc-54c6-b834-a6f47cf5982f"
  "$shm/sem.Ab3dE9"
  "$shm/sem.namedlock-test-4242"
  "$shm/epubmove-1a2b-3c4d"
  "$tmp/epubtest-1a2b-3c4d-5e6f"
  "$tmp/luatest.Ab12Cd" "$tmp/stocklua.Ab12Cd" "$tmp/epubinstall.Ab12Cd" "$tmp/epubfuzz.Ab12Cd12"
  "$tmp/epub-tsan.Ab12Cd" "$tmp/epub-sanitizer.Ab12Cd" "$tmp/epub-suite.Ab12Cd"
  "$suite/epubConverter_0f3a9b2c.tmp"  # anything at all in the run's own TMPDIR
  "$suite/notes.txt"
)
foreign=(
  "$tmp/systemd-private-0a1b2c-colord.service-x" "$tmp/hsperfdata_root" "$tmp/tmp.Xy12Ab34"
  "$tmp/0A1B-2C3D-4E5F-6A7B" "$tmp/0a1b-2c3d-4e5f" "$tmp/0a1b-2c3d-4e5f-6a7b.zip"
  "$tmp/epubConverter.log" "$tmp/.text0123.part" "$tmp/.editor.swp"
  "$shm/sem.mp-k3j4h5g6" "$shm/sem.other" "$shm/pulse-shm-12345" "$shm/sem.Local\\OTHER_EVENT_1"
)

runs_clean || fail "a clean run fails: $(cat "$root/out")"
for stray in "${ours[@]}"; do
  mkdir -p "$(dirname "$stray")"
  touch "$stray"
  ! runs_clean || fail "not seen: $stray"
  grep -qxF "$stray" "$root/out" || fail "not listed: $stray in $(cat "$root/out")"
  rm -f "$stray"
done
runs_clean || fail "fails once the strays are gone: $(cat "$root/out")"

for file in "${foreign[@]}"; do touch "$file"; done
runs_clean || fail "other programs' files fail it: $(cat "$root/out")"

# With --mine-since, for places other programs share: only this user's entries changed after the
# stamp count, so a name of ours that another user made, or that was last changed before the
# run, passes; a new one of this user's still fails.
for file in "${foreign[@]}"; do rm -f "$file"; done
touch "$root/stamp"
runs_clean_mine() { "$check" check --mine-since "$root/stamp" "$suite" "$root/before" "$tmp" "$shm" >"$root/out" 2>&1; }
touch -d '1 hour ago' "$tmp/epubConverter_0ld00000.tmp"
runs_clean_mine || fail "a name changed before the run counts: $(cat "$root/out")"
rm "$tmp/epubConverter_0ld00000.tmp"
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  touch "$shm/sem.Local\\PIXMERGE_CANCELED_EVENT_4243"
  chown nobody "$shm/sem.Local\\PIXMERGE_CANCELED_EVENT_4243"
  runs_clean_mine || fail "another user's name counts: $(cat "$root/out")"
  rm "$shm/sem.Local\\PIXMERGE_CANCELED_EVENT_4243"
fi
touch "$tmp/epubConverter_0e1a2b3c.tmp"
! runs_clean_mine || fail "a new name of this user's passes with --mine-since"
grep -qxF "$tmp/epubConverter_0e1a2b3c.tmp" "$root/out" || fail "not listed with --mine-since: $(cat "$root/out")"
