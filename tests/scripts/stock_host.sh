#!/usr/bin/env bash
# Runs a Lua script in a stock Lua 5.1 interpreter (lua5.1, luajit) that loads the plug-in
# with package.loadlib first, as any Lua host can, or that finds it as the module epub.so:
#   stock_host.sh INTERPRETER PLUGIN SCRIPT [ARG...]
#   stock_host.sh --require INTERPRETER MODULE_DIR SCRIPT [ARG...]   the script requires "epub"
# MODULE_DIR "-" leaves package.cpath as the interpreter has it, for an installed package.
set -euo pipefail
load=()
if [ "$1" = --require ]; then
  interpreter=$2 plugin=$3/epub.so
  if [ "$3" = - ]; then
    plugin=
    unset LUA_CPATH LUA_INIT
  else
    export LUA_CPATH="$3/?.so"
  fi
  shift 3
else
  interpreter=$1 plugin=$2
  load=(-e "package.loadlib('$plugin', 'register_in_engine')()")
  shift 2
fi

# A plug-in built with AddressSanitizer needs its runtime loaded before anything else, and
# libstdc++ with it so that the runtime finds the C++ functions it wraps; the interpreter has
# neither. The dynamic loader preloads them into the interpreter alone: set in LD_PRELOAD they
# would reach the programs a script starts too (epubcheck's JVM does not run under the runtime).
launcher=()
runtime=
[ -z "$plugin" ] || runtime=$(ldd "$plugin" | awk '$1 ~ /^libasan\.so/ {print $3}')
if [ -n "$runtime" ]; then
  loader=$(readelf -l "$(command -v "$interpreter")" | sed -n 's/.*Requesting program interpreter: \(.*\)]/\1/p')
  launcher=("$loader" --preload "$runtime $(ldd "$plugin" | awk '$1 ~ /^libstdc\+\+\.so/ {print $3}')")
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0:suppressions=$(cd "$(dirname "$0")" && pwd)/loader.supp"
fi
exec "${launcher[@]}" "$(command -v "$interpreter")" "${load[@]}" "$@"
