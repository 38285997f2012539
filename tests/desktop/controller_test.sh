#!/usr/bin/env bash
# The real program on an X server with a virtual game controller preloaded into it: plugging the
# controller in and out while the program runs, Start starting play, the D-pad moving the
# bartender, A serving until the game ends, B keeping the name offered for the best scores and
# answering the score question with No, and Start
# again on the title screen. Every wait has a deadline; nothing is left running.
# Usage: controller_test.sh KRUGLAUF VIRTUAL-PAD-LIBRARY KR-XCLOSE
set -u

program=$1
pad_library=$2
xclose=$3

source "$(dirname "${BASH_SOURCE[0]}")/../support/desktop-lib.sh"
require_x xdotool xwininfo import compare
start_sandbox
fifo=$work/pad
mkfifo "$fifo"
log=$work/log.txt

fail() {
    echo "FAIL (controller): $*"
    show_log 40
    exit 1
}
count() { grep -c -- "kruglauf: $1\$" "$log"; }
closed() { [ "$(count 'dialog closed')" -eq "$1" ]; }

# One line to the virtual controller; the program reads it at its next main-loop pass.
pad() { timeout 5 bash -c 'echo "$1" >"$2"' _ "$*" "$fifo" || fail "the program did not take \"$*\""; }
# A button pressed and let go, each seen by a pass of its own.
press() {
    pad down "$1"
    sleep 0.2
    pad up "$1"
    sleep 0.1
}
# The right part of the picture: the taps, where the bartender stands.
taps() { import -window root -crop "130x300+$((win_x + 290))+$client_y" +repage "$work/$1.png" || fail "screenshot $1 failed"; }
differing() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | awk '{print int($1)}'; }

# Under AddressSanitizer the preloaded library comes before the sanitizer's runtime, which is
# harmless here (the library allocates nothing itself) but refused by default.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
LD_PRELOAD=$pad_library KRUGLAUF_TEST_PAD_FIFO=$fifo "$program" >"$log" 2>&1 &
pid=$!
await_window
client_y=$((win_y + win_h - 300))
xdotool mousemove 1000 700

pad plug
wait_until 5 logged "controllers 1" || fail "the controller plugged in while running was not seen"
score() { import -window root -crop "60x15+$((win_x + 350))+$((client_y + 284))" +repage "$work/$1.png" || fail "screenshot $1 failed"; }
score_changed() { score score-now && [ "$(differing score-start score-now)" -gt 0 ]; }
press start
wait_until 5 logged "stage play" || fail "Start on the title screen did not start the game"

# A serves the first guest while she is still near the door; the glass carries her out, which
# scores (about 4 s).
sleep 0.3
score score-start
press a
wait_until 10 score_changed || fail "the glass served with A scored nothing"

# With nothing pressed the taps stand still; a D-pad step moves the bartender down a lane and
# another one back. The cleared level holds the picture for 1.6 s first.
sleep 2
taps still-1
sleep 0.3
taps still-2
quiet=$(differing still-1 still-2)
[ "$quiet" -lt 50 ] || fail "the taps change by themselves ($quiet pixels), the D-pad check means nothing"
press down
moved() { taps moved && [ "$(differing still-2 moved)" -gt 300 ]; }
wait_until 5 moved || fail "D-pad down did not move the bartender ($(differing still-2 moved) pixels changed)"
press up
back() { taps back && [ "$(differing still-2 back)" -lt 50 ]; }
wait_until 5 back || fail "D-pad up did not bring the bartender back ($(differing still-2 back) pixels differ)"

# Pulled out and plugged in again mid-game: the new one plays on.
pad unplug
wait_until 5 logged "controllers 0" || fail "pulling the controller out was not seen"
pad plug
wait_until 5 logged "controllers 1" || fail "plugging the controller in again was not seen"

# Glasses served quickly where nobody catches them break until the game ends.
deadline=$(( $(date +%s) + 60 ))
while ! logged "stage over"; do
    [ "$(date +%s)" -lt $deadline ] || fail "the game did not end within 60 s"
    press a
    sleep 0.3
done
# The game scored, so it enters the empty best scores first: B keeps the name offered.
wait_until 5 bash -c "grep -q '^kruglauf: best name 1$' '$log'" || fail "a game that scored was not offered the best scores"
sleep 0.6
press b
wait_until 5 closed 1 || fail "B did not close the best-score name"
wait_until 5 bash -c "grep -q '^kruglauf: question [1-9]' '$log'" || fail "no score question: A served no glass a guest caught"
# The question takes no answer before it has been shown for a second.
sleep 0.3
press b
sleep 1.2
[ "$(count 'dialog closed')" -eq 1 ] || fail "B answered the question before it could be read"
press b
wait_until 5 closed 2 || fail "B did not answer the score question"
grep -q "^kruglauf: registration" "$log" && fail "B answered the question with Yes"

wait_until 10 bash -c "[ \$(grep -c 'kruglauf: stage title\$' '$log') -ge 2 ]" || fail "no title screen after the game"
press start
wait_until 5 bash -c "[ \$(grep -c 'kruglauf: stage play\$' '$log') -ge 2 ]" || fail "Start did not start the second game"

close_program
echo "PASS (controller)"
