#!/usr/bin/env bash
# The score server built alone (-DKRUGLAUF_GAME=OFF), as a machine without the game's GUI and audio
# packages builds it: the configure does not look for them, the server and its tests compile and
# link without their headers and libraries, its tests pass, and its package packs from that tree.
# The tree is kept in the build folder and configured afresh every run, so that a second run
# compiles only what changed.
# Usage: server_alone_test.sh SOURCE-DIR TREE VERSION JOBS [CMAKE-ARGS...]
set -u
source=$1
tree=$2
version=$3
jobs=$4
shift 4
fail() { echo "FAIL (server alone): $*"; exit 1; }
step() { echo "--- $* ($SECONDS s)"; }

mkdir -p "$tree"
step "configure"
cmake --fresh -S "$source" -B "$tree" -DKRUGLAUF_GAME=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@" \
    >"$tree/configure.log" 2>&1 || { tail -30 "$tree/configure.log"; fail "the configure failed"; }
# The game's packages are not even looked for.
found=$(grep -E '^(wxWidgets_[A-Za-z_]*|SDL2_[A-Za-z_]*|FLUIDSYNTH_[A-Za-z_]*|__pkg_config_checked_(SDL2|FLUIDSYNTH))[:=]' \
    "$tree/CMakeCache.txt")
[ -z "$found" ] || fail "the configure looked for the game's packages: $found"

step "build kruglauf-server test_server"
cmake --build "$tree" -j "$jobs" --target kruglauf-server test_server kr_packaging_docs >"$tree/build.log" 2>&1 ||
    { grep -E 'error|Error' "$tree/build.log" | head -20; fail "the server does not build alone"; }
toolkit='wx-3\.2|/wx/|SDL2|fluidsynth|gtk-3\.0|X11'
grep -Eo -- "-I[^ ]*($toolkit)[^ ]*|-isystem [^ ]*($toolkit)[^ ]*" "$tree/compile_commands.json" | sort -u | head -5 |
    grep . && fail "a file of the server's tree is compiled against the game's toolkits"
for program in "$tree/server/kruglauf-server" "$tree/tests/server/test_server"; do
    linked=$(readelf -d "$program" | grep NEEDED | grep -Ei 'wx_|gtk|SDL2|fluidsynth|X11')
    [ -z "$linked" ] || fail "$(basename "$program") links the game's libraries: $linked"
done

step "test_server"
# Without the PostgreSQL cluster of the server tier its cases skip; the build's own server tier
# runs them.
"$tree/tests/server/test_server" --gtest_brief=1 >"$tree/test_server.log" 2>&1 ||
    { grep -v 'Skipped\|cluster not running' "$tree/test_server.log" | tail -40; fail "the server's tests fail in the tree built alone"; }
tail -3 "$tree/test_server.log"

step "package"
bash "$(dirname "${BASH_SOURCE[0]}")/deb_test.sh" "$tree" "$version" server
case $? in
0) ;;
77) echo "the package is not checked: the packaging tools are missing" ;;
*) fail "the server's package" ;;
esac
step "done"
echo "PASS (server alone)"
