#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need and the accessibility checker Ace
# (when missing), then configures and builds into build/ (JOBS: the build's parallelism, default:
# the processors).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  liblua5.1-0-dev lua5.1 luajit libtidy-dev libxerces-c-dev libtinyxml2-dev
  libzip-dev zlib1g-dev
  libboost-filesystem-dev libboost-system-dev libboost-thread-dev
  libboost-chrono-dev libboost-date-time-dev libboost-dev
  liblog4cplus-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  epubcheck default-jre-headless pandoc python3 python3-ebooklib python3-lxml python3-pil python3-webencodings w3c-sgml-lib zip unzip
  groff-base
  clang libclang-rt-14-dev debian-handbook python-jinja2-doc
  debhelper lintian
  chromium
)
# Debian's npm only where no npm is there: the Node.js a machine may bring has its own, and
# conflicts with Debian's package.
command -v npm >/dev/null || packages+=(npm)

scripts/install-packages.sh "${packages[@]}"
# The accessibility checker, from npm (it runs on the chromium above).
scripts/ace.sh install

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}"
