#!/usr/bin/env bash
# The test command's isolation (scripts/isolated.sh), while another program makes names of ours
# in /tmp and /dev/shm (some before the run starts, some while it runs, kept until it is over)
# and makes and removes others all the time: a run that leaves nothing passes; a run that leaves
# a name of ours in TMPDIR, /tmp or /dev/shm fails and names it; a failing run keeps its exit
# status. Each way the machine offers is tried: a namespace as root, a namespace through a user
# namespace (as nobody), and no namespace, where the run says so, another user's names do not
# count and this user's do. That last needs a machine where nothing else of this user runs: as
# root the test makes one, a mount namespace with an empty /tmp and /dev/shm; otherwise it leaves
# that part out.
#   check_isolation.sh SOURCE_DIR [--without-namespace]
set -euo pipefail
isolated=$1/scripts/isolated.sh
part=${2:-}
root=$(mktemp -d "${TMPDIR:-/tmp}/epubtest-isolation.XXXXXX")
chmod 1777 "$root"
noise_pid=
stop_noise() {
  if [ -n "$noise_pid" ]; then
    touch "$root/stop"
    wait "$noise_pid" || true
    noise_pid=
  fi
}
trap 'stop_noise; rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

as_nobody=()
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# The other program, run by the words given: names of ours made before the run, more made once
# the run has started (it says so on the pipe "started", and hears back on "made"), all kept
# until the program is stopped; and names made and removed again and again meanwhile. No process
# has a pid above pid_max (4194304), so its events are no one's.
start_noise() {
  rm -f "$root/stop" "$root/ready" "$root/started" "$root/made"
  mkfifo -m 666 "$root/started" "$root/made"
  "$@" bash -c '
    root=$1
    kept=(/tmp/epubConverter_0badf00d.tmp "/dev/shm/sem.Local\\PIXMERGE_CANCELED_EVENT_99999$$")
    late=(/tmp/luatest.noise$$ /tmp/epubConverter_1a7e0000.tmp "/dev/shm/sem.Local\\PIXMERGE_CANCELED_EVENT_99998$$")
    trap "rm -rf \"\${kept[@]}\" \"\${late[@]}\" /tmp/epubConverter_*.noise /dev/shm/sem.0badf00d-1111-*" EXIT
    touch "${kept[@]}" "$root/ready"
    read -r _ <"$root/started"
    touch "${late[@]}"
    echo made >"$root/made"
    n=0
    while [ ! -e "$root/stop" ]; do
      n=$((n + 1))
      churn=("/tmp/epubConverter_$(printf %08x $n).noise" "/dev/shm/sem.0badf00d-1111-4000-8000-$(printf %012d $n)")
      touch "${churn[@]}"
      sleep 0.01
      rm -f "${churn[@]}"
    done
  ' noise "$root" &
  noise_pid=$!
  while [ ! -e "$root/ready" ]; do sleep 0.01; done
}

# run MODE NOISE_OF EXPECTED_STATUS COMMAND: isolated.sh in MODE (root, user, none) runs COMMAND
# beside the noise of NOISE_OF (this user, or nobody); its output is kept in $root/out. The
# pipes reach the command through inherited descriptors, whatever /tmp it sees.
run() {
  local mode=$1 noise_of=$2 expected=$3 command=$4
  local as=() env=(env "TMPDIR=$root") noise_as=()
  [ "$mode" != user ] || as=("${as_nobody[@]}")
  [ "$mode" != none ] || env+=(EPUB_NO_NAMESPACE=1)
  [ "$noise_of" = this ] || noise_as=("${as_nobody[@]}")
  start_noise "${noise_as[@]}"
  local status=0
  "${as[@]}" "${env[@]}" "$isolated" bash -c 'echo started >&7; read -r _ <&8; '"$command" \
    7<>"$root/started" 8<>"$root/made" >"$root/out" 2>&1 || status=$?
  stop_noise
  [ "$status" -eq "$expected" ] ||
    fail "$mode, noise of $noise_of user, '$command': status $status, not $expected: $(cat "$root/out")"
}

if [ "$part" = --without-namespace ]; then
  run none nobody 0 true
  grep -q "no private /tmp and /dev/shm" "$root/out" || fail "no namespace, and not said: $(cat "$root/out")"
  run none this 1 true
  grep -qxF /tmp/epubConverter_1a7e0000.tmp "$root/out" || fail "this user's name, made during the run, not seen: $(cat "$root/out")"
  ! grep -qF /tmp/epubConverter_0badf00d.tmp "$root/out" || fail "a name made before the run counted: $(cat "$root/out")"
  exit 0
fi

modes=()
if [ "$(id -u)" -eq 0 ]; then
  modes=(root)
  [ "${#as_nobody[@]}" -eq 0 ] || modes+=(user)
elif unshare --user --map-root-user --mount true 2>/dev/null; then
  modes=(user)
else
  echo "skipped: no namespace can be made here"
  exit 77
fi

# A command that leaves one name of ours, and the line of the listing that names it.
strays=(
  'touch "$TMPDIR/anything"|/tmp/epub-suite\.[^/]+/anything'
  'touch /tmp/epubConverter_12345678.tmp|/tmp/epubConverter_12345678\.tmp'
  'touch "/dev/shm/sem.Local\PIXMERGE_CANCELED_EVENT_4242"|/dev/shm/sem\.Local\\PIXMERGE_CANCELED_EVENT_4242'
)
for mode in "${modes[@]}"; do
  run "$mode" this 0 true
  grep -q "mount namespace" "$root/out" || fail "$mode: not run in a namespace: $(cat "$root/out")"
  for stray in "${strays[@]}"; do
    run "$mode" this 1 "${stray%%|*}"
    grep -qxE "${stray#*|}" "$root/out" || fail "$mode: '${stray%%|*}' not listed: $(cat "$root/out")"
  done
  run "$mode" this 3 'exit 3'
done

if [ "${#as_nobody[@]}" -gt 0 ]; then
  mkdir -m 1777 "$root/quiet"
  # A checkout under /tmp is bound to its place in the quiet /tmp first, as isolated.sh binds it.
  unshare --mount --propagation private bash -euo pipefail -c '
    source=$(cd "$3" && pwd -P)
    case "$source" in
      /tmp/*) mkdir -p "$1${source#/tmp}" && mount --bind "$source" "$1${source#/tmp}" ;;
    esac
    mount --rbind "$1" /tmp
    mount -t tmpfs -o mode=1777 tmpfs /dev/shm
    TMPDIR=/tmp "$2" "$3" --without-namespace
  ' quiet "$root/quiet" "$0" "$1" || fail "without a namespace"
  modes+=(none)
fi
echo "isolation holds in: ${modes[*]}"
