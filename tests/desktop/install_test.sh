#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs: the program, its
# menu entry and its icons in the hicolor theme.
# Usage: install_test.sh BUILD-DIR CMAKE
set -u
build=$1
cmake=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL (install): $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 || { cat "$prefix/install.log"; fail "cmake --install failed"; }
[ -x "$prefix/bin/kruglauf" ] || fail "no executable bin/kruglauf"
entry=$prefix/share/applications/kruglauf.desktop
[ -f "$entry" ] || fail "no menu entry"
grep -q '^Exec=kruglauf$' "$entry" || fail "the menu entry does not start kruglauf"
grep -q '^Icon=kruglauf$' "$entry" || fail "the menu entry names no icon"
icons=$(find "$prefix/share/icons/hicolor" -path '*/apps/kruglauf.png' | wc -l)
[ "$icons" -eq 2 ] || fail "expected 2 icons, found $icons"
for icon in "$prefix"/share/icons/hicolor/*/apps/kruglauf.png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    head -c 8 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a$' || fail "$icon is no PNG"
    [[ "$size" =~ ^[0-9]+x[0-9]+$ ]] && [ "${size%x*}" = "${size#*x}" ] || fail "icon folder $size is no square size"
done
echo "PASS (install)"
