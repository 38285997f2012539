#!/usr/bin/env bash
# Desktop tests of the real program on an X server (run under xvfb-run): the window's size, the
# title picture against the headless runner's, SPACE starting play, the language menu, the
# settings written when the window is closed, the play time stored when a signal or the loss
# of the display ends the program, and no black frame through screen switches. Every wait has a
# deadline; nothing is left running.
# Usage: desktop_test.sh SCENARIO KRUGLAUF KRUGLAUF-HEADLESS KR-XCLOSE KR-XSAMPLE KR-XMAXIMIZE
set -u

scenario=$1
program=$2
headless=$3
xclose=$4
xsample=$5
xmaximize=$6

source "$(dirname "${BASH_SOURCE[0]}")/../support/desktop-lib.sh"
require_x xdotool xwininfo import compare convert
start_sandbox
settings_file=$XDG_CONFIG_HOME/brewco/Kruglauf
log=""
run=0

fail() {
    echo "FAIL ($scenario): $*"
    show_log 40
    exit 1
}

start_program() {
    launch_program
    # The menu bar sits above the 552 x 300 client area.
    client_y=$((win_y + win_h - 300))
    menu_h=$((win_h - 300))
    xdotool mousemove --sync 1000 700  # keep the pointer off menu and buttons for the screenshots
    await_picture
}

# shot NAME WIDTH HEIGHT X Y: a part of the screen as a PNG in the work directory.
shot() { import -window root -crop "$2x$3+$4+$5" +repage "$work/$1.png" || fail "screenshot $1 failed"; }
picture() { shot "$1" 420 300 "$win_x" "$client_y"; }
buttons() { shot "$1" 130 300 $((win_x + 422)) "$client_y"; }
# Number of differing pixels of two PNGs of the same size.
differing() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | awk '{print int($1)}'; }
# shows_expected NAME SHOT-COMMAND...: takes the shot as NAME and is true when it equals "expected".
# Polled, because the first frames reach the screen a moment after the window does.
shows_expected() { local name=$1; shift; "$@" && [ "$(differing "$name" expected)" = 0 ]; }

# write_time MS: settings with that play time and a line the program never writes.
write_time() {
    mkdir -p "$(dirname "$settings_file")"
    printf 'dword "time" %s\nnot a line of ours\n' "$1" >"$settings_file"
}
stored_time() { awk '$1 == "dword" && $2 == "\"time\"" {print $3}' "$settings_file"; }

# serve_until_over: starts a game with SPACE and serves glasses nobody catches until it is over.
serve_until_over() {
    local deadline
    xdotool key space
    wait_until 5 logged "stage play" || fail "SPACE did not start the game"
    deadline=$(( $(date +%s) + 45 ))
    while ! logged "stage over"; do
        [ "$(date +%s)" -lt $deadline ] || fail "the game did not end within 45 s"
        xdotool key space
        sleep 0.4
    done
}

# Plays one game to its end by serving glasses nobody catches, so that a whole stretch of play
# time is counted (a running stretch is not); back on the title screen afterwards.
play_to_the_end() {
    local titles
    titles=$(grep -c 'kruglauf: stage title$' "$log")
    serve_until_over
    grep -q '^kruglauf: question' "$log" && fail "a score question (the glasses were caught)"
    wait_until 10 bash -c "[ \$(grep -c 'kruglauf: stage title\$' '$log') -gt $titles ]" ||
        fail "no title screen after the game"
}

# expect_end WHAT STATUS: the program ends within 10 s with that exit status.
expect_end() {
    wait_until 10 program_gone || fail "$1 did not end the program within 10 s"
    wait "$pid"
    local status=$?
    pid=""
    [ "$status" -eq "$2" ] || fail "exit status $status after $1, expected $2"
}

# expect_time_grown WHAT BEFORE: the stored play time grew by the stretch (at least a second).
expect_time_grown() {
    local now
    now=$(stored_time)
    [ -n "$now" ] && [ "$now" -ge $(($2 + 1000)) ] || fail "$1: the play time was not stored (time '$now', was $2)"
}

# expect_written WHAT TIME: the settings were written at the end, the play time kept.
expect_written() {
    grep -q 'not a line of ours' "$settings_file" && fail "$1: the settings were not written at the end"
    [ "$(stored_time)" = "$2" ] || fail "$1: the play time changed from $2 to '$(stored_time)' without play"
}

