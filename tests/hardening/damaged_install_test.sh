#!/usr/bin/env bash
# The real program on a damaged installation (run under xvfb-run): no soundfont, no audio device,
# an unwritable configuration directory, corrupt settings and identity files, FIFOs in their
# places, a symlinked settings file. In each case it must start, play and close normally and say
# nothing beyond what the case calls for. Every wait has a deadline; nothing is left running.
# Usage: damaged_install_test.sh SCENARIO KRUGLAUF KR-XCLOSE
set -u

scenario=$1
program=$2
xclose=$3

source "$(dirname "${BASH_SOURCE[0]}")/../support/desktop-lib.sh"
require_x xdotool
start_sandbox
# Under LeakSanitizer the list of suppressions used would read as output of the program.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
log=$work/log.txt
settings_file=$XDG_CONFIG_HOME/brewco/Kruglauf
identity_file=$XDG_DATA_HOME/brew-co/ComputerID

fail() {
    echo "FAIL ($scenario): $*"
    [ -f "$log" ] && { echo "--- program output ---"; tail -40 "$log"; }
    exit 1
}

logged() { grep -q -- "^kruglauf: $1\$" "$log"; }
window_named() { xdotool search --onlyvisible --name "^$1\$" | head -1; }
find_window() { wid=$(window_named Kruglauf); [ -n "$wid" ]; }
# Names of the visible top-level windows other than the game's.
other_windows() {
    local w
    for w in $(xdotool search --onlyvisible --maxdepth 1 --name '.' 2>/dev/null); do
        [ "$w" = "$wid" ] || xdotool getwindowname "$w"
    done
}

# run_hidden_soundfonts COMMAND...: the command in a private mount namespace in which the system
# soundfont folder is empty, so that no default soundfont exists either.
run_hidden_soundfonts() {
    mkdir -p "$work/no-sf2"
    exec unshare -m --propagation private sh -c 'mount --bind "$0" /usr/share/sounds/sf2 && exec "$@"' "$work/no-sf2" "$@"
}
# run_readonly_config COMMAND...: the command with the configuration directory mounted read-only.
run_readonly_config() {
    exec unshare -m --propagation private sh -c 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"' \
        "$XDG_CONFIG_HOME" "$@"
}

launcher=()
expect_box=""
case "$scenario" in
no_soundfont)
    unshare -m --propagation private true 2>/dev/null || { echo "SKIP: no private mount namespace"; exit 77; }
    export KRUGLAUF_SOUNDFONT=$work/missing/none.sf2
    launcher=(run_hidden_soundfonts)
    ;;
no_audio_device)
    # A driver that cannot start: the game falls back to silence and says so once on the
    # terminal and in the sound items of the menu, without a box before the window.
    export SDL_AUDIODRIVER=kr-no-such-driver
    ;;
config_blocked)
    # A plain file where the settings folder belongs: nothing can be created below it.
    mkdir -p "$XDG_CONFIG_HOME"
    printf 'not a folder\n' >"$XDG_CONFIG_HOME/brewco"
    # The player is told once that the settings cannot be saved.
    expect_box="Einstellungen nicht gespeichert"
    ;;
config_readonly)
    unshare -m --propagation private true 2>/dev/null || { echo "SKIP: no private mount namespace"; exit 77; }
    mkdir -p "$XDG_CONFIG_HOME/brewco"
    printf 'dword "language" 1\n' >"$settings_file"
    launcher=(run_readonly_config)
    ;;
corrupt_settings)
    mkdir -p "$(dirname "$settings_file")" "$(dirname "$identity_file")"
    { printf 'dword "language" "\\x01\\x00\\x00\\x00\\x05"\nstring "lastLogin" "unterminated\n\xff\xfe\x00garbage\x00\n'
      head -c 3000 /dev/urandom; } >"$settings_file"
    { printf 'binary "ID" "\\x12\\x34"\n'; head -c 500 /dev/urandom; } >"$identity_file"
    ;;
special_files)
    # FIFOs where the settings, the identity and the named soundfont belong: opened blocking, any
    # of them would hang the program at start or at exit.
    mkdir -p "$(dirname "$settings_file")" "$(dirname "$identity_file")"
    mkfifo "$settings_file" "$identity_file" "$work/music.sf2" || fail "mkfifo failed"
    export KRUGLAUF_SOUNDFONT=$work/music.sf2
    expect_box="Einstellungen nicht gespeichert"
    ;;
settings_symlink)
    # A dotfile manager's link: the settings live elsewhere and must stay there.
    mkdir -p "$(dirname "$settings_file")" "$work/dotfiles"
    printf 'dword "language" 1\n' >"$work/dotfiles/kruglauf"
    ln -s ../../dotfiles/kruglauf "$settings_file"
    ;;
