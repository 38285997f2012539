#!/usr/bin/env python3
"""End-to-end test of the online functions on an X server (run under xvfb-run): the real program
talks to a loopback score server and opens pages in a recorder standing in for the browser, driven
with xdotool. Every wait has a deadline, a watchdog ends a stuck run, and whatever was started is
killed on the way out.

Usage: online_desktop_test.py SCENARIO --program P --xclose X --server S --recorder R
  registration  a game played to its end, the score question answered Yes, name and password
                typed: the report reaches a server that answers after 3 s; meanwhile the sending
                caption shows, the game window repaints, and four Returns send nothing more and
                answer nothing; the member page reaches the browser; afterwards the send-game
                dialog from its button carries the name typed in this run
  held_keys     keys pressed for the game answer no dialog: a Return held into the score
                question, a letter held into the registration's name field; Escape answers No
  hammered_keys SPACE and Return hammered every 100-500 ms from the last frame of a game answer
                nothing: for 10 s the best-score name stays open and takes no key into its
                field, then for 10 s more the question stays open, the registration its click
                opens takes no space into its name field, nothing is sent and no page opens
  send_game     the send-game dialog from the menu and from its button: a stored member name as
                sender, escaped addresses, Yes keeps the dialog for the next friend, No closes it,
                a friend's address that is none goes nowhere; the machine's identity (a stored
                one where the machine has no identifier) is the one sent
  cancel        a report to a server that does not answer: Escape, Cancel and the dialog's close
                box each end the wait within a second, the score stays offered, and the main
                window's close box ends the program while a report is under way
"""
import argparse
import hashlib
import hmac
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
SCRAMBLE_KEY = "5A3C91E07B2D4F68"  # not the build default: the environment must win
WEB_HOST = "www.e2e.example:8080"
REDIRECT_HOST = "go.e2e.example"
LOGIN = "e2e.tester@example.org"
PASSWORD = "Pw7kXq93zr"
FORM_KEYS = ["f1", "f2", "f3", "f4", "f5", "f5b", "f6", "f7", "f8", "f9", "fa", "fb", "fc", "fd", "fe",
             "ff", "fg", "fh", "fi"]
# The program's own key for deriving the computer identity from /etc/machine-id (no secret).
COMPUTER_ID_KEY = bytes([0xEF, 0xFD, 0x61, 0x38, 0x76, 0xF3, 0x2A, 0xF7, 0x94, 0x9B, 0x2A, 0xD4, 0x86, 0xA3, 0xFB, 0x56])
GUID = re.compile(r"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")

# The button column beside the picture (client coordinates): x range and each button's height,
# stacked from y = 2.
BUTTON_X, BUTTON_W = 422, 130
BUTTON_HEIGHTS = [38, 49, 48, 38, 38, 59, 28]
REGISTER_BUTTON, SEND_BUTTON = 2, 5
# Dialog 131 in dialog units, and its OK button (x, y, w, h).
REG_DIALOG_DU = (236, 170)
REG_OK_DU = (7, 150, 71, 14)
# The score server answers this many seconds after a report arrived.
SERVER_DELAY = 3
# Dialog 380 in dialog units, and the centres of its two address fields.
SEND_DIALOG_DU = (186, 167)
SENDER_DU, RECIPIENT_DU = (93, 94), (93, 126)
# Dialogs take no key press in their first 400 ms, nor any while a key refused that way or
# pressed shortly before they opened has not rested for a second (a key meant for the game must
# not answer them): the driver waits this long after a dialog appears before keys meant for it.
DIALOG_QUIET = 1.2
# The score question takes no answer in its first second, so that it can be read.
QUESTION_READING = 1.3
# Dialog 135 in dialog units, and the centre of its Yes button.
QUESTION_DU, QUESTION_YES_DU = (182, 85), (51, 71)
# Ten stored games better than any these scenarios play, so that no game enters the best scores
# and the score question is the first thing asked; the hammered keys start from an empty table.
BETTER_GAMES = ('string "bestScores" "'
                + "".join(f"{99999 - i} 9 2026-12-31 Best\\x0a" for i in range(10)) + '"')
# The best-score name dialog (136), and the centre of its name field in dialog units.
BEST_NAME = r"^New best score$"
BEST_NAME_DU, BEST_FIELD_DU = (182, 85), (91, 49)
# The box after the send-game page opened: the page, not the program, says whether it went out.
SENT_BOX = r"^Sending the game$"


def guid_text(b):
    return ("%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-" % (b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9])
            + "".join("%02X" % x for x in b[10:]))


def machine_identity():
    """The identity the program derives from this machine's /etc/machine-id, or None without one."""
    try:
        with open("/etc/machine-id") as f:
            text = f.read().rstrip("\n")
    except OSError:
        return None
    if not re.fullmatch(r"[0-9a-f]{32}", text) or set(text) == {"0"}:
        return None
    d = bytearray(hmac.new(COMPUTER_ID_KEY, bytes.fromhex(text), hashlib.sha256).digest()[:16])
    d[7] = (d[7] & 0x0F) | 0x40
    d[8] = (d[8] & 0x3F) | 0x80
    return guid_text(d)


class Fail(Exception):
    pass


class Timeout(Exception):
    pass


def on_alarm(signum, frame):
    raise Timeout()


