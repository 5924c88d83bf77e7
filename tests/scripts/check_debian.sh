#!/usr/bin/env bash
# Builds the Debian packages of debian/ from a copy of the sources, as a packager would
# (dpkg-buildpackage -b -us -uc), and checks them: lintian finds no error and no warning; each
# package has its copyright and changelog; the dependencies name the package of every library
# the installed files need, and the -dev package what a host build needs. Then, as root, it
# installs them with dpkg into a throwaway copy of this system (an overlay of / on a tmpfs, in a
# mount namespace of its own, so that this system stays as it was), and there builds the example
# hosts with nothing but `cc FILE $(pkg-config --cflags --libs epubplugin)`, runs them, runs the
# installed epubhost and loads the module with `require "epub"` in lua5.1 and luajit as they are.
# Without root only the packages' contents and control data are checked, and it says so.
#   check_debian.sh SOURCE_DIR        (JOBS: the build's parallelism, default 4)
set -euo pipefail
source_dir=$(cd "$1" && pwd)
scripts=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done

# Every file that debian/copyright names by path is still there (a moved file loses its notice).
while read -r pattern; do
  [ "$pattern" = '*' ] || [ -e "$source_dir/$pattern" ] || fail "debian/copyright names $pattern, which is gone"
done < <(sed -n 's/^Files: *//p' "$source_dir/debian/copyright")

root=$(mktemp -d "${TMPDIR:-/tmp}/epubinstall.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir "$root/src" "$root/tmp"
# The sources as they are, without the build trees and the repository.
tar -C "$source_dir" --exclude-vcs --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$root/src" -xf -

(cd "$root/src" && TMPDIR=$root/tmp DEB_BUILD_OPTIONS="parallel=${JOBS:-4}" \
   dpkg-buildpackage -b -us -uc >"$root/build.log" 2>&1) || { tail -40 "$root/build.log"; fail "dpkg-buildpackage"; }
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
multiarch=$(dpkg-architecture -q DEB_HOST_MULTIARCH)
packages=(epubplugin libepubhost0 epubplugin-dev)
deb() { echo "$root/${1}_${version}_${arch}.deb"; }
for package in "${packages[@]}"; do [ -f "$(deb "$package")" ] || fail "no package $package: $(ls "$root")"; done

echo "lintian:"
# It leaves files of its own in TMPDIR.
TMPDIR=$root/tmp lintian --fail-on error,warning --tag-display-limit 0 "$root/epubplugin_${version}_${arch}.changes" ||
  fail "lintian reports errors or warnings"

# Contents and control data.
lib=usr/lib/$multiarch
declare -A holds=(
  [epubplugin]="usr/bin/epubhost $lib/epubplugin/libepubplugin.so $lib/lua/5.1/epub.so usr/share/man/man1/epubhost.1.gz usr/share/doc/epubplugin/docs/host-guide.md.gz"
  [libepubhost0]="$lib/libepubhost.so.0"
  [epubplugin-dev]="usr/include/epubplugin/hostapi/epubhost.h usr/include/epubplugin/hostapi/HostServices.h $lib/libepubhost.so $lib/pkgconfig/epubplugin.pc"
)
declare -A needs=(
  [epubplugin]="libepubhost0 liblua5.1-0"
  [libepubhost0]="liblog4cplus-2.0.5"
  [epubplugin-dev]="epubplugin libepubhost0 liblua5.1-0-dev liblog4cplus-dev"
)
for package in "${packages[@]}"; do
  file=$(deb "$package")
  listing=$(dpkg-deb -c "$file" | awk '{print $6}')
  for path in ${holds[$package]} "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"; do
    grep -qx "./$path" <<<"$listing" || fail "$package lacks /$path"
  done
  depends=$(dpkg-deb -f "$file" Depends)
  names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
  for name in ${needs[$package]}; do grep -qxF "$name" <<<"$names" || fail "$package does not depend on $name: $depends"; done
  # Every library that an installed file needs comes from a package the Depends line names.
  dpkg-deb -x "$file" "$root/tree"
  while read -r binary; do
    for library in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ "$library" != libepubhost.so.0 ] || { grep -qxF libepubhost0 <<<"$names" || fail "$binary needs libepubhost0"; continue; }
      path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && /x86-64/ && !found {print $NF; found = 1}')
      [ -n "$path" ] || fail "$library, needed by $binary, is not on this machine"
      owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "$path") || fail "no package has $path"
      grep -qxF "${owner%%:*}" <<<"$names" || fail "$package lacks ${owner%%:*} (for $library): $depends"
    done
  done < <(find "$root/tree" -type f -exec sh -c 'readelf -h "$1" >/dev/null 2>&1' sh {} \; -print)
  rm -rf "$root/tree"
done

if [ "$(id -u)" -ne 0 ] || ! unshare -m --propagation private true 2>/dev/null; then
  echo "not root: the packages' contents and control data are checked, not their installation"
  exit 0
fi

# The throwaway system: this one seen through an overlay whose changes go to a tmpfs, in a mount
# namespace that ends with this script. dpkg installs into it and checks the dependencies
# against its copy of the package database.
mkdir "$root/layer" "$root/system"
cp "$(deb epubplugin)" "$(deb libepubhost0)" "$(deb epubplugin-dev)" "$root/src/"
unshare -m --propagation private /bin/bash -euo pipefail -c '
  root=$1 scripts=$2
  mount -t tmpfs -o size=2g,mode=755 tmpfs "$root/layer"
  mkdir "$root/layer/upper" "$root/layer/work"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$root/layer/upper,workdir=$root/layer/work" "$root/system"
  mount --rbind /dev "$root/system/dev"
  mount -t proc proc "$root/system/proc"
  mkdir -m 1777 "$root/system/epubcheck"
  mount --bind "$root/src" "$root/system/epubcheck"
  # The TMPDIR of this side is not there, and the /tmp there is the system'"'"'s, seen through the overlay.
  TMPDIR=/tmp/epubcheck.tmp chroot "$root/system" /bin/bash -euo pipefail -c "
    mkdir \$TMPDIR
    cd /epubcheck
    dpkg -i ./*.deb >/epubcheck/dpkg.log 2>&1 || { cat /epubcheck/dpkg.log; exit 1; }
    mkdir /tmp/epubcheck.hosts /tmp/epubcheck.work
    tests/scripts/check_example_hosts.sh /epubcheck /tmp/epubcheck.hosts
    cd /tmp/epubcheck.work
    SOURCE_DATE_EPOCH=1700000000 epubhost /epubcheck/tests/scripts/reproducible_export.lua /epubcheck book.epub ID-1
    unzip -tq book.epub
    for interpreter in lua5.1 luajit; do
      /epubcheck/tests/scripts/check_plugin_module.sh module - \$interpreter /epubcheck/tests/scripts/require_epub.lua /epubcheck /epubcheck
    done
  "
' check "$root" "$scripts" >"$root/installed.log" 2>&1 || { cat "$root/installed.log"; fail "the installed packages"; }
grep -E '^host\.c|^host\.cpp' "$root/installed.log"
echo "installed into a throwaway system: the example hosts, epubhost and require \"epub\" work"
