#!/bin/sh
# Installs every Debian package Orvanta needs to build, run and test. Safe to run again.
set -eu
# clang and libclang-rt-dev (libFuzzer and the sanitizer runtimes of Debian's default clang) build the
# fuzz targets (scripts/fuzz.sh). Qt 6 with its Chinese translations and the Breeze icons build and
# dress the desktop console; xvfb runs it for screenshots; cmark-gfm turns the user manual into HTML;
# poppler-utils reads the PDFs the console writes back in its tests. libxlsxwriter writes the .xlsx
# exports; the tests read the exports back with openpyxl and python-docx.
PACKAGES="cmake g++ make pkg-config libsqlcipher-dev libicu-dev libpoco-dev libsodium-dev libxlsxwriter-dev \
libgtest-dev libgmock-dev nlohmann-json3-dev libbenchmark-dev wrk chromium python3-openpyxl python3-docx \
fonts-noto-cjk imagemagick tzdata clang libclang-rt-dev \
qt6-base-dev qt6-translations-l10n libqt6svg6 breeze-icon-theme xvfb xauth cmark-gfm poppler-utils"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Node.js runs the browser tests; the machine image may already carry its own build.
command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"
if [ -n "$missing" ]; then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y $missing
fi
