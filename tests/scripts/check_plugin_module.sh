#!/usr/bin/env bash
# Checks the plug-in as a module that any Lua 5.1 host can load.
#   check_plugin_module.sh stock PLUGIN SCRIPT  - stock lua5.1 loads it with package.loadlib and runs SCRIPT
#   check_plugin_module.sh exports PLUGIN       - only register_in_engine is exported; no copy of Lua linked in
set -euo pipefail
mode=$1 plugin=$2

case "$mode" in
stock)
  script=$3
  dir=$(mktemp -d "${TMPDIR:-/tmp}/stocklua.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
  mkdir "$dir/tmp"
  out=$(cd "$dir" && TMPDIR="$dir/tmp" lua5.1 -e "package.loadlib('$plugin', 'register_in_engine')()" "$script" "$dir")
  echo "$out"
  [ "$(head -n 1 <<<"$out")" = "registered - ePub plug-in" ] || { echo "FAILED: no registration line first" >&2; exit 1; }
  [ -z "$(find "$dir/tmp" -mindepth 1)" ] || { echo "FAILED: left behind in TMPDIR" >&2; exit 1; }
  ;;
exports)
  symbols=$(nm -D --defined-only "$plugin" | awk '{print $3}')
  [ "$symbols" = "register_in_engine" ] || { echo "FAILED: exported: $symbols" >&2; exit 1; }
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
