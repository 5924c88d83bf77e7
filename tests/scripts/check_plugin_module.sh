#!/usr/bin/env bash
# Checks the plug-in as a module that any Lua 5.1 host can load.
#   check_plugin_module.sh stock PLUGIN INTERPRETER SCRIPT SOURCE_DIR BUILD_DIR
#       a stock interpreter (lua5.1, luajit) loads it with package.loadlib and runs SCRIPT with the
#       arguments of the Lua tests: SOURCE_DIR, BUILD_DIR and a fresh work folder
#   check_plugin_module.sh module MODULE_DIR INTERPRETER SCRIPT SOURCE_DIR BUILD_DIR
#       the same, but SCRIPT loads the plug-in with `require "epub"` from MODULE_DIR/epub.so
#   check_plugin_module.sh exports PLUGIN
#       only register_in_engine and luaopen_epub are exported; no copy of Lua linked in
set -euo pipefail
mode=$1 plugin=$2

case "$mode" in
stock | module)
  interpreter=$3 script=$4 source_dir=$5 build_dir=$6
  load=("$interpreter" "$plugin")
  [ "$mode" = stock ] || load=(--require "$interpreter" "$plugin")
  dir=$(mktemp -d "${TMPDIR:-/tmp}/stocklua.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
  mkdir "$dir/tmp" "$dir/work"
  out=$(cd "$dir/work" && TMPDIR="$dir/tmp" "$(dirname "$0")/stock_host.sh" "${load[@]}" \
          "$script" "$source_dir" "$build_dir" "$dir/work")
  echo "$out"
  [ "$(head -n 1 <<<"$out")" = "registered - ePub plug-in" ] || { echo "FAILED: no registration line first" >&2; exit 1; }
  [ -z "$(find "$dir/tmp" -mindepth 1)" ] || { echo "FAILED: left behind in TMPDIR" >&2; exit 1; }
  ;;
exports)
  symbols=$(nm -D --defined-only "$plugin" | awk '{print $3}' | sort | tr '\n' ' ')
  [ "$symbols" = "luaopen_epub register_in_engine " ] || { echo "FAILED: exported: $symbols" >&2; exit 1; }
  dynamic=$(readelf -d "$plugin")
  if grep -q 'NEEDED.*liblua' <<<"$dynamic"; then
    echo "FAILED: the plug-in links its own Lua" >&2
    exit 1
  fi
  grep -q ' lua_pushcclosure$' <<<"$(nm -D --undefined-only "$plugin")" || { echo "FAILED: Lua API not taken from the host" >&2; exit 1; }
  grep -q 'RUNPATH.*\$ORIGIN' <<<"$dynamic" || { echo "FAILED: no \$ORIGIN run path" >&2; exit 1; }
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