*) fail "unknown scenario" ;;
esac
[ -f "$settings_file" ] && cp "$settings_file" "$work/settings.before"
[ -f "$XDG_CONFIG_HOME/brewco" ] && cp "$XDG_CONFIG_HOME/brewco" "$work/blocker.before"

if [ ${#launcher[@]} -gt 0 ]; then
    ( "${launcher[@]}" "$program" ) >"$log" 2>&1 &
else
    "$program" >"$log" 2>&1 &
fi
pid=$!

if [ -n "$expect_box" ]; then
    wait_until 20 bash -c "xdotool search --onlyvisible --name '^$expect_box\$' | grep -q ." ||
        fail "no '$expect_box' message box within 20 s"
    box=$(window_named "$expect_box")
    # Without a window manager the keyboard follows the pointer.
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 10))
    # A dialog takes no key press in its first 400 ms.
    sleep 0.6
    xdotool key Return
    wait_until 5 bash -c "! xdotool search --onlyvisible --name '^$expect_box\$' | grep -q ." ||
        fail "the message box did not close on Return"
    xdotool mousemove 1000 700
fi

wait_until 20 logged "stage title" || fail "no title screen within 20 s"
wait_until 10 find_window || fail "no visible window named Kruglauf"
xdotool mousemove 1000 700
sleep 0.3
xdotool key space
wait_until 5 logged "stage play" || fail "SPACE did not start the game"
for key in Up space Down Down space Up space; do
    xdotool key "$key"
    sleep 0.25
done
program_gone && fail "the program ended during play"
others=$(other_windows)
[ -z "$others" ] || fail "unexpected windows during play: $others"

close_program

# Nothing but the debug trace on the terminal: no library chatter, no assertion, no warning.
unexpected=$(grep -v '^kruglauf: ' "$log"; grep '^kruglauf: wx assertion' "$log")
[ -z "$unexpected" ] || fail "unexpected output: $(head -5 <<<"$unexpected")"
[ -z "$expect_box" ] && grep -q '^kruglauf: question' "$log" && fail "a score question appeared"

case "$scenario" in
config_blocked)
    cmp -s "$XDG_CONFIG_HOME/brewco" "$work/blocker.before" || fail "the file in the folder's place was changed"
    ;;
config_readonly)
    cmp -s "$settings_file" "$work/settings.before" || fail "the read-only settings file changed"
    logged "language english" || fail "the stored language was not read from the read-only file"
    ;;
corrupt_settings)
    logged "language german" || fail "a damaged language value did not read as the default"
    grep -q '^dword "time" [0-9][0-9]*$' "$settings_file" || fail "the damaged settings file was not replaced by valid settings"
    # The byte count of the stored "ID" value (quoted bytes with \xHH, \" and \\ escapes).
    id_bytes=$(python3 - "$identity_file" <<'PY'
import re, sys
for line in open(sys.argv[1], "rb").read().decode("latin-1").splitlines():
    m = re.fullmatch(r'binary "ID" "((?:[^"\\]|\\.)*)"', line)
    if m:
        print(len(re.findall(r'\\x[0-9a-fA-F]{2}|\\.|.', m.group(1))))
PY
)
    [ "$id_bytes" = 16 ] || fail "no fresh 16-byte identity ($id_bytes bytes): $(head -c 200 "$identity_file")"
    ;;
no_soundfont)
    grep -q '^dword "time" [0-9][0-9]*$' "$settings_file" || fail "settings not written at the end"
    ;;
no_audio_device)
    grep -q '^dword "time" [0-9][0-9]*$' "$settings_file" || fail "settings not written at the end"
    # The first start follows the desktop's language, German in the sandbox.
    [ "$(grep -c '^kruglauf: Kein Audiogerät: Das Spiel läuft ohne Ton\.' "$log")" = 1 ] ||
        fail "the silent game was not said exactly once on the terminal"
    ;;
special_files)
    for f in "$settings_file" "$identity_file" "$work/music.sf2"; do
        [ -p "$f" ] || fail "$f is no longer the FIFO it was"
    done
    grep -q "^kruglauf: KRUGLAUF_SOUNDFONT: '$work/music.sf2' is not used: it is not a regular file\$" "$log" ||
        fail "the FIFO named as the soundfont was not named on stderr"
    ;;
settings_symlink)
    [ -L "$settings_file" ] || fail "the settings link was replaced by a plain file"
    logged "language english" || fail "the settings were not read through the link"
    grep -q '^dword "time" [0-9][0-9]*$' "$work/dotfiles/kruglauf" || fail "the link's target did not get the settings"
    grep -q '^dword "language" 1$' "$work/dotfiles/kruglauf" || fail "the target lost its language"
    ;;
esac
echo "PASS ($scenario)"
