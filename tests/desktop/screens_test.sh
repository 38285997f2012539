#!/usr/bin/env bash
# Desktop tests of zoom, desktop scale, full screen and pause (run under xvfb-run with the screen
# size the scenario needs): the picture against the headless runner's frame scaled by nearest
# neighbour, pixel for pixel; a click at 3x; the settings across restarts; pause on P and when the
# window goes away, read from the debug trace.
# Usage: screens_test.sh SCENARIO KRUGLAUF KRUGLAUF-HEADLESS KR-XCLOSE [SHOTS-DIR]
set -u

scenario=$1
program=$2
headless=$3
xclose=$4
shots=${5:-}

source "$(dirname "${BASH_SOURCE[0]}")/../support/desktop-lib.sh"
require_x xdotool xwininfo import compare convert
start_sandbox
settings_file=$XDG_CONFIG_HOME/brewco/Kruglauf
# Seconds to wait for a reaction. The waits poll, so this costs nothing when the program is quick;
# under the sanitizers with full malloc stacks a zoom change rebuilds the window in about 10 s.
patience=45
log=""
run=0

fail() {
    echo "FAIL ($scenario): $*"
    show_log 40
    exit 1
}

window_width() { xwininfo -id "$wid" | awk '/Width:/ {print $2}'; }

# start_program ZOOM [ARGS...]: the client is 552 x 300 times ZOOM device pixels under the menu bar.
start_program() {
    zoom=$1
    shift
    launch_program "$@"
    client_y=$((win_y + win_h - 300 * zoom))
    menu_h=$((win_h - 300 * zoom))
    xdotool mousemove --sync 0 0  # the pointer off menu and buttons for the screenshots
    await_picture "$zoom"
}

shot() { import -window root -crop "$2x$3+$4+$5" +repage "$work/$1.png" || fail "screenshot $1 failed"; }
differing() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | awk '{print int($1)}'; }
shows_expected() { local name=$1 want=$2; shift 2; "$@" && [ "$(differing "$name" "$want")" = 0 ]; }
keep_shot() { [ -n "$shots" ] && mkdir -p "$shots" && cp "$work/$1.png" "$shots/$2"; return 0; }

# expected_at ZOOM: the headless runner's title frame scaled by nearest neighbour.
expected_at() {
    [ -f "$work/headless/frame-000002.png" ] ||
        "$headless" --png "$work/headless" --every 1 --frames 3 - >/dev/null || fail "headless runner failed"
    convert "$work/headless/frame-000002.png" -sample "$((100 * $1))%" "$work/expected-$1.png" ||
        fail "could not scale the headless frame"
}

# expect_picture NAME ZOOM X Y: the picture at (X, Y) equals the headless frame at that zoom.
expect_picture() {
    expected_at "$2"
    wait_until $patience shows_expected "$1" "expected-$2" shot "$1" $((420 * $2)) $((300 * $2)) "$3" "$4" ||
        fail "$(differing "$1" "expected-$2") pixels of the picture at ${2}x differ from the headless frame"
}

stored() { awk -v key="\"$1\"" '$2 == key {print $3}' "$settings_file" 2>/dev/null; }

# state_after WORD: the bar's state in the last "paused"/"resumed" line of the trace.
state_after() { grep "^kruglauf: $1 " "$log" | tail -1 | sed -E "s/^kruglauf: $1 //"; }

case "$scenario" in
zoom2_picture)
    # A stored zoom of 2 on a screen where 3x would fit too.
    mkdir -p "$(dirname "$settings_file")"
    printf 'dword "zoom" 2\n' >"$settings_file"
    start_program 2
    logged "window 1104x600" || fail "the client at 1920 x 1080 is not 1104 x 600"
    [ "$win_w" -eq 1104 ] || fail "window width $win_w, expected 1104"
    expect_picture zoom2 2 "$win_x" "$client_y"
    shot zoom2-window "$win_w" "$win_h" "$win_x" "$win_y"
    keep_shot zoom2-window zoom2-window.png
    close_program
    ;;
zoom3_click)
    # A stored zoom of 3; a click on the first button, at three times its place, runs its command.
    mkdir -p "$(dirname "$settings_file")"
    printf 'dword "zoom" 3\n' >"$settings_file"
    start_program 3
    logged "window 1656x900" || fail "the stored zoom 3 did not give a 1656 x 900 client"
    expect_picture zoom3 3 "$win_x" "$client_y"
    xdotool mousemove $((win_x + 3 * 487)) $((client_y + 3 * 20)) click 1
    wait_until $patience logged "command 40002" || fail "the first button at 3x gave no command"
    wait_until $patience logged "information" || fail "the first button at 3x did not open the information"
    wait_until $patience dialog_open || fail "the information at 3x was not shown"
    dialog_quiet
    xdotool mousemove --sync $((win_x + 40)) $((client_y + 20))
    xdotool key Return
    wait_until $patience logged "dialog closed" || fail "Return did not close the information"
    close_program
    ;;
desktop_scale)
    # Under a desktop scale factor of 2 the zoom counts device pixels: the 2x window is 1104
    # screen pixels wide (552 of the toolkit's units), and the picture is still sharp.
    export GDK_SCALE=2
    mkdir -p "$(dirname "$settings_file")"
    printf 'dword "zoom" 2\n' >"$settings_file"
    start_program 2
    logged "window 1104x600" || fail "the client under GDK_SCALE=2 is not 1104 x 600 device pixels"
    [ "$win_w" -eq 1104 ] || fail "window width $win_w, expected 1104"
    expect_picture scaled 2 "$win_x" "$client_y"
    close_program
    ;;