class Run:
    """One scenario's processes, files and X helpers."""

    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="kr-online-")
        self.home = os.path.join(self.work, "home")
        self.config_home = os.path.join(self.home, ".config")
        self.data_home = os.path.join(self.home, ".local", "share")
        self.settings_file = os.path.join(self.config_home, "brewco", "Kruglauf")
        self.identity_file = os.path.join(self.data_home, "brew-co", "ComputerID")
        self.server_log = os.path.join(self.work, "server.jsonl")
        self.browser_log = os.path.join(self.work, "browser.log")
        self.program_log = os.path.join(self.work, "program.log")
        os.makedirs(self.home)
        self.server = None
        self.program = None
        self.port = None
        self.main_window = None
        self.timings = []
        self.held_keys = []  # keys a scenario held down; let go on the way out

    # ---- processes -------------------------------------------------------------------------

    def start_server(self, delay=0):
        port_file = os.path.join(self.work, "port")
        self.server = subprocess.Popen(
            [sys.executable, self.args.server, "--port", "0", "--port-file", port_file, "--log",
             self.server_log, "--key", SCRAMBLE_KEY, "--delay", str(delay)],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "server.err"), "w"))

        def port_written():
            if self.server.poll() is not None:
                raise Fail("the score server ended at once (see server.err)")
            try:
                with open(port_file) as f:
                    text = f.read().strip()
            except FileNotFoundError:
                return False
            if text.isdigit():
                self.port = int(text)
            return self.port is not None
        self.wait_until(10, port_written, "the score server to listen")

    def environment(self):
        env = {k: v for k, v in os.environ.items()
               if k.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")}
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "SDL_AUDIODRIVER": "dummy",
            "KRUGLAUF_DEBUG": "1",
            "BROWSER": self.args.recorder,
            "KRUGLAUF_BROWSER_LOG": self.browser_log,
            "KRUGLAUF_SCORE_HOST": f"127.0.0.1:{self.port}",
            "KRUGLAUF_WEB_HOST": WEB_HOST,
            "KRUGLAUF_REDIRECT_HOST": REDIRECT_HOST,
            "KRUGLAUF_SCRAMBLE_KEY": SCRAMBLE_KEY,
        })
        return env

    def start_program(self):
        self.program = subprocess.Popen([self.args.program], stdout=open(self.program_log, "w"),
                                        stderr=subprocess.STDOUT, env=self.environment())
        self.wait_until(20, lambda: self.logged("stage title"), "the title screen")
        self.main_window = self.wait_for_window(r"^Kruglauf$", 10)
        x, y, w, h = self.geometry(self.main_window)
        if w != 552 or not 0 < h - 300 < 80:
            raise Fail(f"main window is {w} x {h}, expected 552 wide with a menu bar above 300")
        self.client = (x, y + h - 300)
        self.menu_bar = (x, y, w, h - 300)
        self.park_pointer()
        self.wait_until(10, lambda: self.colours(*self.client, 420, 300, "title.png") > 32, "the title picture painted")

    def close_program(self):
        """Closes the window as its close box does; the program must end cleanly."""
        self.command([self.args.xclose, str(self.main_window)])
        self.wait_until(10, lambda: self.program.poll() is not None, "the program to end after closing")
        status = self.program.returncode
        if status != 0:
            raise Fail(f"exit status {status} after closing the window")

    def cleanup(self):
        for key in self.held_keys:
            self.command(["xdotool", "keyup", key], check=False)
        for proc in (self.program, self.server):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(5)
        if os.environ.get("KR_KEEP_WORK"):
            print(f"work directory kept: {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def report(self):
        # The screen at the moment of failure, beside the test's output.
        shot = os.path.abspath(f"{self.args.scenario}-failure.png")
        if self.command(["import", "-window", "root", shot], check=False).returncode == 0:
            print(f"screenshot: {shot}")
        for title, path in (("program output", self.program_log), ("server log", self.server_log),
                            ("browser log", self.browser_log)):
            try:
                with open(path, errors="replace") as f:
                    lines = [l for l in f if "wx assertion" not in l]
            except FileNotFoundError:
                continue
            print(f"--- {title} ---")
            sys.stdout.write("".join(lines[-40:]))

    # ---- waiting and reading -----------------------------------------------------------------

    def wait_until(self, seconds, test, what, fail=True):
        """The test's first true result, polled every 0.1 s; at the deadline a failure (or, with
        fail=False, the last false result)."""
        deadline = time.monotonic() + seconds
        while True:
            result = test()
            if result:
                return result
            if time.monotonic() >= deadline:
                if not fail:
                    return result
                raise Fail(f"gave up after {seconds} s waiting for {what}")
            time.sleep(0.1)

    def log_lines(self):
        with open(self.program_log, errors="replace") as f:
            return [line.rstrip("\n") for line in f]

    def logged(self, text):
        return self.log_lines().count("kruglauf: " + text)

    def server_requests(self, path="/r0005.asp"):
        """The requests to `path` the score server logged (the score reports unless told)."""
        try:
            with open(self.server_log) as f:
                return [r for r in (json.loads(line) for line in f if line.strip()) if r["path"] == path]
        except FileNotFoundError:
            return []

    def browser_urls(self):
        try:
            with open(self.browser_log, encoding="latin-1") as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def settings_text(self):
        with open(self.settings_file, encoding="latin-1") as f:
            return f.read()

    # ---- X ---------------------------------------------------------------------------------

    def command(self, argv, timeout=10, check=True):
        try:
            done = subprocess.run(argv, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Fail(f"{argv[0]} did not finish within {timeout} s: {argv}")
        if check and done.returncode != 0:
            raise Fail(f"{' '.join(argv)} failed: {done.stderr.strip()}")
        return done

    def xdotool(self, *args):
        return self.command(["xdotool", *map(str, args)]).stdout

    def key(self, *keys):
        self.xdotool("key", "--delay", 60, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 40, text)

    def click(self, x, y):
        self.xdotool("mousemove", x, y, "click", 1)

    def park_pointer(self):
        self.xdotool("mousemove", 1000, 700)

    def windows(self, pattern):
        """Viewable windows whose title matches the Python pattern (xdotool's own matching ignores
        case and knows no \\d)."""
        done = self.command(["xdotool", "search", "--onlyvisible", "--name", "."], check=False)
        found = []
        for wid in done.stdout.split():
            name = self.command(["xdotool", "getwindowname", wid], check=False).stdout.rstrip("\n")
            if re.search(pattern, name):
                found.append((int(wid), name))
        return found

    def wait_for_window(self, pattern, seconds):
        found = self.wait_until(seconds, lambda: self.windows(pattern), f"a window titled /{pattern}/")
        return found[0][0]

    def wait_gone(self, pattern, seconds):
        self.wait_until(seconds, lambda: not self.windows(pattern), f"the window /{pattern}/ to close")

    def geometry(self, wid):
        info = self.command(["xwininfo", "-id", str(wid)]).stdout
        def field(label):
            m = re.search(label + r":\s+(-?\d+)", info)
            if not m:
                raise Fail(f"xwininfo gave no {label} for window {wid}")
            return int(m.group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def click_button(self, index):
        top = 2 + sum(BUTTON_HEIGHTS[:index])
        self.click(self.client[0] + BUTTON_X + BUTTON_W // 2, self.client[1] + top + BUTTON_HEIGHTS[index] // 2)
        self.park_pointer()

    def menu_captions(self):
        """The x ranges of the menu bar's captions, found as runs of dark columns in a screenshot."""
        x, y, w, h = self.menu_bar
        shot = os.path.join(self.work, "menubar.png")
        self.command(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", shot])
        columns = self.command(["convert", shot, "-colorspace", "gray", "-scale", f"{w}x1!", "-depth", "8",
                                "txt:-"]).stdout
        dark = [int(m.group(1)) for m in re.finditer(r"^(\d+),0: \((\d+)", columns, re.M) if int(m.group(2)) < 235]
        runs = []
        for col in dark:
            if runs and col - runs[-1][1] < 8:
                runs[-1][1] = col
            else:
                runs.append([col, col])
        return [(x + a, x + b) for a, b in runs]

    def choose_menu_item(self, caption_index, item_index, item_count):
        captions = self.menu_captions()
        if len(captions) != 5:
            raise Fail(f"expected five menu captions, found {captions}")
        left, right = captions[caption_index]
        self.click((left + right) // 2, self.menu_bar[1] + self.menu_bar[3] // 2)
        # The opened menu is a borderless window of the program's own name, below the caption.
        def popup():
            for wid, name in self.windows(r"^kruglauf$"):
                px, py, pw, ph = self.geometry(wid)
                if ph >= 20 * item_count and px <= left < px + pw:
                    return (px, py, pw, ph)
            return None
        px, py, pw, ph = self.wait_until(5, popup, "the menu to open")
        self.click(px + pw // 2, py + (2 * item_index + 1) * ph // (2 * item_count))
        self.park_pointer()

    def shot(self, x, y, w, h, name):
        path = os.path.join(self.work, name)
        self.command(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path])
        return path

    def colours(self, x, y, w, h, name):
        """How many colours the screen shows there: a painted picture has many, an empty window one."""
        out = self.command(["convert", self.shot(x, y, w, h, name), "-format", "%k", "info:"]).stdout
        return int(out.strip())

    def dark_pixels(self, path):
        """Pixels darker than the middle grey: the ink of a caption."""
        out = self.command(["convert", path, "-colorspace", "gray", "-threshold", "50%", "-format",
                            "%[fx:round((1-mean)*w*h)]", "info:"]).stdout
        return int(out.strip())

    def changed_pixels(self, a, b):
        """Pixels that differ clearly between two pictures of one size."""
        out = self.command(["compare", "-metric", "AE", "-fuzz", "15%", a, b, "null:"], check=False)
        return int(float(out.stderr.split()[0]))

    def saturation(self, path):
        """Mean colour saturation, 0 for greys: the game's picture is colourful, a dialog is not."""
        out = self.command(["convert", path, "-colorspace", "HSL", "-channel", "G", "-separate", "+channel",
                            "-format", "%[fx:mean]", "info:"]).stdout
        return float(out.strip())

    def du_rect(self, dialog, du_size, rect):
        dx, dy, dw, dh = self.geometry(dialog)
        x, y, w, h = rect
        return (dx + round(x * dw / du_size[0]), dy + round(y * dh / du_size[1]),
                round(w * dw / du_size[0]), round(h * dh / du_size[1]))

    def field_centre(self, dialog, du_size, du_point):
        dx, dy, dw, dh = self.geometry(dialog)
        return (dx + round(du_point[0] * dw / du_size[0]), dy + round(du_point[1] * dh / du_size[1]))

    def fill_field(self, dialog, du_point, text):
        x, y = self.field_centre(dialog, SEND_DIALOG_DU, du_point)
        self.click(x, y)
        self.key("ctrl+a")
        if text:
            self.type(text)
        else:
            self.key("BackSpace")
        self.park_pointer()

    # ---- pieces of the scenarios -------------------------------------------------------------

    def write_settings(self, lines):
        os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
        with open(self.settings_file, "w", encoding="latin-1") as f:
            f.write("".join(line + "\n" for line in lines))

    def play_to_game_over(self):
        """Serves the level-1 guest once, then pours into an empty lane until three glasses have
        broken. In frames at 40 ms: the guest leaves about 82 frames after the serve, level 2 is
        seated about 40 frames later; each poured glass breaks about 77 frames after the tap and
        the level replays 41 frames after that, with the bartender back in lane 0."""
        started = time.monotonic()
        self.key("space")
        self.wait_until(5, lambda: self.logged("stage play"), "SPACE to start the game")
        time.sleep(0.3)
        self.key("space")
        time.sleep(6.5)
        for _ in range(8):
            if self.logged("stage over"):
                break
            self.key("Up")  # lane 3: no guest on level 2
            time.sleep(0.3)
            self.key("space")
            deadline = time.monotonic() + 6
            while time.monotonic() < deadline and not self.logged("stage over"):
                time.sleep(0.1)
        if not self.logged("stage over"):
            raise Fail("the game did not end")
        self.timings.append(("game to its end", time.monotonic() - started))

    def open_send_dialog(self, via_menu):
        if via_menu:
            self.choose_menu_item(2, 1, 4)  # Internet > Send the game to a friend
        else:
            self.click_button(SEND_BUTTON)
        self.wait_until(5, lambda: self.logged("command 40031"), "the send-game command")
        dialog = self.wait_for_window(r"^Send the game to a friend$", 5)
        time.sleep(DIALOG_QUIET)
        return dialog

    def send(self, answer_more):
        """Presses Send (Return, the default button) and answers the follow-up question."""
        urls = len(self.browser_urls())
        self.key("Return")
        box = self.wait_for_window(SENT_BOX, 5)
        self.wait_until(5, lambda: len(self.browser_urls()) > urls, "the send-game URL in the browser")
        time.sleep(DIALOG_QUIET)
        if answer_more:
            # Yes: with no button focused Return takes the first. The keys go to the main window,
            # which keeps the keyboard focus, and on to the modal box. The box is not focused on
            # purpose: when a focused box closes, the main window comes up over the send dialog,
            # which stays open behind it.
            self.key("Return")
            self.wait_gone(SENT_BOX, 5)
        else:
            # No needs a focused button, and a button only counts as focused in a window that has
            # the keyboard focus. Both dialogs close, and the main window gets the focus back.
            self.xdotool("windowfocus", "--sync", box)
            self.key("shift+Tab", "Return")
            self.wait_gone(SENT_BOX, 5)
            self.wait_gone(r"^Send the game to a friend$", 5)
            self.xdotool("windowfocus", "--sync", self.main_window)

    def check_no_password_stored(self):
        leaks = []
        for root, _, files in os.walk(self.home):
            for name in files:
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    if PASSWORD.encode() in f.read():
                        leaks.append(os.path.relpath(path, self.work))
        with open(self.program_log, "rb") as f:
            if PASSWORD.encode() in f.read():
                leaks.append("the program's output")
        if leaks:
            raise Fail(f"the password was written to {', '.join(leaks)}")


def expect(condition, message):
    if not condition:
        raise Fail(message)


def registration(run):
    run.write_settings(['dword "language" 1', BETTER_GAMES])
    # A slow server: the report waits three seconds for its answer, on top of the speed
    # measurement, and the program must stay alive meanwhile.
    run.start_server(delay=SERVER_DELAY)
    run.start_program()
    run.play_to_game_over()

    # The score question once the game-over screen shows; Yes leads straight to the registration.
    run.wait_until(5, lambda: any(l.startswith("kruglauf: question ") for l in run.log_lines()),
                   "the score question")
    score = int([l for l in run.log_lines() if l.startswith("kruglauf: question ")][0].split()[-1])
    expect(score > 0, f"the game ended with score {score}: the serve missed")
    run.wait_for_window(r"^Register your score$", 5)
    time.sleep(QUESTION_READING)
    run.key("Return")
    run.wait_until(5, lambda: run.logged("registration"), "the registration after Yes")
    dialog = run.wait_for_window(r"^Register your score \(\d+\)$", 5)
    title = run.windows(r"^Register your score \(\d+\)$")[0][1]
    expect(title == f"Register your score ({score})", f"registration dialog titled '{title}', score {score}")
    time.sleep(DIALOG_QUIET)

    # The name field has the focus when no member name is known.
    run.type(LOGIN)
    run.key("Tab")
    run.type(PASSWORD)
    ok_button = run.du_rect(dialog, REG_DIALOG_DU, REG_OK_DU)
    before = run.shot(*ok_button, "ok-before.png")
    submitted = time.monotonic()
    run.key("Return")

    # While the report is under way: the sending caption is painted at once (on a button that
    # looks disabled, as it does nothing meanwhile)...
    def sending_caption():
        return run.changed_pixels(before, run.shot(*ok_button, "ok-sending.png")) > 60
    if not run.wait_until(1.5, sending_caption, "the sending caption", fail=False):
        changed = run.changed_pixels(before, run.shot(*ok_button, "ok-sending.png"))
        raise Fail(f"the OK button does not show the sending caption ({changed} pixels changed)")
    run.timings.append(("OK to the sending caption", time.monotonic() - submitted))
    # ...the game window repaints the part the dialog uncovers when it is moved aside...
    dx, dy, dw, dh = run.geometry(dialog)
    run.xdotool("windowmove", dialog, 600, 440)
    moved = time.monotonic()

    def uncovered():
        shot = run.shot(run.client[0], run.client[1], min(dw, 420), min(dh, 300), "uncovered.png")
        return run.saturation(shot) > 0.15
    if not run.wait_until(1.5, uncovered, "the uncovered game window", fail=False):
        colour = run.saturation(os.path.join(run.work, "uncovered.png"))
        raise Fail(f"the game window was not repainted where the dialog was (saturation {colour:.3f})")
    run.timings.append(("dialog moved to the game window repainted", time.monotonic() - moved))
    run.command(["import", "-window", "root", os.path.join(run.work, "while-sending.png")])
    # ...and four more Returns neither send a second report nor answer what the reply brings up.
    run.key("Return", "Return", "Return", "Return")
    expect(time.monotonic() - submitted < SERVER_DELAY + 2, "the checks during the wait took too long to mean anything")
    run.wait_until(20, run.server_requests, "the score report at the server")
    run.timings.append(("OK to the report at the server", time.monotonic() - submitted))
    run.wait_for_window(r"^Reg OK$", 15)
    run.timings.append(("OK to the confirmation box", time.monotonic() - submitted))
    time.sleep(1.0)
    expect(run.windows(r"^Reg OK$"), "a Return pressed while sending answered the confirmation box")
    expect(not run.browser_urls(), f"a page opened without being asked for: {run.browser_urls()}")
    run.key("Return")  # OK: the member page
    run.wait_until(10, run.browser_urls, "the member page in the browser")
    run.wait_gone(r"^Register your score", 5)

    # The game-over screen runs on to the title. The score is registered, so the register button
    # offers nothing any more.
    run.wait_until(10, lambda: run.logged("stage title") >= 2, "the title screen after the game")
    run.click_button(REGISTER_BUTTON)
    run.wait_until(5, lambda: run.logged("command 40007"), "the register command")
    time.sleep(1.5)
    expect(run.logged("registration") == 1, "the register button reopened the registration after a success")
    expect(not run.windows(r"^Register your score"), "a registration window is open after the register button")

    # The member name typed in this run is the sender of the send-game dialog.
    dialog = run.open_send_dialog(via_menu=False)
    run.fill_field(dialog, RECIPIENT_DU, "my.friend@example.org")
    run.send(answer_more=False)
    run.close_program()

    requests = run.server_requests()
    expect(len(requests) == 1, f"the server got {len(requests)} requests, expected 1: {requests}")
    r = requests[0]
    expect(r["method"] == "POST" and r["path"] == "/r0005.asp", f"request was {r['method']} {r['path']}")
    content_type = {k.lower(): v for k, v in r["headers"].items()}.get("content-type")
    expect(content_type == "application/x-www-form-urlencoded", f"Content-Type was {content_type!r}")
    keys = [pair.partition("=")[0] for pair in r["body"].split("&")]
    expect(keys == FORM_KEYS, f"form keys {keys}")
    f = r.get("fields") or {}
    expect("decode_error" not in r, f"the form did not decode with the key: {r.get('decode_error')}")
    expect(f.get("f1") == LOGIN, f"f1 (name) was {f.get('f1')!r}")
    expect(f.get("f3") == PASSWORD, f"f3 (password) was {f.get('f3')!r}")
    expect(f.get("f2") == "28", f"f2 (game) was {f.get('f2')!r}")
    expect(f.get("f4") == str(score), f"f4 (score) was {f.get('f4')!r}, the game reached {score}")
    expect(f.get("fa") == f"{score}{LOGIN}", f"fa was {f.get('fa')!r}")
    computer_id = f.get("fc", "")
    expect(GUID.fullmatch(computer_id), f"fc (computer identity) was {computer_id!r}")
    if machine_identity():
        expect(computer_id == machine_identity(), f"fc was {computer_id}, not the machine's {machine_identity()}")

    urls = run.browser_urls()
    # The member page is signed in by a one-time code the program asked for in a POST; the
    # password is in no address.
    codes = run.server_requests("/user/signin-code")
    expect(len(codes) == 1 and codes[0]["method"] == "POST", f"sign-in code requests: {codes}")
    expect(codes[0]["body"] == f"loginname={LOGIN.replace('@', '%40')}&loginpassword={PASSWORD}",
           f"the code was asked for with {codes[0]['body']!r}")
    member = (f"http://{WEB_HOST}/user/default.asp?computerid={computer_id}&gameid=28"
              f"&code={'e2e0c0de' * 4}&showable=1&lang=en")
    sent = (f"http://{WEB_HOST}/sendgamefromgame.asp?computerid={computer_id}&gameid=28"
            f"&from={LOGIN}&to=my.friend@example.org&lang=en")
    expect(urls == [member, sent], f"browser got {urls}\nexpected {[member, sent]}")

    settings = run.settings_text()
    expect(f'string "lastLogin" "{LOGIN}"' in settings.splitlines(), f"lastLogin not stored:\n{settings}")
    run.check_no_password_stored()


def cancel(run):
    """A report to a server that does not answer: Escape, the dialog's Cancel and close box end
    the wait at once and the score stays offered; the main window's close box ends the program."""
    run.write_settings(['dword "language" 1', BETTER_GAMES])
    run.start_server(delay=90)
    run.start_program()
    run.play_to_game_over()
    run.wait_for_window(r"^Register your score$", 10)
    time.sleep(DIALOG_QUIET)
    run.key("Return")
    dialog = run.wait_for_window(r"^Register your score \(\d+\)$", 5)
    time.sleep(DIALOG_QUIET)
    run.type(LOGIN)
    run.key("Tab")
    run.type(PASSWORD)

    def press_ok():
        # Clicked rather than Return: after a click elsewhere the keyboard may not be the dialog's.
        dialog = run.windows(r"^Register your score \(\d+\)$")[0][0]
        x, y, w, h = run.du_rect(dialog, REG_DIALOG_DU, REG_OK_DU)
        run.click(x + w // 2, y + h // 2)

    def send_and_end(how, end):
        dialog = run.windows(r"^Register your score \(\d+\)$")[0][0]
        reports = len(run.server_requests())
        press_ok()
        run.wait_until(20, lambda: len(run.server_requests()) > reports, f"the report before {how}")
        if how == "Escape":
            shot = run.du_rect(dialog, REG_DIALOG_DU, (7, 150, 225, 14))
            run.command(["convert", run.shot(*shot, "buttons-sending.png"), "-scale", "200%",
                         os.path.join(run.work, "buttons-sending.png")])
            run.timings.append(("buttons while sending", os.path.join(run.work, "buttons-sending.png")))
        started = time.monotonic()
        end(dialog)
        run.wait_gone(r"^Register your score", 3)
        took = time.monotonic() - started
        run.timings.append((f"{how} to the dialog gone", took))
        expect(took < 1.0, f"{how} took {took:.1f} s to end the wait")
        time.sleep(0.5)
        expect(not run.windows(r"^Reg OK$"), f"a registration was confirmed after {how}")

    def reopen():
        before = run.logged("registration")
        run.click_button(REGISTER_BUTTON)
        run.wait_until(5, lambda: run.logged("registration") > before,
                       "the registration again: the score must still be offered")
        run.wait_for_window(r"^Register your score \(\d+\)$", 5)
        time.sleep(DIALOG_QUIET)

    def escape(dialog):
        run.xdotool("windowfocus", "--sync", dialog)  # the keyboard is the dialog's, as a window manager gives it
        run.key("Escape")

    send_and_end("Escape", escape)
    reopen()
    cancel_button = run.du_rect(run.windows(r"^Register your score \(\d+\)$")[0][0], REG_DIALOG_DU, (84, 150, 71, 14))
    send_and_end("Cancel", lambda d: run.click(cancel_button[0] + cancel_button[2] // 2, cancel_button[1] + cancel_button[3] // 2))
    reopen()
    send_and_end("the dialog's close box", lambda d: run.command([run.args.xclose, str(d)]))
    reopen()
    reports = len(run.server_requests())
    press_ok()
    run.wait_until(20, lambda: len(run.server_requests()) > reports, "the last report")
    started = time.monotonic()
    run.command([run.args.xclose, str(run.main_window)])
    run.wait_until(5, lambda: run.program.poll() is not None, "the program to end on the main window's close box")
    run.timings.append(("main window's close box to the program's end", time.monotonic() - started))
    expect(run.program.returncode == 0, f"exit status {run.program.returncode}")
    expect(not run.browser_urls(), f"a page opened: {run.browser_urls()}")


def send_game(run):
    # A member name and a computer identity from an earlier run. The machine's own identifier,
    # where there is one, names the machine instead; the stored identity is the fallback.
    stored_id = bytes([0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78])
    id_text = machine_identity() or "12345678-1234-5678-9ABC-DEF012345678"
    run.write_settings(['dword "language" 1', 'string "lastLogin" "kept.sender@example.org"'])
    os.makedirs(os.path.dirname(run.identity_file))
    with open(run.identity_file, "w") as f:
        f.write('binary "ID" "' + "".join(f"\\x{b:02x}" for b in stored_id) + '"\n')
    run.start_server()
    run.start_program()

    dialog = run.open_send_dialog(via_menu=True)
    run.fill_field(dialog, RECIPIENT_DU, "first.friend@example.org")
    run.send(answer_more=True)
    # Yes keeps the dialog, ready for the next friend. The sender is the server's to check, and
    # what it carries reaches the browser escaped.
    expect(run.windows(r"^Send the game to a friend$"), "the send-game dialog closed after Yes")
    run.fill_field(dialog, SENDER_DU, "J\u00fcrgen Gro\u00df@example.org")
    run.fill_field(dialog, RECIPIENT_DU, "anna+berg@example.org")
    run.send(answer_more=False)

    # A friend's address that is none, an empty one included, goes nowhere; the dialog says so.
    dialog = run.open_send_dialog(via_menu=False)
    for to in ("not-an-address", ""):
        run.fill_field(dialog, RECIPIENT_DU, to)
        run.key("Return")
        time.sleep(DIALOG_QUIET)
        expect(not run.windows(SENT_BOX), f"the friend's address {to!r} was sent")
        expect(run.windows(r"^Send the game to a friend$"), f"the dialog closed on the address {to!r}")
    run.command(["import", "-window", "root", os.path.join(run.work, "refused-address.png")])
    run.key("Escape")
    run.wait_gone(r"^Send the game to a friend$", 5)
    run.close_program()

    base = f"http://{WEB_HOST}/sendgamefromgame.asp?computerid={id_text}&gameid=28"
    expected = [base + "&from=kept.sender@example.org&to=first.friend@example.org&lang=en",
                base + "&from=J%FCrgen%20Gro%DF@example.org&to=anna%2Bberg@example.org&lang=en"]
    urls = run.browser_urls()
    expect(urls == expected, "browser got\n  " + "\n  ".join(urls) + "\nexpected\n  " + "\n  ".join(expected))
    expect(not run.server_requests(), "sending the game reached the score server")
    settings = run.settings_text()
    expect('string "lastLogin" "kept.sender@example.org"' in settings.splitlines(),
           f"the stored member name changed:\n{settings}")


def hold_key(run, key, seconds):
    """Holds `key` down for `seconds` in the background; the run releases it if it fails."""
    run.held_keys.append(key)
    return subprocess.Popen(["xdotool", "keydown", key, "sleep", str(seconds), "keyup", key])


def held_keys(run):
    """Keys pressed for the game never answer a dialog: Return held from the end of the game into
    the score question, its repeats included, answers nothing; Escape then answers No. A letter
    held while the register button opens the registration types nothing into its name field."""
    run.write_settings(['dword "language" 1', BETTER_GAMES])
    run.start_server()
    run.start_program()
    run.play_to_game_over()
    # One xdotool holds the key and lets it go again (a client that merely ends leaves it down).
    holder = hold_key(run, "Return", 2.5)
    run.wait_until(5, lambda: any(l.startswith("kruglauf: question ") for l in run.log_lines()),
                   "the score question")
    run.wait_for_window(r"^Register your score$", 5)
    holder.wait(10)  # Return held and repeating into the question
    time.sleep(DIALOG_QUIET)
    expect(not run.logged("registration"), "the held Return answered the question with Yes")
    expect(run.windows(r"^Register your score$"), "the held Return closed the question")
    run.key("Escape")
    run.wait_gone(r"^Register your score$", 5)
    run.wait_until(5, lambda: run.logged("dialog closed"), "the question to close on Escape")
    expect(not run.logged("registration"), "Escape answered the question with Yes")

    # The score stays offered: the register button opens the registration, while a letter held
    # in the game window repeats.
    holder = hold_key(run, "a", 2.0)
    time.sleep(0.3)
    run.click_button(REGISTER_BUTTON)
    run.wait_until(5, lambda: run.logged("registration"), "the registration from its button")
    run.wait_for_window(r"^Register your score \(\d+\)$", 5)
    holder.wait(10)
    time.sleep(DIALOG_QUIET)
    run.type(LOGIN)
    run.key("Tab")
    run.type(PASSWORD)
    run.key("Return")
    run.wait_until(20, run.server_requests, "the score report at the server")
    run.wait_for_window(r"^Reg OK$", 10)
    time.sleep(DIALOG_QUIET)
    run.key("Return")
    run.wait_gone(r"^Register your score", 5)
    run.close_program()
    f = run.server_requests()[0].get("fields") or {}
    expect(f.get("f1") == LOGIN, f"f1 (name) was {f.get('f1')!r}: keys held for the game reached the field")
    expect(f.get("f3") == PASSWORD, f"f3 (password) was {f.get('f3')!r}")


def offered_name():
    """The name the best scores offer on this account when nothing else is stored: the passwd
    entry's real name (its GECOS field up to the first comma, '&' the capitalised login), else
    the login name."""
    import pwd
    entry = pwd.getpwuid(os.getuid())
    real = entry.pw_gecos.split(",")[0].replace("&", entry.pw_name[:1].upper() + entry.pw_name[1:])
    for name in (real, entry.pw_name):
        name = "".join(c for c in name if c.isprintable()).strip()[:24].rstrip()
        try:
            name.encode("latin-1")
        except UnicodeEncodeError:
            continue
        if name:
            return name
    return "Player"


def stored_text(settings, name):
    """A string value of the settings file, its escapes undone."""
    for line in settings.splitlines():
        m = re.fullmatch(r'string "' + re.escape(name) + r'" "(.*)"', line)
        if m:
            return re.sub(r'\\(x[0-9a-fA-F]{2}|.)',
                          lambda e: chr(int(e.group(1)[1:], 16)) if e.group(1)[0] == "x" else e.group(1), m.group(1))
    return None


def hammer(run, seconds, rng, taps, each=None):
    """Taps SPACE and Return in turn at random every 100-500 ms for `seconds`; `each` is called
    after every tap with the seconds since the start."""
    started = time.monotonic()
    while time.monotonic() - started < seconds:
        key = rng.choice(["space", "Return"])
        run.xdotool("key", key)
        taps.append(key)
        if each:
            each(time.monotonic() - started)
        time.sleep(rng.uniform(0.1, 0.5))
    return time.monotonic() - started


def hammered_keys(run):
    """SPACE and Return tapped in turn at random every 100-500 ms from the moment the game ends
    answer nothing: the game enters the empty best scores, and for 10 s its name dialog neither
    takes a space into its field nor closes; then, typed on purpose, the name ends in exactly what
    was typed. The keys go on for 10 s more: not the question, not the registration a click on
    Yes opens meanwhile, and no space reaches its name field. Only deliberate input afterwards
    registers."""
    import random
    run.write_settings(['dword "language" 1'])
    run.start_server()
    run.start_program()
    run.play_to_game_over()
    taps = []
    rng = random.Random(23)
    seen = {}

    def watch_name(_):
        if "name" not in seen:
            found = run.windows(BEST_NAME)
            if found:
                seen["name"] = found[0][0]
    took = hammer(run, 10, rng, taps, watch_name)
    run.timings.append(("taps into the best-score name", f"{len(taps)} in {took:.1f} s"))
    expect("name" in seen, "the best-score name was not asked under the keys")
    expect(run.logged("best name 1"), "the game did not enter the empty best scores in place 1")
    expect(not run.logged("dialog closed"), "the keys closed the best-score name")
    expect(run.windows(BEST_NAME), "the best-score name is not open after the keys")
    expect(not run.windows(r"^Register your score$"), "the score question came before the name")
    run.command(["import", "-window", "root", os.path.join(run.work, "name-after-hammering.png")])

    # On purpose now: the end of the field, one letter, Return. The name is the one offered with
    # that letter, so no space and no Return of the hammering reached it.
    time.sleep(DIALOG_QUIET)
    run.key("End")
    run.type("Z")
    run.key("Return")
    run.wait_until(5, lambda: run.logged("dialog closed"), "the best-score name to close on Return")

    question = None
    clicked = None

    def watch_question(elapsed):
        nonlocal question, clicked
        if question is None:
            found = run.windows(r"^Register your score$")
            question = found[0][0] if found else None
        elif clicked is None and elapsed > 6:
            # A click answers the question while the keys go on; the registration opens under them.
            clicked = elapsed
            run.click(*run.field_centre(question, QUESTION_DU, QUESTION_YES_DU))
            run.park_pointer()
    before = len(taps)
    took = hammer(run, 10, rng, taps, watch_question)
    run.timings.append(("taps of SPACE and Return into the question", f"{len(taps) - before} in {took:.1f} s"))
    expect(question is not None, "the score question never opened under the keys")
    expect(clicked is not None, "the question was not open long enough to be clicked")
    run.wait_until(5, lambda: run.logged("registration"), "the registration after the click on Yes")
    dialog = run.wait_for_window(r"^Register your score \(\d+\)$", 5)
    run.command(["import", "-window", "root", os.path.join(run.work, "after-hammering.png")])
    time.sleep(1.0)
    expect(run.logged("registration") == 1, "the keys answered a dialog")
    expect(not run.server_requests(), f"the keys sent a report: {run.server_requests()}")
    expect(not run.browser_urls(), f"the keys opened a page: {run.browser_urls()}")
    expect(run.windows(r"^Register your score \(\d+\)$"), "the keys closed the registration")

    # Deliberate typing now: the name field holds exactly what is typed, no space from before.
    run.type(LOGIN)
    run.key("Tab")
    run.type(PASSWORD)
    run.key("Return")
    run.wait_until(20, run.server_requests, "the score report at the server")
    run.wait_for_window(r"^Reg OK$", 10)
    time.sleep(DIALOG_QUIET)
    run.key("Escape")  # Cancel: no member page
    run.wait_gone(r"^Register your score", 5)
    run.close_program()
    f = run.server_requests()[0].get("fields") or {}
    expect(f.get("f1") == LOGIN, f"f1 (name) was {f.get('f1')!r}: the hammered keys reached the field")
    expect(f.get("f3") == PASSWORD, f"f3 (password) was {f.get('f3')!r}")
    expect(not run.browser_urls(), f"a page opened: {run.browser_urls()}")

    score = f.get("f4")
    table = stored_text(run.settings_text(), "bestScores")
    want = rf"{score} [12] {time.strftime('%Y-%m-%d')} {re.escape(offered_name())}Z\n"
    expect(table is not None and re.fullmatch(want, table), f"the best scores hold {table!r}, expected /{want}/")
    expect(stored_text(run.settings_text(), "bestName") == offered_name() + "Z",
           f"the name given was not kept for the next game: {run.settings_text()}")


SCENARIOS = {"registration": registration, "send_game": send_game, "held_keys": held_keys,
             "hammered_keys": hammered_keys, "cancel": cancel}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--program", required=True)
    parser.add_argument("--xclose", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--deadline", type=int, default=120, help="seconds before the run is abandoned")
    args = parser.parse_args()

    for tool in ("xdotool", "xwininfo", "import", "convert"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} missing")
            return SKIP
    if not os.environ.get("DISPLAY"):
        print("SKIP: no X display")
        return SKIP

    run = Run(args)
    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, on_alarm)
    signal.alarm(args.deadline)
    started = time.monotonic()
    status = 1
    try:
        SCENARIOS[args.scenario](run)
        status = 0
    except Fail as failure:
        print(f"FAIL ({args.scenario}): {failure}")
        run.report()
    except Timeout:
        print(f"FAIL ({args.scenario}): not finished within {args.deadline} s")
        run.report()
    finally:
        signal.alarm(0)
        run.cleanup()
    for what, value in run.timings + [("whole scenario", time.monotonic() - started)]:
        print(f"time: {what}: {value:.1f} s" if isinstance(value, float) else f"measured: {what}: {value}")
    if status == 0:
        print(f"PASS ({args.scenario})")
    return status


if __name__ == "__main__":
    sys.exit(main())