# Opens the last top-level menu ("Language") by a click on its caption and clicks its first item
# ("English"). The caption is found as the rightmost text in the menu bar.
choose_english() {
    shot menubar "$win_w" "$menu_h" "$win_x" "$win_y"
    local box right
    box=$(convert "$work/menubar.png" -colorspace gray -threshold 50% -negate -format "%@" info:)
    right=$(sed -E 's/^([0-9]+)x[0-9]+\+([0-9]+)\+.*/\1 \2/' <<<"$box" | awk '{print $1 + $2}')
    [ -n "$right" ] && [ "$right" -gt 20 ] || fail "no menu captions found (trim box '$box')"
    local x=$((win_x + right - 25))
    xdotool mousemove "$x" $((win_y + menu_h / 2)) click 1
    wait_until 5 menu_open || fail "the language menu did not open"
    # The first item lies just below the menu bar, under the caption.
    xdotool mousemove "$x" $((win_y + menu_h + 12)) click 1
    wait_until 5 logged "language english" || fail "the language menu did not switch to English"
    xdotool mousemove --sync 1000 700
    wait_until 5 menus_closed || fail "the language menu stayed open"
}
# Openbox first (its pid in $wm), then the program under it; size prints the window's WxH.
start_under_window_manager() {
    require_x openbox xprop
    openbox >"$work/openbox.log" 2>&1 &
    wm=$!
    wait_until 10 window_manager_running || fail "the window manager did not start"
    start_program
}
size() { xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
# captions_steady NAME: the button column's shot NAME, taken until two in a row are the same (the
# captions have been drawn after a change of language).
captions_steady() { buttons "$1" && buttons "$1-again" && [ "$(differing "$1" "$1-again")" = 0 ]; }

case "$scenario" in
window_and_title)
    "$headless" --png "$work/headless" --every 1 --frames 3 - >/dev/null || fail "headless runner failed"
    cp "$work/headless/frame-000002.png" "$work/expected.png" || fail "no headless title frame"
    start_program
    grep -q "kruglauf: window 552x300$" "$log" || fail "client area is not 552 x 300"
    [ "$win_w" -eq 552 ] || fail "window width $win_w, expected 552"
    [ "$menu_h" -gt 0 ] && [ "$menu_h" -lt 80 ] || fail "window height $win_h leaves no menu bar above 300"
    wait_until 5 shows_expected title picture title ||
        fail "$(differing title expected) pixels of the title picture differ from the headless frame"
    close_program
    ;;
full_screen)
    # F11 (the maximize box's wish) spreads the window over the screen with the picture centred,
    # unscaled; F11 again brings the 552 x 300 window back.
    "$headless" --png "$work/headless" --every 1 --frames 3 - >/dev/null || fail "headless runner failed"
    cp "$work/headless/frame-000002.png" "$work/expected.png" || fail "no headless title frame"
    start_program
    read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    xdotool key F11
    wide() { [ "$(xwininfo -id "$wid" | awk '/Width:/ {print $2}')" -ge "$screen_w" ]; }
    wait_until 5 wide || fail "F11 did not spread the window over the screen"
    # The place of the centred picture is read again on every look: the size may still settle.
    centred() {
        local info full_w full_h full_left full_top
        info=$(xwininfo -id "$wid")
        full_w=$(awk '/Width:/ {print $2}' <<<"$info")
        full_h=$(awk '/Height:/ {print $2}' <<<"$info")
        full_left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
        full_top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
        shot centred 420 300 $(( full_left + (full_w - 552) / 2 )) $(( full_top + menu_h + (full_h - menu_h - 300) / 2 ))
    }
    wait_until 5 shows_expected centred centred ||
        fail "$(differing centred expected) pixels of the centred picture differ from the headless frame"
    xdotool key F11
    narrow() { [ "$(xwininfo -id "$wid" | awk '/Width:/ {print $2}')" -eq 552 ]; }
    wait_until 5 narrow || fail "F11 again did not bring the window back"
    wait_until 5 shows_expected back picture back ||
        fail "$(differing back expected) pixels of the picture differ after leaving full screen"
    close_program
    ;;
fast_full_screen)
    # Under a window manager the windowed size arrives some frames after full screen is left:
    # 30 quick F11 presses (an even number, so windowed at the end) leave the window at its
    # windowed size, the score strip whole, round after round.
    start_under_window_manager
    want=$(size)
    [ "$want" = "552x$win_h" ] || fail "the window starts at $want, expected 552x$win_h"
    for round in 1 2 3; do
        # shellcheck disable=SC2046
        xdotool key --delay 70 $(printf 'F11 %.0s' $(seq 30))
        settled() { [ "$(size)" = "$want" ]; }
        wait_until 10 settled || fail "round $round: the window is $(size) after 30 quick F11 presses, expected $want"
        sleep 1
        settled || fail "round $round: the window went on to $(size) after reaching $want"
    done
    close_program
    kill "$wm" 2>/dev/null
    ;;