full_screen_fit)
    # F11 on 1920 x 1080: the client at 3x, the largest whole scale that fits, centred on black.
    mkdir -p "$(dirname "$settings_file")"
    printf 'dword "zoom" 1\n' >"$settings_file"
    start_program 1
    xdotool key F11
    wide() { [ "$(window_width)" -ge 1920 ]; }
    wait_until $patience wide || fail "F11 did not spread the window over the screen"
    # The full size settles in steps: the place is read once it reads the same twice in a row.
    geometry_now() { xwininfo -id "$wid" | grep -E 'Absolute|Width:|Height:'; }
    steady_geometry() { [ "$(geometry_now)" = "$(geometry_now)" ]; }
    wait_until $patience steady_geometry || fail "the full-screen window did not settle"
    info=$(xwininfo -id "$wid")
    full_w=$(awk '/Width:/ {print $2}' <<<"$info")
    full_h=$(awk '/Height:/ {print $2}' <<<"$info")
    full_left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    full_top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    expect_picture full 3 $((full_left + (full_w - 3 * 552) / 2)) $((full_top + menu_h + (full_h - menu_h - 900) / 2))
    shot fullscreen "$full_w" "$full_h" "$full_left" "$full_top"
    keep_shot fullscreen fullscreen-1920x1080.png
    # The button column came along: its first button, at 3x, still runs its command.
    xdotool mousemove $((full_left + (full_w - 3 * 552) / 2 + 3 * 487)) \
        $((full_top + menu_h + (full_h - menu_h - 900) / 2 + 3 * 20)) click 1
    wait_until $patience logged "command 40002" || fail "the first button in full screen gave no command"
    wait_until $patience dialog_open || fail "the information in full screen was not shown"
    dialog_quiet
    xdotool key Return
    wait_until $patience logged "dialog closed" || fail "Return did not close the information"
    close_program
    ;;
settings_survive)
    # 1024 x 768 fits only 1x: Ctrl++ is refused, so that the window stays on the screen, and
    # nothing is stored.
    start_program 1
    [ "$win_w" -eq 552 ] || fail "window width $win_w at 1024 x 768, expected 552"
    xdotool key ctrl+plus
    wait_until $patience logged "zoom 2 refused" || fail "Ctrl++ past the screen was not refused"
    [ "$(window_width)" -eq 552 ] || fail "the window grew past the screen after Ctrl++"
    close_program
    [ -z "$(stored zoom)" ] || fail "a refused zoom was stored (zoom '$(stored zoom)')"
    start_program 1
    # Full screen is remembered too.
    xdotool key F11
    full() { [ "$(window_width)" -ge 1024 ]; }
    wait_until $patience full || fail "F11 did not go full screen"
    close_program
    [ "$(stored fullScreen)" = 1 ] || fail "full screen was not stored (fullScreen '$(stored fullScreen)')"
    run=$((run + 1))
    log=$work/log-$run.txt
    "$program" >"$log" 2>&1 &
    pid=$!
    wait_until 20 logged "stage title" || fail "no title screen within 20 s"
    wait_until 10 find_window || fail "no visible window named Kruglauf"
    wait_until $patience full || fail "the next start did not open in full screen"
    close_program
    ;;
pause)
    start_program 1
    xdotool key space
    wait_until $patience logged "stage play" || fail "SPACE did not start the game"
    sleep 1
    shot playing 420 300 "$win_x" "$client_y"
    xdotool key p
    wait_until $patience bash -c "grep -q '^kruglauf: paused ' '$log'" || fail "P did not pause"
    sign_shown() { shot paused-1 420 300 "$win_x" "$client_y" && [ "$(differing playing paused-1)" -gt 5000 ]; }
    wait_until $patience sign_shown || fail "no pause sign over the picture ($(differing playing paused-1) pixels differ)"
    sleep 1.5
    shot paused-2 420 300 "$win_x" "$client_y"
    n=$(differing paused-1 paused-2)
    [ "$n" = 0 ] || fail "$n pixels changed while paused"
    n=$(differing playing paused-1)
    [ "$n" -gt 5000 ] || fail "no pause sign over the picture ($n pixels differ)"
    keep_shot paused-1 pause-1x.png
    xdotool key p
    wait_until $patience bash -c "grep -q '^kruglauf: resumed ' '$log'" || fail "P again did not resume"
    [ "$(state_after paused)" = "$(state_after resumed)" ] ||
        fail "the game moved while paused: '$(state_after paused)' then '$(state_after resumed)'"
    sleep 1
    # Taken away (unmapped, as minimizing does) while playing: the game pauses by itself.
    xdotool windowunmap "$wid"
    wait_until $patience bash -c "[ \$(grep -c '^kruglauf: paused ' '$log') -eq 2 ]" || fail "the hidden window did not pause"
    sleep 1.5
    # The program sees itself in front again some frames after the window is back; nothing it
    # shows or says marks that moment, so the test gives it time.
    xdotool windowmap "$wid"
    sleep 0.5
    xdotool windowfocus "$wid"
    sleep 0.3
    grep -q '^kruglauf: resumed .*' <(grep '^kruglauf: resumed ' "$log" | sed -n 2p) &&
        fail "coming back resumed by itself"
    xdotool key p
    wait_until $patience bash -c "[ \$(grep -c '^kruglauf: resumed ' '$log') -eq 2 ]" || fail "P did not resume after the hide"
    [ "$(state_after paused)" = "$(state_after resumed)" ] ||
        fail "the game moved while hidden: '$(state_after paused)' then '$(state_after resumed)'"
    close_program
    ;;
*)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac
echo "PASS ($scenario)"
