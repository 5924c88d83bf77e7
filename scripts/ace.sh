#!/usr/bin/env bash
# Ace by DAISY, the accessibility checker of EPUB books, installed from npm without a browser
# of its own: it drives Debian's chromium.
#   scripts/ace.sh install          installs it into ACE_PREFIX (default /opt/ace) unless the
#                                   pinned version is there; needs write access to the prefix
#   scripts/ace.sh installed        succeeds when the pinned version is there
#   scripts/ace.sh check OUT BOOK   checks BOOK; the report is OUT/report.json (and report.html)
# Ace and chromium write their logs and profiles into OUT/.home, not into the user's home.
set -euo pipefail
prefix=${ACE_PREFIX:-/opt/ace}
version=1.4.6
program=$prefix/node_modules/.bin/ace-cli

installed() {
  [ -x "$program" ] && [ "$(node -p "require('$prefix/node_modules/@daisy/ace-cli/package.json').version" 2>/dev/null)" = "$version" ]
}

case "${1:-}" in
  install)
    installed && exit 0
    if ! mkdir -p "$prefix" 2>/dev/null || [ ! -w "$prefix" ]; then
      echo "Ace is missing. Run as root:" >&2
      echo "  PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix $prefix @daisy/ace-cli@$version" >&2
      exit 1
    fi
    # The browser puppeteer would download is not to be had; Debian's chromium stands in.
    PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$prefix" --no-audit --no-fund --loglevel=error \
      "@daisy/ace-cli@$version"
    installed
    ;;
  installed)
    installed
    ;;
  check)
    [ $# -eq 3 ] || { echo "usage: $0 check OUT BOOK" >&2; exit 2; }
    installed || { echo "Ace $version is not installed in $prefix: run scripts/setup.sh" >&2; exit 1; }
    out=$2 book=$3
    mkdir -p "$out/.home"
    HOME=$out/.home XDG_CONFIG_HOME= XDG_STATE_HOME= XDG_CACHE_HOME= \
      PUPPETEER_EXECUTABLE_PATH=/usr/bin/chromium "$program" --silent --force --outdir "$out" "$book"
    ;;
  *)
    sed -n '2,9p' "$0" >&2
    exit 2
    ;;
esac
