#!/usr/bin/env bash
# Runs a Lua script in a stock Lua 5.1 interpreter (lua5.1, luajit) that loads the plug-in
# with package.loadlib first, as any Lua host can:
#   stock_host.sh INTERPRETER PLUGIN SCRIPT [ARG...]
set -euo pipefail
interpreter=$1 plugin=$2
shift 2

# A plug-in built with AddressSanitizer needs its runtime loaded before anything else, and
# libstdc++ with it so that the runtime finds the C++ functions it wraps; the interpreter has
# neither. Only the interpreter gets them: the tools of the calling script are not built to run
# under the sanitizer.
launcher=()
runtime=$(ldd "$plugin" | awk '$1 ~ /^libasan\.so/ {print $3}')
if [ -n "$runtime" ]; then
  launcher=(env "LD_PRELOAD=$runtime $(ldd "$plugin" | awk '$1 ~ /^libstdc\+\+\.so/ {print $3}')")
fi
exec "${launcher[@]}" "$interpreter" -e "package.loadlib('$plugin', 'register_in_engine')()" "$@"
