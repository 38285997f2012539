#!/usr/bin/env bash
# The command line's session choices reach the real window (run under xvfb-run), and none of them
# is left in the settings: --zoom 2 --lang en, then --fullscreen.
# Usage: session_options_test.sh KRUGLAUF KR-XCLOSE
set -u
program=$1
xclose=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/desktop-lib.sh"
require_x xdotool xwininfo
start_sandbox
settings_file=$XDG_CONFIG_HOME/brewco/Kruglauf
log=$work/log.txt
fail() {
    echo "FAIL (session options): $*"
    show_log 30
    exit 1
}

# run_until_title ARGS...: starts the program and waits for its title screen and window.
run_until_title() {
    : >"$log"
    "$program" "$@" >"$log" 2>&1 &
    pid=$!
    wait_until 20 logged "stage title" || fail "no title screen within 20 s ($*)"
    wait_until 10 find_window || fail "no visible window ($*)"
}
# not_stored NAME: the settings file, if any, has no value NAME.
not_stored() { [ ! -f "$settings_file" ] || ! grep -q "\"$1\"" "$settings_file"; }

run_until_title --zoom 2 --lang en
logged "window 1104x600" || fail "--zoom 2 did not give a 1104 x 600 client: $(grep 'kruglauf: window' "$log")"
logged "language english" || fail "--lang en did not switch to English"
close_program
for name in zoom language fullScreen; do
    not_stored "$name" || fail "'$name' was stored: $(cat "$settings_file")"
done

read -r screen_w _ < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
run_until_title --fullscreen
wide() { [ "$(xwininfo -id "$wid" | awk '/Width:/ {print $2}')" -ge "$screen_w" ]; }
wait_until 5 wide || fail "--fullscreen did not spread the window over the screen"
logged "language german" || fail "the next start without --lang is not German again"
close_program
not_stored fullScreen || fail "--fullscreen was stored: $(cat "$settings_file")"
echo "PASS (session options)"
