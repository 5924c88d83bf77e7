#!/usr/bin/env bash
# Runs a command, the test suite of scripts/test.sh, so that only its own run can fail the check
# that it left nothing behind:
#   isolated.sh COMMAND [ARG...]
# Where the machine allows (as root, or through a user namespace) COMMAND runs in a mount
# namespace with a /tmp and a /dev/shm of its own, empty at the start: what other programs make
# there meanwhile, and leave, is never seen. TMPDIR is a fresh folder in that /tmp. Afterwards the
# run fails, listing them, when TMPDIR holds anything or /tmp and /dev/shm hold names of ours
# (scripts/leftovers.sh). Where no namespace can be made (or EPUB_NO_NAMESPACE=1 asks for none),
# it says so, and counts only names of ours that this user made since the run began: names other
# users made, and names that were there before, do not count; names another program of this user
# makes meanwhile do.
# The exit status is COMMAND's, or 1 when it succeeded but left something behind.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)

# Inside the namespace: the private /tmp and /dev/shm are mounted, then COMMAND runs as the user
# that started this script.
if [ "${1:-}" = --inside ]; then
  scratch=$2 user=$3 group=$4
  shift 4
  # A checkout under /tmp stays where it is: it is bound to its place in the private /tmp first.
  project=$(cd "$scripts/.." && pwd -P)
  case "$project" in
    /tmp/*)
      mkdir -p "$scratch/tmp${project#/tmp}"
      mount --bind "$project" "$scratch/tmp${project#/tmp}"
      ;;
  esac
  mount --rbind "$scratch/tmp" /tmp
  mount -t tmpfs -o mode=1777,size=50% tmpfs /dev/shm
  as_user=()
  # Through a user namespace this is root only in name: back to the real user, whose files
  # (the semaphores, the test folders) then carry the right owner.
  [ "$user" = 0 ] || as_user=(unshare --user --map-user="$user" --map-group="$group")
  exec "${as_user[@]}" "$scripts/isolated.sh" --run "$@"
fi

# The run itself, in whatever /tmp and /dev/shm it has.
#   --run [--mine-since STAMP BEFORE] COMMAND...
if [ "${1:-}" = --run ]; then
  shift
  check_options=(check)
  if [ "${1:-}" = --mine-since ]; then
    check_options=(check --mine-since "$2")
    before=$3
    shift 3
  else
    before=/dev/null
  fi
  places=(/dev/shm /tmp)
  suite_tmp=$(mktemp -d /tmp/epub-suite.XXXXXX)
  # Some tests run the host as another user, who must reach the folders made in there.
  chmod 755 "$suite_tmp"
  status=0
  TMPDIR=$suite_tmp "$@" || status=$?
  "$scripts/leftovers.sh" "${check_options[@]}" "$suite_tmp" "$before" "${places[@]}" || { [ "$status" -ne 0 ] || status=1; }
  rm -rf "$suite_tmp"
  exit "$status"
fi

[ $# -gt 0 ] || { echo "usage: isolated.sh COMMAND [ARG...]" >&2; exit 2; }

# How to get a namespace of our own: directly as root, else through a user namespace.
namespace=()
if [ "${EPUB_NO_NAMESPACE:-0}" = 1 ]; then
  why="EPUB_NO_NAMESPACE=1"
elif [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  namespace=(unshare --mount --propagation private)
  how="as root"
elif unshare --user --map-root-user --mount true 2>/dev/null; then
  namespace=(unshare --user --map-root-user --mount --propagation private)
  how="through a user namespace"
else
  why="this user can make no mount namespace (neither root nor user namespaces)"
fi

if [ ${#namespace[@]} -gt 0 ]; then
  # The private /tmp is a folder on the disk, as /tmp is; it goes when the run ends.
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/epub-suite.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 1777 "$scratch/tmp"
  echo "isolated.sh: running in a mount namespace ($how) with a /tmp and a /dev/shm of its own"
  status=0
  "${namespace[@]}" "$scripts/isolated.sh" --inside "$scratch" "$(id -u)" "$(id -g)" "$@" || status=$?
  exit "$status"
fi

echo "isolated.sh: no private /tmp and /dev/shm: $why; only names of ours that user $(id -un) made" \
     "since the run began count, and another program of that user making them meanwhile fails the run"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/epub-suite.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
stamp=$scratch/started
touch "$stamp"
"$scripts/leftovers.sh" list /dev/shm /tmp >"$scratch/before"
status=0
"$scripts/isolated.sh" --run --mine-since "$stamp" "$scratch/before" "$@" || status=$?
exit "$status"
