#!/usr/bin/env bash
# The command line answered without a display: help and version on stdout with status 0, a wrong
# command line on stderr with status 2; none of them tries to open a window.
# Usage: command_line_test.sh KRUGLAUF VERSION
set -u
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL (command line): $*"; exit 1; }

# run NAME ARGS...: status in $status, output in $work/NAME.out and .err, with no display at all.
run() {
    local name=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" timeout 10 "$program" "$@" >"$work/$name.out" 2>"$work/$name.err"
    status=$?
}

run help --help
[ "$status" -eq 0 ] || fail "--help ended with $status: $(cat "$work/help.err")"
head -1 "$work/help.out" | grep -q '^Usage: kruglauf' || fail "--help prints no usage line"
[ -s "$work/help.err" ] && fail "--help wrote to stderr: $(cat "$work/help.err")"
for section in Options Keys Environment Files; do
    grep -q "^$section" "$work/help.out" || fail "--help has no $section section"
done

run version --version
[ "$status" -eq 0 ] || fail "--version ended with $status"
[ "$(head -1 "$work/version.out")" = "kruglauf $version" ] || fail "--version's first line is '$(head -1 "$work/version.out")'"
for library in wxWidgets SDL FluidSynth libcurl; do
    grep -Eq "^  $library [0-9]+\.[0-9]+" "$work/version.out" || fail "--version names no $library version"
done

# A wrong command line: one message naming the fault, a pointer to the help, status 2.
while IFS='|' read -r args expected; do
    read -ra argv <<<"$args"
    run wrong "${argv[@]}"
    [ "$status" -eq 2 ] || fail "'$args' ended with $status, not 2"
    grep -qF -- "$expected" "$work/wrong.err" || fail "'$args' said: $(cat "$work/wrong.err")"
    grep -q "kruglauf --help" "$work/wrong.err" || fail "'$args' does not point at --help"
    [ -s "$work/wrong.out" ] && fail "'$args' wrote to stdout"
done <<'CASES'
--bogus|unknown option '--bogus'
--lang fr|not 'fr'
--lang|needs a value
extra|unexpected argument 'extra'
CASES

# Options for the session are read before the display: without one they get as far as saying so.
run session --fullscreen --lang en
[ "$status" -eq 1 ] || fail "--fullscreen --lang en without a display ended with $status, not 1"
grep -q "cannot open the display" "$work/session.err" || fail "no display message: $(cat "$work/session.err")"
echo "PASS (command line)"
