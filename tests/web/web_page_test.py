#!/usr/bin/env python3
"""The game's web page in headless Chromium: the title screen comes up; a key script fed through the
page's test hook plays a game whose canvas frames equal the headless runner's frames of the same
script pixel for pixel (each game pixel a zoom x zoom block); settings survive a reload; the
registration dialog registers a score that the standings then show. Screenshots go to --shots.

Usage: web_page_test.py --page DIR --runner KRUGLAUF_HEADLESS --server KRUGLAUF_SERVER --script KEYS --shots DIR
"""
import argparse
import base64
import os
import re
import shutil
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from webtest import SKIP, Fail, Workplace, add_member, expect  # noqa: E402

KEY_HEX = "5B3A9C1D7E2F4860"
# Frame 1 is the first one drawn, and its palette the first one selected: like a new bitmap the
# window's frame starts blank then, so every windowed build shows that frame black. The picture
# appears from frame 2 on.
BLANK_FRAME = 1
FRAMES = (BLANK_FRAME, 2, 500, 1500)
DESKTOP = {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False}
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}


def read_png(path):
    """RGB rows of an 8-bit RGB or RGBA PNG without interlacing (what the runner writes)."""
    with open(path, "rb") as f:
        data = f.read()
    expect(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, interlace = (int.from_bytes(body[0:4], "big"),
                                                       int.from_bytes(body[4:8], "big"), body[8], body[9], body[12])
            expect(depth == 8 and colour in (2, 6) and interlace == 0, f"{path}: unexpected PNG format")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, cur = line[0], bytearray(line[1:])
        for i in range(stride):
            a = cur[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                cur[i] = (cur[i] + a) & 255
            elif kind == 2:
                cur[i] = (cur[i] + b) & 255
            elif kind == 3:
                cur[i] = (cur[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(cur) if channels == 3 else bytes(v for j, v in enumerate(cur) if j % 4 != 3))
        prev = cur
    return width, height, rows


def compare_scaled(expected, canvas, zoom, what):
    """Every pixel of the runner's picture must be a zoom x zoom block of the same colour at the
    canvas's top left (the picture's place at a whole zoom)."""
    width, height, rows = expected
    cw, ch, data = canvas["width"], canvas["height"], base64.b64decode(canvas["data"])
    expect(cw >= width * zoom and ch >= height * zoom, f"{what}: canvas {cw}x{ch} smaller than the picture x{zoom}")
    bad = []
    for y in range(height * zoom):
        line = data[y * cw * 3:(y * cw + width * zoom) * 3]
        want = bytes(b for x in range(width) for b in rows[y // zoom][x * 3:x * 3 + 3] * zoom)
        if line != want:
            first = next(i for i in range(len(want)) if line[i] != want[i]) // 3
            bad.append((first, y))
            if len(bad) > 3:
                break
    expect(not bad, f"{what}: the canvas differs from the runner's picture, first at (x, y) {bad[:3]}")


def start_server(args, place):
    """The score server serving the page, with the member who registers there; its address."""
    # Made by the operator, so confirmed: his score is ranked at once.
    add_member(args.server, place.dir, "web@example.org", "Netzwirt", "geheim12")
    return place.start_server(args.server, ["--web-root", args.page, "--closing-date", "2099-06-30", "--hash-ops", "1",
                                            "--hash-mem-mib", "8"], env=dict(os.environ, KRUGLAUF_SCRAMBLE_KEY=KEY_HEX)).base


def wait_for(browser, expression, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if browser.js(expression):
            return
        time.sleep(0.05)
    raise Fail(f"{what} (page state {browser.js('document.body.dataset.state')})")


def open_page(browser, url):
    browser.call("Page.navigate", {"url": url}, session=True)
    wait_for(browser, "document.body && document.body.dataset.state === 'title'", 20, f"{url} did not reach the title")


def open_test_hook(browser, base):
    """The page with its test hook (?test): a frame clock of its own fed by a key script."""
    browser.call("Page.navigate", {"url": base + "/play/?test"}, session=True)
    wait_for(browser, "window.krTest !== undefined", 20, "the test hook is missing")


def play_script(browser, base, path, frames=()):
    """The page's test hook playing the key script at `path`, keeping pictures of `frames`."""
    open_test_hook(browser, base)
    with open(path) as f:
        script = f.read()
    browser.js(f"krTest.start({script!r}, {list(frames)})")


def picture_zoom(browser):
    # The canvas is the client: picture and button column, 552 x 300 game pixels at zoom 1.
    return browser.js("document.getElementById('screen').width") // 552


def test_title(browser, base, args):
    open_page(browser, base + "/play")
    expect(browser.js("document.title") == "Kruglauf", f"title {browser.js('document.title')!r}")
    expect("Spiel" in browser.text(), "the menu bar is not in German")
    time.sleep(0.5)
    # The title screen is drawn: the canvas is not one colour.
    colours = browser.js("""(() => { const c = document.getElementById('screen');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; const s = new Set();
        for (let i = 0; i < d.length; i += 4 * 97) s.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]); return s.size; })()""")
    expect(colours > 8, f"the title screen shows {colours} colours")
    browser.shot(os.path.join(args.shots, "web-title.png"))
    # Sound starts with the player's first key; the synthesizer and its soundfont load in their
    # worklet under the page's content policy.
    for kind in ("keyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", {"type": kind, "code": "KeyX", "key": "x"}, session=True)
    wait_for(browser, "KR.audio.state() === 'running' && document.body.dataset.music !== undefined", 20,
             "the sound did not start")
    expect(browser.js("document.body.dataset.music") == "ready", "the music's synthesizer did not load")


def test_frames(browser, base, args, work):
    play_script(browser, base, args.script, FRAMES)
    last = max(FRAMES) + 1
    wait_for(browser, f"krTest.frame() >= {last}", 120, f"the page did not reach frame {last}")
    zoom = picture_zoom(browser)
    expect(zoom >= 1, "the canvas is narrower than the client")
    browser.shot(os.path.join(args.shots, "web-play.png"))
    pictures = os.path.join(work, "runner")
    for frames, every in ((3, 1), (max(FRAMES) + 1, 500)):
        done = subprocess.run([args.runner, "--frames", str(frames), "--png", pictures, "--every", str(every), args.script],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=120)
        expect(done.returncode == 0, f"the runner failed: {done.stderr}")
    for n in FRAMES:
        canvas = browser.js(f"krTest.picture({n})")
        expect(canvas, f"the page kept no picture of frame {n}")
        if n == BLANK_FRAME:
            expect(not base64.b64decode(canvas["data"]).strip(b"\0"), f"frame {n} is not blank")
            continue
        compare_scaled(read_png(os.path.join(pictures, f"frame-{n:06d}.png")), canvas, zoom, f"frame {n}")


def set_hidden(browser, hidden):
    # As the browser reports a tab put in the background or brought back.
    state = "hidden" if hidden else "visible"
    browser.js(f"Object.defineProperty(document, 'visibilityState', {{value: '{state}', configurable: true}});"
               "document.dispatchEvent(new Event('visibilitychange')); 1")


def test_hidden_tab_pauses(browser, base, args):
    """A hidden tab pauses the game as a minimized window does; P goes on after it."""
    play_script(browser, base, args.script)
    wait_for(browser, "krTest.frame() >= 200", 60, "the game did not run")
    set_hidden(browser, True)
    time.sleep(0.3)
    held = browser.js("krTest.frame()")
    time.sleep(1.0)
    expect(browser.js("krTest.frame()") == held, "the game ran on in a hidden tab")
    set_hidden(browser, False)
    time.sleep(0.5)
    expect(browser.js("krTest.frame()") == held, "the game went on by itself when the tab came back")
    for kind in ("keyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", {"type": kind, "code": "KeyP", "key": "p", "windowsVirtualKeyCode": 0x50},
                     session=True)
        time.sleep(0.1)
    wait_for(browser, f"krTest.frame() > {held}", 10, "P did not resume the game")


def test_controller(browser, base, args):
    """A controller's A button (through the Gamepad API) starts the game as SPACE does: the page's
    picture leaves the title screen for the bar in play."""
    open_test_hook(browser, base)
    # A stand-in for the browser's controller list: one pad whose A is held from frame 20 to 40.
    browser.js("""navigator.getGamepads = () => { const f = krTest.frame(); return [{index: 0, connected: true,
        axes: [0, 0], buttons: Array.from({length: 17}, (_, i) => ({pressed: i === 0 && f >= 20 && f < 40}))}]; }; 1""")
    browser.js("krTest.start('', [10, 200])")
    wait_for(browser, "krTest.frame() >= 201", 30, "the page stopped")
    title, later = (base64.b64decode(browser.js(f"krTest.picture({n})")["data"]) for n in (10, 200))
    # The title's name board hangs over the upper counters; in play they show there.
    zoom = picture_zoom(browser)
    width = 552 * zoom
    middle = [(y * width + x) * 3 for y in range(100 * zoom, 120 * zoom) for x in range(180 * zoom, 280 * zoom)]
    changed = sum(1 for i in middle if title[i:i + 3] != later[i:i + 3])
    expect(changed > len(middle) // 2, f"A did not start the game ({changed} of {len(middle)} pixels changed)")


def test_full_screen(browser, base, args):
    """F11 takes the page to full screen through the browser, the client then filling the screen,
    and F11 again brings it back."""
    open_page(browser, base + "/play/")

    def f11():
        for kind in ("keyDown", "keyUp"):
            browser.call("Input.dispatchKeyEvent", {"type": kind, "code": "F11", "key": "F11", "windowsVirtualKeyCode": 0x7A},
                         session=True)

    windowed = browser.js("document.getElementById('screen').width")
    f11()
    wait_for(browser, "!!document.fullscreenElement && document.getElementById('screen').width === "
             "Math.round(innerWidth * devicePixelRatio)", 5, "F11 did not fill the screen")
    f11()
    wait_for(browser, f"!document.fullscreenElement && document.getElementById('screen').width === {windowed}", 5,
             "F11 again did not bring the window back")


def test_settings_survive_reload(browser, base, args):
    open_page(browser, base + "/play")
    # Through the menu bar as a player does it: the language menu, then its English item.
    browser.js("[...document.querySelectorAll('#menubar .top > button')].find(b => b.textContent == 'Language').click()")
    browser.js("[...document.querySelectorAll('#menubar .open .item')].find(b => b.textContent == 'English').click()")
    wait_for(browser, "[...document.querySelectorAll('#menubar .top > button')].some(b => b.textContent == 'Game')",
             5, "the menu did not switch to English")
    open_page(browser, base + "/play")
    expect("Game" in browser.text() and "Spiel\n" not in browser.text(), "English was not kept over a reload")


def test_sharp_at_every_ratio(browser, base, args):
    """The canvas is sized and placed in device pixels at the largest whole zoom that fits the page."""
    sizes = [("desktop-1.25", {"width": 1280, "height": 800, "deviceScaleFactor": 1.25, "mobile": False}),
             ("desktop-1.5", {"width": 1280, "height": 800, "deviceScaleFactor": 1.5, "mobile": False}),
             ("phone", PHONE)]
    try:
        for name, metrics in sizes:
            browser.size(metrics)
            open_page(browser, base + "/play/")
            time.sleep(0.3)
            m = browser.js("""(() => { const c = document.getElementById('screen'), r = c.getBoundingClientRect();
                const bar = document.getElementById('menubar').getBoundingClientRect().height;
                return {w: c.width, h: c.height, x: r.left * devicePixelRatio, y: r.top * devicePixelRatio,
                        cssw: r.width * devicePixelRatio, page: document.documentElement.clientWidth * devicePixelRatio,
                        tall: innerHeight * devicePixelRatio, bar: (bar + 16) * devicePixelRatio,
                        overflow: document.documentElement.scrollWidth - innerWidth}; })()""")
            zoom = m["w"] // 552
            expect(m["w"] == 552 * zoom and m["h"] == 300 * zoom, f"{name}: canvas {m['w']}x{m['h']} is no whole zoom")
            # Layout keeps CSS pixels in 64ths: that much off a device pixel is snapped when painting.
            snap = metrics["deviceScaleFactor"] / 64 + 1e-6
            expect(abs(m["cssw"] - m["w"]) <= snap, f"{name}: canvas shown {m['cssw']} device pixels wide, not {m['w']}")
            expect(abs(m["x"] - round(m["x"])) <= snap and abs(m["y"] - round(m["y"])) <= snap,
                   f"{name}: canvas at ({m['x']}, {m['y']}) device pixels, not on whole ones")
            bigger = zoom + 1
            expect(zoom == 4 or 552 * bigger > m["page"] or 300 * bigger + m["bar"] > m["tall"],
                   f"{name}: zoom {zoom} although {bigger} fits {m['page']}x{m['tall']}")
            expect(m["overflow"] <= 0, f"{name}: the page is {m['overflow']} px wider than the window")
            if name == "phone":
                browser.shot(os.path.join(args.shots, "web-phone.png"))
    finally:
        browser.size(DESKTOP)


def test_registration(browser, base, args):
    """The score of a game played in the page, registered through the page's dialogs, shows in
    the standings."""
    # The script's game ends with 125 points. It enters the page's empty best scores first: the
    # name offered is kept with OK. Then the page asks whether to register them.
    play_script(browser, base, args.script)
    wait_for(browser, "document.querySelector('#dialogs [data-control=\"1012\"]') !== null", 120,
             "no best-score name")
    offered = browser.js("document.querySelector('#dialogs [data-control=\"1012\"]').value")
    expect(offered in ("Spieler", "Player"), f"the best-score name offered {offered!r}")
    browser.js("document.querySelector('#dialogs [data-control=\"1\"]').click()")
    wait_for(browser, "document.querySelector('#dialogs [data-control=\"6\"]') !== null", 30, "no score question")
    browser.js("document.querySelector('#dialogs [data-control=\"6\"]').click()")
    wait_for(browser, "document.querySelector('#dialogs [data-control=\"1003\"]') !== null", 10,
             "no registration dialog")
    browser.js("document.querySelector('#dialogs [data-control=\"1003\"]').value = 'web@example.org'")
    browser.js("document.querySelector('#dialogs [data-control=\"1004\"]').value = 'geheim12'")
    browser.shot(os.path.join(args.shots, "web-registration.png"))
    browser.js("document.querySelector('#dialogs [data-control=\"1\"]').click()")
    wait_for(browser, "document.querySelector('#dialogs [data-answer]') !== null", 30, "no answer to the registration")
    answer = browser.js("document.querySelector('#dialogs .dialog.message .body').textContent")
    browser.js("document.querySelector('#dialogs [data-answer]').click()")
    browser.go(base + "/", "/")
    text = browser.text()
    expect(re.search(r"Netzwirt\s+125", text), f"the standings do not show the page's score (the page said {answer!r})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("--page", "--runner", "--server", "--script", "--shots"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    if not shutil.which("chromium"):
        print("SKIP: chromium missing")
        return SKIP
    if not os.path.exists(os.path.join(args.page, "kruglauf.wasm")):
        print(f"SKIP: no web build in {args.page} (make web)")
        return SKIP
    os.makedirs(args.shots, exist_ok=True)
    with Workplace("kr-web-") as place:
        try:
            base = start_server(args, place)
            browser = place.open_browser()
            browser.size(DESKTOP)
            # A page in front, as a player's tab is: keys and the menu count only then.
            browser.call("Emulation.setFocusEmulationEnabled", {"enabled": True}, session=True)
            for name, case in (("title", lambda: test_title(browser, base, args)),
                               ("frames", lambda: test_frames(browser, base, args, place.dir)),
                               ("hidden", lambda: test_hidden_tab_pauses(browser, base, args)),
                               ("controller", lambda: test_controller(browser, base, args)),
                               ("full screen", lambda: test_full_screen(browser, base, args)),
                               ("settings", lambda: test_settings_survive_reload(browser, base, args)),
                               ("sharp", lambda: test_sharp_at_every_ratio(browser, base, args)),
                               ("registration", lambda: test_registration(browser, base, args))):
                case()
                print(f"ok: {name}")
            print("PASS")
            return 0
        except Fail as failure:
            return place.failed(failure)


if __name__ == "__main__":
    sys.exit(main())
