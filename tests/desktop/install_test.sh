#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs: the program, its
# menu entry, its icons in the hicolor theme, the software-centre metadata and the manual page.
# Usage: install_test.sh BUILD-DIR CMAKE
set -u
build=$1
cmake=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL (install): $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 || { cat "$prefix/install.log"; fail "cmake --install failed"; }
[ -x "$prefix/games/kruglauf" ] || fail "no executable games/kruglauf"
[ -f "$prefix/share/man/man6/kruglauf.6.gz" ] || fail "no manual page man6/kruglauf.6.gz"
[ -f "$prefix/share/metainfo/example.brewco.kruglauf.metainfo.xml" ] || fail "no software-centre metadata"
entry=$prefix/share/applications/kruglauf.desktop
[ -f "$entry" ] || fail "no menu entry"
grep -q '^Exec=kruglauf %f$' "$entry" || fail "the menu entry does not start kruglauf (with a recorded game's file)"
grep -q '^MimeType=application/x-kruglauf-replay;$' "$entry" || fail "the menu entry does not take recorded games"
[ -f "$prefix/share/mime/packages/kruglauf-replay.xml" ] || fail "no file type for recorded games"
grep -q '^Icon=kruglauf$' "$entry" || fail "the menu entry names no icon"
for size in 16 24 32 48 64 128 256 512; do
    [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/kruglauf.png" ] || fail "no ${size}x${size} icon"
done
for icon in "$prefix"/share/icons/hicolor/*/apps/kruglauf.png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    head -c 8 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a$' || fail "$icon is no PNG"
    [[ "$size" =~ ^[0-9]+x[0-9]+$ ]] && [ "${size%x*}" = "${size#*x}" ] || fail "icon folder $size is no square size"
    width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    [ "$width" = "${size%x*}" ] || fail "the icon in $size is $width pixels wide"
done
echo "PASS (install)"
