# Shell helpers shared by the desktop tests (sourced, not run).

# wait_until SECONDS COMMAND...: true as soon as the command succeeds, false at the deadline.
wait_until() {
    local deadline=$(( $(date +%s%N) / 1000000 + $1 * 1000 ))
    shift
    while ! "$@" 2>/dev/null; do
        [ $(( $(date +%s%N) / 1000000 )) -ge $deadline ] && return 1
        sleep 0.1
    done
}
program_gone() { ! kill -0 "$pid" 2>/dev/null; }

# painted X Y WIDTH HEIGHT: the screen there shows a picture of many colours, not the empty
# background of a window that has not drawn yet.
painted() {
    local colours
    colours=$(import -window root -crop "$3x$4+$1+$2" +repage png:- | convert - -format %k info:) || return 1
    [ "$colours" -gt 32 ]
}
# popups: how many menus of the program are open (borderless windows named after the program in
# lower case; xdotool's own matching ignores case, so the main window is sorted out here).
popups() {
    local w n=0
    for w in $(xdotool search --onlyvisible --name '^kruglauf$' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = kruglauf ] && n=$((n + 1))
    done
    echo "$n"
}
menu_open() { [ "$(popups)" -ge "${1:-1}" ]; }
menus_closed() { [ "$(popups)" -eq 0 ]; }
# dialog_open: a window of the program other than the main one is shown (a dialog or a box).
dialog_open() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$w" != "$wid" ] && [ "$(xdotool getwindowname "$w" 2>/dev/null)" != kruglauf ] && return 0
    done
    return 1
}
dialog_gone() { ! dialog_open; }
# window_manager_running: a window manager has announced itself on the root window.
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# A dialog takes no key in its first 400 ms (a key meant for the game must not answer it): the
# tests wait this long after it is shown before pressing one.
dialog_quiet() { sleep 0.5; }

# require_x TOOL...: skips the test (exit 77) when a tool or the X display is missing.
require_x() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
    done
    [ -n "${DISPLAY:-}" ] || { echo "SKIP: no X display"; exit 77; }
}

# Gives the program a throwaway home ($work) with silent audio and the debug trace on; on exit the
# program ($pid) is stopped and the folder removed.
start_sandbox() {
    work=$(mktemp -d)
    pid=""
    trap stop_sandbox EXIT
    export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
    export SDL_AUDIODRIVER=dummy KRUGLAUF_DEBUG=1 BROWSER=true
    # A German desktop: the first start speaks its language.
    unset LC_ALL
    export LANG=C.UTF-8 LC_MESSAGES=de_DE.UTF-8
    mkdir -p "$HOME"
}
stop_sandbox() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}

# The helpers below expect the script to set $log (the program's output), $xclose (the close-request
# tool) and its own fail().

# logged WHAT: the debug trace has the line "kruglauf: WHAT".
logged() { grep -q -- "kruglauf: $1\$" "$log"; }
# find_window: sets $wid to the program's visible main window.
find_window() { wid=$(xdotool search --onlyvisible --name '^Kruglauf$' | head -1); [ -n "$wid" ]; }

# show_log LINES: the last LINES of the program's output, without the library's assertion chatter.
show_log() {
    [ -f "$log" ] || return 0
    echo "--- program output ---"
    grep -v "wx assertion" "$log" | tail -"$1"
}

# close_program: asks the window ($wid) to close and expects the program ($pid) to end cleanly.
close_program() {
    "$xclose" "$wid" || fail "could not send the close request"
    wait_until 10 program_gone || fail "the program did not end within 10 s of the close request"
    wait "$pid"
    local status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status after closing"
}

# window_geometry: the window's ($wid) place and size on the screen in win_x, win_y, win_w, win_h.
window_geometry() {
    local info
    info=$(xwininfo -id "$wid")
    win_x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    win_y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    win_w=$(awk '/Width:/ {print $2}' <<<"$info")
    win_h=$(awk '/Height:/ {print $2}' <<<"$info")
}

# await_window: waits for the title screen and the window, then reads the window's geometry.
await_window() {
    wait_until 20 logged "stage title" || fail "no title screen within 20 s"
    wait_until 10 find_window || fail "no visible window named Kruglauf"
    window_geometry
}

# await_picture ZOOM: waits until the picture (420 x 300 at ZOOM) under the menu bar is painted.
await_picture() {
    local zoom=${1:-1}
    wait_until 10 painted "$win_x" $((win_y + win_h - 300 * zoom)) $((420 * zoom)) $((300 * zoom)) ||
        fail "the window shows no picture within 10 s"
}

# launch_program ARGS...: starts $program with ARGS, its output in a fresh $log ($work/log-N.txt,
# N counted in $run), and waits for its window as await_window does.
launch_program() {
    run=$((${run:-0} + 1))
    log=$work/log-$run.txt
    "$program" "$@" >"$log" 2>&1 &
    pid=$!
    await_window
}
