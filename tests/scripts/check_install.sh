#!/usr/bin/env bash
# Checks what a host developer gets from `cmake --install` into a fresh prefix: the layout, run
# paths that leave the build tree alone and find the installed host library, the same book from
# the installed epubhost and from stock lua5.1 loading the installed plug-in, `require "epub"` in
# lua5.1 and luajit from the installed module, and the example hosts built from nothing but the
# pkg-config file.
#   check_install.sh SOURCE_DIR BUILD_DIR LIBDIR
set -euo pipefail
source_dir=$1 build_dir=$2 libdir=$3
scripts=$(cd "$(dirname "$0")" && pwd)

root=$(mktemp -d "${TMPDIR:-/tmp}/epubinstall.XXXXXX")
trap 'rm -rf "$root"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

plugindir=$libdir/epubplugin
moduledir=$libdir/lua/5.1
installed=(
  bin/epubhost
  "$libdir/libepubhost.so.0"
  "$libdir/libepubhost.so"
  "$plugindir/libepubplugin.so"
  "$moduledir/epub.so"
  include/epubplugin/hostapi/epubhost.h
  include/epubplugin/hostapi/HostServices.h
  "$libdir/pkgconfig/epubplugin.pc"
  share/man/man1/epubhost.1
  share/doc/epubplugin/README.md
  share/doc/epubplugin/docs/host-guide.md
)

prefix=$root/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$root/install.log" || { cat "$root/install.log"; fail "cmake --install"; }
for file in "${installed[@]}"; do [ -e "$prefix/$file" ] || fail "not installed: $file"; done
[ "$(readlink "$prefix/$moduledir/epub.so")" = ../../epubplugin/libepubplugin.so ] ||
  fail "epub.so is not a relative link to the plug-in: $(readlink "$prefix/$moduledir/epub.so")"
[ "$(readelf -d "$prefix/$libdir/libepubhost.so.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = libepubhost.so.0 ] ||
  fail "libepubhost.so.0 has no such soname"
# Through each name it is loaded by, each binary finds the installed host library.
for file in bin/epubhost "$plugindir/libepubplugin.so" "$moduledir/epub.so"; do
  ! readelf -d "$prefix/$file" | grep -F "$build_dir" || fail "$file has a run path into the build tree"
  found=$(ldd "$prefix/$file" | awk '$1 == "libepubhost.so.0" {print $3}')
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$prefix/$libdir/libepubhost.so.0")" ] ||
    fail "$file does not find the installed libepubhost.so.0 but ${found:-none}"
done
cmp -s "$prefix/share/doc/epubplugin/README.md" "$source_dir/README.md" || fail "README differs"
diff -r "$prefix/share/doc/epubplugin/docs" "$source_dir/docs" >/dev/null || fail "docs/ differs"

# One book, made once by the installed host (its default plug-in) and once by lua5.1 loading
# the installed plug-in: with the same ID and time stamp they are the same bytes.
mkdir "$root/tmp" "$root/work"
driver=$source_dir/tests/scripts/reproducible_export.lua
(
  export TMPDIR=$root/tmp SOURCE_DATE_EPOCH=1700000000
  cd "$root/work"
  "$prefix/bin/epubhost" "$driver" "$source_dir" "$root/work/host.epub" ID-1 ||
    fail "the installed epubhost did not make the book"
  "$scripts/stock_host.sh" lua5.1 "$prefix/$plugindir/libepubplugin.so" \
    "$driver" "$source_dir" "$root/work/stock.epub" ID-1 || fail "lua5.1 with the installed plug-in did not make the book"
)
unzip -tq "$root/work/host.epub" >/dev/null || fail "the installed host's book is broken"
cmp "$root/work/host.epub" "$root/work/stock.epub" || fail "the two hosts made different books"
[ -z "$(find "$root/tmp" -mindepth 1)" ] || fail "left behind in TMPDIR: $(find "$root/tmp" -mindepth 1)"

for interpreter in lua5.1 luajit; do
  "$scripts/check_plugin_module.sh" module "$prefix/$moduledir" "$interpreter" "$scripts/require_epub.lua" \
    "$source_dir" "$build_dir" >"$root/require.log" 2>&1 ||
    { cat "$root/require.log"; fail "require \"epub\" in $interpreter from the installed module"; }
done

# The pkg-config file names the installed tree, and the example hosts build from it alone.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --variable=plugin epubplugin)" = "$prefix/$plugindir/libepubplugin.so" ] ||
  fail "pkg-config names the plug-in $(pkg-config --variable=plugin epubplugin)"
pkg-config --print-requires epubplugin | grep -qx 'lua5.1' || fail "epubplugin.pc does not require lua5.1"
mkdir "$root/hosts"
"$scripts/check_example_hosts.sh" "$source_dir" "$root/hosts"
# The C++ side of the host services, for hosts that use log4cplus themselves.
echo '#include <hostapi/HostServices.h>' >"$root/services.cpp"
# shellcheck disable=SC2046  # the flags are words
c++ -std=c++17 -fsyntax-only $(pkg-config --cflags epubplugin log4cplus) "$root/services.cpp" ||
  fail "HostServices.h does not compile with the pkg-config flags"
