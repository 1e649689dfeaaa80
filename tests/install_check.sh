#!/bin/sh
# Installs the build into a temporary prefix and checks that desktops and the programs find what they
# need there: both programs, the default site with the phone client, the console's menu entry and icon.
set -eu
BUILD=${1:?usage: install_check.sh BUILD_FOLDER}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$BUILD" --prefix "$prefix" >/dev/null
status=0
for file in bin/orvanta-server bin/orvanta-console share/orvanta/Web/Template/Default share/orvanta/Web/m/index.html \
    share/applications/orvanta-console.desktop share/icons/hicolor/scalable/apps/orvanta-console.svg; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file"; status=1; }
done
# The phone client's service worker carries the digest of its files, as the build stages it.
if grep -q '__SHELL_VERSION__' "$prefix/share/orvanta/Web/m/sw.js" 2>/dev/null; then
    echo "the phone client's service worker is installed without its version"; status=1
fi
desktop="$prefix/share/applications/orvanta-console.desktop"
grep -qx 'Exec=orvanta-console' "$desktop" || { echo "the menu entry does not start orvanta-console"; status=1; }
grep -qx 'Icon=orvanta-console' "$desktop" || { echo "the menu entry names another icon"; status=1; }
if command -v desktop-file-validate >/dev/null 2>&1; then desktop-file-validate "$desktop" || status=1; fi
"$prefix/bin/orvanta-console" --version | grep -q '^orvanta-console ' || { echo "the installed console does not run"; status=1; }
[ $status -eq 0 ] && echo "install: programs, site, menu entry and icon in place"
exit $status
