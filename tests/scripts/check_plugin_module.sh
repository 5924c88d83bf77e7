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
  # A plug-in built with AddressSanitizer needs its runtime loaded before anything else, and
  # libstdc++ with it so that the runtime finds the C++ functions it wraps; lua5.1 has neither.
  # Only lua5.1 gets them: the tools of this script are not built to run under the sanitizer.
  launcher=()
  runtime=$(ldd "$plugin" | awk '$1 ~ /^libasan\.so/ {print $3}')
  if [ -n "$runtime" ]; then
    launcher=(env "LD_PRELOAD=$runtime $(ldd "$plugin" | awk '$1 ~ /^libstdc\+\+\.so/ {print $3}')")
  fi
  out=$(cd "$dir" && TMPDIR="$dir/tmp" "${launcher[@]}" lua5.1 -e "package.loadlib('$plugin', 'register_in_engine')()" "$script" "$dir")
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