maximize_box)
    # The window manager's maximize box is the full-screen wish, as F11 is: it is offered, the
    # window goes full screen instead of maximized, and F11 brings it back at its windowed size,
    # neither maximized nor full screen, round after round. Dragged larger it takes its size back.
    start_under_window_manager
    state() { xprop -id "$wid" _NET_WM_STATE; }
    want=$(size)
    xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MAXIMIZE_HORZ ||
        fail "the window manager offers no maximize box"
    full() { state | grep -q _NET_WM_STATE_FULLSCREEN && [ "$(size)" != "$want" ]; }
    windowed() { [ "$(size)" = "$want" ] && ! state | grep -q -E 'FULLSCREEN|MAXIMIZED'; }
    for round in 1 2; do
        "$xmaximize" "$wid" || fail "round $round: the maximize could not be asked for"
        wait_until 5 full || fail "round $round: the maximize box left $(size) ($(state)), not full screen"
        sleep 0.5
        state | grep -q MAXIMIZED && fail "round $round: the window is maximized under its full screen"
        xdotool key F11
        wait_until 5 windowed || fail "round $round: F11 left $(size) ($(state)), expected $want windowed"
        sleep 1
        windowed || fail "round $round: the window went on to $(size) ($(state)) after coming back"
    done
    xdotool windowsize "$wid" 900 700
    sleep 0.5
    wait_until 5 windowed || fail "a window dragged larger stays $(size), expected $want"
    close_program
    kill "$wm" 2>/dev/null
    ;;
buttons_and_keys)
    # A click on a button runs its command and gives the focus back to the picture, so SPACE
    # then starts the game instead of clicking the button again.
    start_program
    xdotool mousemove $((win_x + 487)) $((client_y + 20)) click 1
    wait_until 5 logged "command 40002" || fail "the first button gave no command"
    wait_until 5 logged "information" || fail "the first button did not open the information"
    wait_until 5 dialog_open || fail "the information was not shown"
    dialog_quiet
    # The dialog opens at the client area's origin; Return presses its OK button.
    xdotool mousemove --sync $((win_x + 40)) $((client_y + 20))
    xdotool key Return
    wait_until 5 logged "dialog closed" || fail "Return did not close the information"
    wait_until 5 dialog_gone || fail "the information stayed on the screen"
    xdotool mousemove --sync 1000 700
    xdotool key space
    wait_until 5 logged "stage play" || fail "SPACE after the button click did not start the game"
    [ "$(grep -c 'kruglauf: command 40002$' "$log")" -eq 1 ] || fail "SPACE clicked the button again"
    close_program
    ;;
held_enter)
    # An Enter held while the program starts keeps the window back until it is released. The
    # server releases a test client's keys when it disconnects, so one xdotool holds it.
    xdotool keydown Return sleep 3 keyup Return &
    holder=$!
    sleep 0.3
    run=1
    log=$work/log-1.txt
    "$program" >"$log" 2>&1 &
    pid=$!
    sleep 1.5
    grep -q "kruglauf: window" "$log" && fail "the window came while Enter was held"
    wait "$holder"
    wait_until 20 logged "stage title" || fail "no title screen after Enter was released"
    wait_until 10 find_window || fail "no visible window named Kruglauf"
    sleep 0.5
    logged "stage play" && fail "the held Enter started a game"
    close_program
    ;;
space_and_language)
    start_program
    picture title
    buttons german
    xdotool key space
    wait_until 5 logged "stage play" || fail "SPACE did not start the game"
    play_shown() { picture play && [ "$(differing title play)" -gt 1000 ]; }
    wait_until 5 play_shown || fail "the play screen looks like the title ($(differing title play) pixels differ)"
    choose_english
    translated() { captions_steady english && [ "$(differing german english)" -gt 100 ]; }
    wait_until 5 translated || fail "the button captions did not change ($(differing german english) pixels differ)"
    close_program
    ;;
