#!/usr/bin/env python3
"""The web page's goals, measured beside their bounds: the download (every file the page loads,
compressed as a gzip-speaking server or proxy sends it, without the soundfont) at most 3 MB; the
first frame within 1.5 s of the page's load (a fresh browser, nothing cached, served by the score
server on this machine); one pass of the program's loop in the page (its work between two sleeps,
over 1500 frames of a played game) at most 2 ms.

Usage: web_bench.py --page DIR --server KRUGLAUF_SERVER --script KEYS [--runs N]
"""
import argparse
import gzip
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from webtest import Workplace  # noqa: E402
from web_page_test import DESKTOP, play_script, start_server, wait_for  # noqa: E402

DOWNLOAD_GOAL = 3 * 1000 * 1000
FIRST_FRAME_GOAL_MS = 1500
FRAME_WORK_GOAL_MS = 2.0
# What the page loads (the soundfont and its licence aside): the page, its style, the program and
# its runtime, the effects worklet, the synthesizer's page side, its worklet and FluidSynth.
PAGE_FILES = ["index.html", "page.css", "kruglauf.js", "kruglauf.wasm", "effects-worklet.js",
              "js-synthesizer.min.js", "js-synthesizer.worklet.min.js", "libfluidsynth-2.4.6.js"]


def download(page):
    raw = packed = 0
    rows = []
    for name in PAGE_FILES:
        with open(os.path.join(page, name), "rb") as f:
            data = f.read()
        z = len(gzip.compress(data, 9))
        rows.append((name, len(data), z))
        raw += len(data)
        packed += z
    return rows, raw, packed


def first_frames(args, base, runs):
    frames, pictures = [], []
    for _ in range(runs):
        with Workplace("kr-web-bench-") as place:
            browser = place.open_browser()
            browser.size(DESKTOP)
            browser.call("Network.enable", session=True)
            browser.call("Network.setCacheDisabled", {"cacheDisabled": True}, session=True)
            browser.call("Page.navigate", {"url": base + "/play/"}, session=True)
            wait_for(browser, "document.body && document.body.dataset.firstPictureMs !== undefined", 20,
                     "no picture on the page")
            frames.append(float(browser.js("document.body.dataset.firstFrameMs")))
            pictures.append(float(browser.js("document.body.dataset.firstPictureMs")))
    return frames, pictures


def frame_work(args, base):
    with Workplace("kr-web-bench-") as place:
        browser = place.open_browser()
        browser.size(DESKTOP)
        browser.call("Emulation.setFocusEmulationEnabled", {"enabled": True}, session=True)
        play_script(browser, base, args.script)
        wait_for(browser, "krTest.frame() >= 1500", 120, "the page did not reach frame 1500")
        return browser.js("KR.frameWorkList()")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    ok = True
    with Workplace("kr-web-bench-server-") as place:
        base = start_server(args, place)

        rows, raw, packed = download(args.page)
        print("== download of the page (without the soundfont)")
        for name, size, z in rows:
            print(f"   {name:32} {size:>9} bytes  {z:>9} gzip -9")
        verdict = packed <= DOWNLOAD_GOAL
        ok &= verdict
        print(f"   total {raw} bytes, {packed} compressed; goal <= {DOWNLOAD_GOAL}: {'met' if verdict else 'MISSED'}")
        font = os.path.getsize(os.path.join(args.page, "soundfont.sf2"))
        print(f"   (the soundfont, loaded after the first frame: {font} bytes)")

        frames, pictures = first_frames(args, base, args.runs)
        print(f"== first frame after the page's load, {args.runs} cold loads (ms since navigation)")
        print(f"   first frame:   median {statistics.median(frames):7.1f}  max {max(frames):7.1f}")
        print(f"   first picture: median {statistics.median(pictures):7.1f}  max {max(pictures):7.1f}")
        verdict = max(pictures) <= FIRST_FRAME_GOAL_MS
        ok &= verdict
        print(f"   goal <= {FIRST_FRAME_GOAL_MS} ms (every load, picture shown): {'met' if verdict else 'MISSED'}")

        passes = frame_work(args, base)
        passes.sort()
        p95 = passes[int(len(passes) * 0.95)]
        print(f"== work of one pass in the page, {len(passes)} passes of a played game (ms)")
        print(f"   mean {statistics.mean(passes):.3f}  median {statistics.median(passes):.3f}  "
              f"p95 {p95:.3f}  p99 {passes[int(len(passes) * 0.99)]:.3f}  max {passes[-1]:.3f}")
        verdict = p95 <= FRAME_WORK_GOAL_MS
        ok &= verdict
        print(f"   goal <= {FRAME_WORK_GOAL_MS} ms (95th percentile): {'met' if verdict else 'MISSED'}")
        return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
