#!/usr/bin/env bash
# The sound settings in the real program's menu: the switches and the mute show check marks that
# follow the commands (the switch, its volume menu and M alike), the choices are written to the
# settings file, and the next start shows them again (the mute excepted). Items are found below
# the caption of the settings menu, one row of the toolkit's default theme (25 px) each; a click
# that misses shows up as a missing command in the trace.
# Usage: sound_menu_test.sh KRUGLAUF KR-XCLOSE
set -u

program=$1
xclose=$2

source "$(dirname "${BASH_SOURCE[0]}")/../support/desktop-lib.sh"
require_x xdotool xwininfo import convert compare
start_sandbox
settings_file=$XDG_CONFIG_HOME/brewco/Kruglauf
log=""
run=0
row_h=25
# Rows of the settings menu.
MUSIC_ON=0 MUSIC_OFF=1 EFFECTS_ON=2 EFFECTS_OFF=3 EFFECTS_VOLUME=5 MUTE=6

fail() {
    echo "FAIL (sound menu): $*"
    show_log 30
    exit 1
}

start_program() {
    launch_program
    menu_h=$((win_h - 300))
    xdotool mousemove --sync 1000 700
    await_picture
    # The captions of the menu bar are the runs of text columns; the settings menu is the fourth.
    import -window root -crop "${win_w}x${menu_h}+${win_x}+${win_y}" +repage "$work/menubar.png"
    caption=$(convert "$work/menubar.png" -colorspace gray -threshold 50% -negate -scale "${win_w}x1!" -depth 8 txt:- |
        awk -F'[,:]' 'NR > 1 { lit = $0 !~ /gray\(0\)/
                               if (lit && start < 0) start = $1
                               if (lit) last = $1
                               if (!lit && start >= 0 && $1 - last > 8) { print start, last; start = -1 } }
                      BEGIN { start = -1 }' | sed -n 4p)
    [ -n "$caption" ] || fail "the settings menu's caption was not found in the menu bar"
    read -r cap_x0 cap_x1 <<<"$caption"
}

# The column of check boxes below the settings caption, as a PNG named $1.
box_column() {
    import -window root -crop "24x$((7 * row_h))+$((win_x + cap_x0 - 6))+$((win_y + menu_h))" +repage "$work/$1.png"
}
# The open menu's boxes read the same twice in a row: the menu has been drawn.
menu_drawn() { box_column drawn-1 && box_column drawn-2 && [ "$(compare -metric AE "$work/drawn-1.png" "$work/drawn-2.png" null: 2>&1 | awk '{print int($1)}')" = 0 ]; }
menu_shown() { box_column column-now && [ "$(compare -metric AE "$work/column-closed.png" "$work/column-now.png" null: 2>&1 | awk '{print int($1)}')" -gt 200 ]; }
open_settings() {
    box_column column-closed
    xdotool mousemove $((win_x + (cap_x0 + cap_x1) / 2)) $((win_y + menu_h / 2)) click 1
    wait_until 5 menu_shown || fail "the settings menu did not open"
    wait_until 5 menu_drawn || fail "the settings menu did not finish drawing"
}
row_y() { echo $((win_y + menu_h + row_h * $1 + row_h / 2)); }
# click_row ROW COMMAND: clicks an item of the open settings menu and waits for its command.
click_row() {
    local before
    before=$(grep -c "kruglauf: command $2\$" "$log")
    xdotool mousemove $((win_x + cap_x0 + 40)) "$(row_y "$1")" click 1
    wait_until 5 bash -c "[ \$(grep -c 'kruglauf: command $2\$' '$log') -gt $before ]" ||
        fail "the settings menu's row $1 did not give command $2"
    xdotool mousemove --sync 1000 700
    wait_until 5 menus_closed || fail "the settings menu stayed open after row $1"
}
# marks NAME: with the settings menu open, "1" or "0" for the check box of each switch row and the
# mute row, from the dark pixels in the box: a ticked box holds many more than an empty one.
marks() {
    import -window root +repage "$work/$1.png"
    local r counts=""
    for r in $MUSIC_ON $MUSIC_OFF $EFFECTS_ON $EFFECTS_OFF $MUTE; do
        counts+=" $(convert "$work/$1.png" -crop "24x20+$((win_x + cap_x0 - 6))+$(( $(row_y "$r") - 10 ))" +repage \
            -colorspace gray -threshold 50% -negate -format "%[fx:int(mean*w*h+0.5)]" info:)"
    done
    # Split at the middle of the fewest and the most: each pair of switch rows has one of each.
    awk '{ lo = hi = $1; for (i = 2; i <= NF; i++) { if ($i < lo) lo = $i; if ($i > hi) hi = $i }
           if (hi - lo < 10) { print "flat"; exit }
           s = ""; for (i = 1; i <= NF; i++) s = s ($i > (lo + hi) / 2 ? 1 : 0); print s }' <<<"$counts"
}
expect_marks() {  # NAME EXPECTED WHAT
    local got
    got=$(marks "$1")
    echo "check marks ($1): $got"
    xdotool key Escape
    wait_until 5 menus_closed || fail "Escape did not close the settings menu"
    [ "$got" = "$2" ] || fail "$3: check marks (music on, off, effects on, off, mute) read $got, expected $2"
}

start_program
open_settings
expect_marks defaults 10100 "a first start"
open_settings
click_row $MUSIC_OFF 40033
# The effects volume submenu: hovering its row opens it beside the menu; 50 % is its third row.
open_settings
xdotool mousemove $((win_x + cap_x0 + 40)) "$(row_y $EFFECTS_VOLUME)"
wait_until 5 menu_open 2 || fail "hovering the effects volume did not open its submenu"
sub_x=$(( win_x + cap_x0 + 260 ))
xdotool mousemove --sync "$sub_x" "$(row_y $EFFECTS_VOLUME)"
xdotool mousemove --sync "$sub_x" "$(( $(row_y $EFFECTS_VOLUME) + 2 * row_h ))" click 1
wait_until 5 logged "command 40057" || fail "the effects volume's 50 % gave no command"
xdotool mousemove --sync 1000 700
wait_until 5 menus_closed || fail "the settings menu stayed open after the effects volume"
xdotool key m
wait_until 5 logged "command 40050" || fail "M gave no mute command"
open_settings
expect_marks changed 01101 "after Music Off, effects at 50 % and M"
close_program

grep -q '^dword "music" 0$' "$settings_file" || fail "music off not stored: $(cat "$settings_file")"
grep -q '^dword "effects" 1$' "$settings_file" || fail "effects on not stored: $(cat "$settings_file")"
grep -q '^dword "effectsVolume" 50$' "$settings_file" || fail "effects volume not stored: $(cat "$settings_file")"
grep -qi 'mute' "$settings_file" && fail "the mute was stored: $(cat "$settings_file")"

start_program
open_settings
expect_marks again 01100 "the next start"
close_program
echo "PASS (sound menu)"
