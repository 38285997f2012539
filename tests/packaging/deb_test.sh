#!/usr/bin/env bash
# Packs the existing build with CPack into a scratch folder, unpacks every package with dpkg-deb
# and checks its files and dependencies; lintian, when installed, must report no error.
# Usage: deb_test.sh BUILD-DIR VERSION [game|server]   (server: a build of the score server alone)
set -u
build=$1
version=$2
parts=${3:-game}
fail() { echo "FAIL (deb): $*"; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack --config CPackConfig.cmake -B "$out") >"$out/cpack.log" 2>&1 \
    || { cat "$out/cpack.log"; fail "cpack failed"; }
check_game() {
    game=$out/kruglauf_${version}_amd64.deb
    [ -f "$game" ] || { ls "$out"; fail "no kruglauf_${version}_amd64.deb"; }

    dpkg-deb -c "$game" | awk '{print $6}' | sed 's|^\./|/|' >"$out/files"
    echo "--- files of $(basename "$game")"
    grep -v '/$' "$out/files"
    expected=(
        /usr/games/kruglauf
        /usr/share/man/man6/kruglauf.6.gz
        /usr/share/applications/kruglauf.desktop
        /usr/share/metainfo/example.brewco.kruglauf.metainfo.xml
        /usr/share/mime/packages/kruglauf-replay.xml
        /usr/share/doc/kruglauf/copyright
        /usr/share/doc/kruglauf/changelog.gz
    )
    for size in 16 24 32 48 64 128 256 512; do
        expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/kruglauf.png")
    done
    for f in "${expected[@]}"; do
        grep -qx -- "$f" "$out/files" || fail "the package has no $f"
    done

    # Unpacked, every icon is a PNG of the size its folder names, and the program runs.
    dpkg-deb -x "$game" "$out/root"
    for size in 16 24 32 48 64 128 256 512; do
        icon=$out/root/usr/share/icons/hicolor/${size}x${size}/apps/kruglauf.png
        read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
        [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
    done
    gzip -t "$out/root/usr/share/man/man6/kruglauf.6.gz" || fail "the manual page is no gzip file"
    env -u DISPLAY "$out/root/usr/games/kruglauf" --version | grep -q "^kruglauf $version\$" \
        || fail "the packed program does not run"

    # Installed together, the metadata finds its menu entry and icon.
    if command -v appstreamcli >/dev/null; then
        report=$(appstreamcli validate-tree --no-net --pedantic "$out/root" 2>&1) || fail "appstreamcli validate-tree: $report"
        grep -qE '^ *[EW]:' <<<"$report" && fail "appstreamcli validate-tree: $report"
    fi

    depends=$(dpkg-deb -f "$game" Depends)
    echo "--- Depends: $depends"
    for dep in timgm6mb-soundfont libsdl2 libfluidsynth libcurl libwxgtk; do
        grep -q "$dep" <<<"$depends" || fail "the package does not depend on $dep"
    done
}
if [ "$parts" = server ]; then
    ls "$out"/kruglauf_*.deb >/dev/null 2>&1 && fail "a build of the score server alone packs the game"
else
    check_game
fi

# The score server, when the build has one, comes in its own package.
[ "$parts" = server ] && [ ! -x "$build/server/kruglauf-server" ] && fail "a build of the score server has none"
if find "$build/server" -maxdepth 3 -type f -name kruglauf-server -perm -u+x 2>/dev/null | grep -q .; then
    server=$out/kruglauf-server_${version}_amd64.deb
    [ -f "$server" ] || fail "the build has a score server but no kruglauf-server package"
    echo "--- files of $(basename "$server")"
    dpkg-deb -c "$server" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$'
    echo "--- Depends: $(dpkg-deb -f "$server" Depends)"
    dpkg-deb -c "$server" | grep '/kruglauf-server$' >/dev/null || fail "the server package has no kruglauf-server"
    dpkg-deb -c "$server" | grep '/man8/kruglauf-server.8.gz$' >/dev/null || fail "the server package has no manual page"
    dpkg-deb -c "$server" | grep ' \./usr/lib/systemd/system/kruglauf-server.service$' >/dev/null \
        || fail "the server package has no systemd unit in /usr/lib/systemd/system"
    dpkg-deb -e "$server" "$out/server-control"
    for script in postinst prerm postrm; do
        [ -x "$out/server-control/$script" ] || fail "the server package has no $script"
        sh -n "$out/server-control/$script" || fail "$script does not parse"
    done
    for doc in operating.md examples/nginx/kruglauf-server.conf; do
        dpkg-deb -c "$server" | grep " \./usr/share/doc/kruglauf-server/$doc\$" >/dev/null \
            || fail "the server package has no /usr/share/doc/kruglauf-server/$doc"
    done
    dpkg-deb -c "$server" | grep 'games/kruglauf$' >/dev/null && fail "the server package carries the game"
    [ "$parts" = server ] || ! grep -q 'kruglauf-server' "$out/files" || fail "the game package carries the server"
fi

if command -v lintian >/dev/null; then
    for deb in "$out"/*.deb; do
        report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges')
        echo "--- lintian $(basename "$deb")"
        echo "$report"
        errors=$(grep '^E:' <<<"$report")
        [ -z "$errors" ] || fail "lintian reports errors: $errors"
    done
else
    echo "lintian is not installed: not run"
fi
echo "PASS (deb)"
