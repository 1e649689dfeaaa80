#!/bin/sh
# Fails when a source file includes a project header of its own layer's superiors. The layers, lowest
# first; a folder may include its own headers and those of the folders listed before it. export (the
# document writers) sits under web, whose downloads use it; it includes no web header.
set -eu
SRC=${1:?usage: layering_check.sh SRC_FOLDER}
allowed() {
    case $1 in
        base) echo "base" ;;
        storage) echo "base storage" ;;
        school) echo "base storage school" ;;
        export) echo "base storage school export" ;;
        web) echo "base storage school export web" ;;
        host) echo "base storage school web export host" ;;
        admin) echo "base storage school web export host admin" ;;
        server) echo "base storage school export web host server" ;;
        *) echo "" ;;
    esac
}
status=0
for dir in "$SRC"/*/; do
    layer=$(basename "$dir")
    ok=$(allowed "$layer")
    if [ -z "$ok" ]; then
        echo "unknown layer folder: $layer"; status=1; continue
    fi
    for file in $(find "$dir" -name '*.h' -o -name '*.cpp'); do
        for used in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' "$file" | sort -u); do
            case " $ok " in
                *" $used "*) ;;
                *) echo "$file includes a header of '$used', above or beside '$layer'"; status=1 ;;
            esac
        done
    done
done
[ $status -eq 0 ] && echo "layering: every include points downwards"
exit $status