settings_round_trip)
    # An earlier run's play time, as the program writes it.
    mkdir -p "$(dirname "$settings_file")"
    printf 'dword "time" 5000\n' >"$settings_file"
    start_program
    logged "language german" || fail "a first start on a German desktop is not German"
    buttons german
    choose_english
    translated() { captions_steady english-first && [ "$(differing german english-first)" -gt 100 ]; }
    wait_until 5 translated || fail "the button captions did not change to English"
    # Play one game to its end by serving glasses nobody catches, so that a stretch of play time
    # is counted; a score question at the end is answered No (Tab to the No button).
    serve_until_over
    if wait_until 3 bash -c "grep -q '^kruglauf: question' '$log'"; then
        # The dialog opens at the client area's origin; without a window manager the keyboard
        # follows the pointer.
        wait_until 5 dialog_open || fail "the score question was not shown"
        dialog_quiet
        xdotool mousemove --sync $((win_x + 40)) $((client_y + 20))
        xdotool key Tab Return
        wait_until 5 logged "dialog closed" || fail "the score question did not close"
        xdotool mousemove 1000 700
    fi
    wait_until 10 bash -c "grep -c 'kruglauf: stage title\$' '$log' | grep -q 2" || fail "no title screen after the game"
    grep -q "^kruglauf: registration" "$log" && fail "the question was answered Yes"
    close_program
    [ -f "$settings_file" ] || fail "no settings file at $settings_file"
    grep -q '^dword "language" 1$' "$settings_file" || fail "language not stored as 1: $(cat "$settings_file")"
    time1=$(awk '$1 == "dword" && $2 == "\"time\"" {print $3}' "$settings_file")
    [ -n "$time1" ] && [ "$time1" -ge 10000 ] || fail "time not stored or not grown by the game: '$time1'"

    start_program
    logged "language english" || fail "the second start is not English"
    buttons english-second
    n=$(differing english-first english-second)
    [ "$n" = 0 ] || fail "the second start's captions differ from the first's English ones ($n pixels)"
    close_program
    time2=$(awk '$1 == "dword" && $2 == "\"time\"" {print $3}' "$settings_file")
    [ "$time2" = "$time1" ] || fail "a run without play changed the time from $time1 to $time2"
    ;;
signals)
    # SIGTERM, SIGHUP (logout) and SIGINT end the program as closing its window does: the play
    # time of the run is stored, and the exit is a clean one. One game is played to its end for a
    # whole stretch of play time; the other cases show that the settings were written at the end
    # (a line the program does not write is gone).
    write_time 1000
    start_program
    play_to_the_end
    kill -s TERM "$pid"
    expect_end SIGTERM 0
    logged "signal $(kill -l TERM)" || fail "SIGTERM: the program did not say it ended on the signal"
    expect_time_grown SIGTERM 1000
    for sig in HUP INT; do
        write_time 1000
        start_program
        kill -s "$sig" "$pid"
        expect_end "SIG$sig" 0
        logged "signal $(kill -l "$sig")" || fail "SIG$sig: the program did not say it ended on the signal"
        expect_written "SIG$sig" 1000
    done
    # With a dialog open the signal ends the dialog first, then the program the same way.
    write_time 1000
    start_program
    xdotool mousemove $((win_x + 422 + 65)) $((client_y + 2 + 19)) click 1  # the game rules
    wait_until 5 logged "information" || fail "the game rules button opened no dialog"
    wait_until 5 dialog_open || fail "the game rules were not shown"
    kill -s TERM "$pid"
    expect_end "SIGTERM in a dialog" 0
    expect_written "SIGTERM in a dialog" 1000
    ;;
display_lost)
    # The program on an X server of the test's own, which is then ended under it.
    command -v Xvfb >/dev/null || { echo "SKIP: Xvfb missing"; exit 77; }
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null; stop_sandbox' EXIT
    wait_until 10 test -s "$work/display" || fail "the private X server did not start"
    export DISPLAY=:$(tr -d '\n' <"$work/display")
    write_time 1000
    start_program
    play_to_the_end
    kill "$xvfb"
    expect_end "the display's loss" 1
    logged "the connection to the display was lost" || fail "the program did not say the display was lost"
    expect_time_grown "the display's loss" 1000
    ;;
no_black_frame)
    # The picture is sampled as fast as the server allows through the screen switches from the
    # title to play and back with F1: no sample may be blank.
    start_program
    sample() {
        "$xsample" "$win_x" "$client_y" 420 300 "$1" >"$work/samples-$2.txt" &
        sampler=$!
    }
    sampled() {
        wait "$sampler" || fail "the sampler failed"
        read -r n blank <"$work/samples-$1.txt"
        [ "$n" -gt 20 ] || fail "only $n samples through $1"
        [ "$blank" -eq 0 ] || fail "$blank of $n samples through $1 were black"
        echo "$1: $n samples, none black"
    }
    sample 1500 start
    sleep 0.3
    xdotool key space
    wait_until 5 logged "stage play" || fail "SPACE did not start the game"
    sampled start
    sample 1500 back
    sleep 0.3
    xdotool key F1
    wait_until 5 bash -c "grep -c 'kruglauf: stage title\$' '$log' | grep -q 2" || fail "F1 did not return to the title"
    sampled back
    close_program
    ;;
*)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac
echo "PASS ($scenario)"
