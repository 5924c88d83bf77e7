#!/usr/bin/env bash
# Checks what a host developer or a packager gets from the build.
#   check_install.sh prefix SOURCE_DIR BUILD_DIR LIBDIR
#       `cmake --install` into a fresh prefix: the layout, run paths that leave the build tree
#       alone, the same book from the installed epubhost and from stock lua5.1 loading the
#       installed plug-in, and a host program built with the pkg-config file's flags
#   check_install.sh deb SOURCE_DIR BUILD_DIR LIBDIR
#       `cpack -G DEB`: the files under /usr, and a Depends line naming the package of every
#       library the installed files need
set -euo pipefail
mode=$1 source_dir=$2 build_dir=$3 libdir=$4
scripts=$(cd "$(dirname "$0")" && pwd)

root=$(mktemp -d "${TMPDIR:-/tmp}/epubinstall.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

plugindir=$libdir/epubplugin
installed=(
  bin/epubhost
  "$plugindir/libepubplugin.so"
  "$plugindir/libepubhost.so"
  include/epubplugin/hostapi/HostServices.h
  "$libdir/pkgconfig/epubplugin.pc"
  share/doc/epubplugin/README.md
  share/doc/epubplugin/docs/host-guide.md
)

# The sanitizer runtime, when the build has it, must come first in a program not built with it:
# the words that start `program` so.
with_runtime_of() {
  local library=$1 runtime
  shift
  runtime=$(ldd "$library" | awk '$1 ~ /^libasan\.so/ {print $3}')
  if [ -n "$runtime" ]; then
    env "LD_PRELOAD=$runtime $(ldd "$library" | awk '$1 ~ /^libstdc\+\+\.so/ {print $3}')" "$@"
  else
    "$@"
  fi
}

case "$mode" in
prefix)
  prefix=$root/prefix
  cmake --install "$build_dir" --prefix "$prefix" >"$root/install.log" || { cat "$root/install.log"; fail "cmake --install"; }
  for file in "${installed[@]}"; do [ -f "$prefix/$file" ] || fail "not installed: $file"; done
  for file in bin/epubhost "$plugindir/libepubplugin.so"; do
    ! readelf -d "$prefix/$file" | grep -F "$build_dir" || fail "$file has a run path into the build tree"
    found=$(ldd "$prefix/$file" | awk '$1 == "libepubhost.so" {print $3}')
    [ -n "$found" ] && [ "$(realpath "$found")" = "$prefix/$plugindir/libepubhost.so" ] ||
      fail "$file does not find the installed libepubhost.so but ${found:-none}"
  done
  cmp -s "$prefix/share/doc/epubplugin/README.md" "$source_dir/README.md" || fail "README differs"
  diff -r "$prefix/share/doc/epubplugin/docs" "$source_dir/docs" >/dev/null || fail "docs/ differs"

  # One book, made once by the installed host (its default plug-in) and once by lua5.1 loading
  # the installed plug-in: with the same ID and time stamp they are the same bytes.
  mkdir "$root/tmp" "$root/work"
  driver=$source_dir/tests/scripts/reproducible_export.lua
  export TMPDIR=$root/tmp SOURCE_DATE_EPOCH=1700000000
  (cd "$root/work" && "$prefix/bin/epubhost" "$driver" "$source_dir" "$root/work/host.epub" ID-1) ||
    fail "the installed epubhost did not make the book"
  (cd "$root/work" && "$scripts/stock_host.sh" lua5.1 "$prefix/$plugindir/libepubplugin.so" \
     "$driver" "$source_dir" "$root/work/stock.epub" ID-1) || fail "lua5.1 with the installed plug-in did not make the book"
  unzip -tq "$root/work/host.epub" >/dev/null || fail "the installed host's book is broken"
  cmp "$root/work/host.epub" "$root/work/stock.epub" || fail "the two hosts made different books"
  [ -z "$(find "$root/tmp" -mindepth 1)" ] || fail "left behind in TMPDIR: $(find "$root/tmp" -mindepth 1)"

  # A host program built only from what pkg-config says.
  export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
  [ "$(pkg-config --variable=plugin epubplugin)" = "$prefix/$plugindir/libepubplugin.so" ] ||
    fail "pkg-config names the plug-in $(pkg-config --variable=plugin epubplugin)"
  cat >"$root/host.cpp" <<'CPP'
#include <hostapi/HostServices.h>
#include <iostream>
int main() {
    lock_for_Lua();
    lock_for_Lua_release();
    std::cout << CommonLogger().getName() << '\n';
}
CPP
  # shellcheck disable=SC2046  # the flags are words
  g++ -std=c++17 $(pkg-config --cflags epubplugin) "$root/host.cpp" -o "$root/host" \
    $(pkg-config --libs epubplugin) -Wl,-rpath,"$(pkg-config --variable=plugindir epubplugin)" ||
    fail "a host program does not build with the pkg-config flags"
  name=$(with_runtime_of "$prefix/$plugindir/libepubhost.so" "$root/host") || fail "the host program failed"
  [ -n "$name" ] || fail "the host program got no logger"
  ;;
deb)
  (cd "$build_dir" && cpack -G DEB -B "$root/deb" >"$root/cpack.log") || { cat "$root/cpack.log"; fail "cpack"; }
  package=$(echo "$root"/deb/epubplugin_*.deb)
  [ -f "$package" ] || fail "no package in $(ls "$root/deb")"
  listing=$(dpkg-deb -c "$package" | awk '{print $6}')
  for file in "${installed[@]}"; do grep -qx "./usr/$file" <<<"$listing" || fail "not in the package: /usr/$file"; done
  # Every library the installed programs and libraries need, but the plug-in's own stand-in,
  # comes from a package that the Depends line names.
  depends=$(dpkg-deb -f "$package" Depends)
  names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
  dpkg-deb -x "$package" "$root/tree"
  for file in "$root/tree/usr/bin/epubhost" "$root/tree/usr/$plugindir"/*.so; do
    for library in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ "$library" = libepubhost.so ] && continue
      path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && /x86-64/ && !found {print $NF; found = 1}')
      [ -n "$path" ] || fail "$library, needed by $file, is not on this machine"
      owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "$path") || fail "no package has $path"
      owner=${owner%%:*}
      grep -qxF "$owner" <<<"$names" || fail "Depends lacks $owner (for $library): $depends"
    done
  done
  echo "Depends: $depends"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
