#!/usr/bin/env python3
"""The server's pages in a real browser (headless Chromium over its DevTools pipe): sign up
through the form, confirm the address by the link the server mails (to a small relay here), see
the standings, the member page and the account page at desktop and phone sizes, and forms with
errors. Screenshots go to --shots for a person to look at; the checks read the pages' text.

Usage: browser_pages_test.py --server S --shots DIR
"""
import argparse
import http.client
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from webtest import SKIP, Fail, Workplace, add_member, expect  # noqa: E402

KEY = bytes.fromhex("5B3A9C1D7E2F4860")
DESKTOP = {"width": 1200, "height": 860, "deviceScaleFactor": 1, "mobile": False}
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True}


# ---- the score report, as the program posts it ---------------------------------------------
def scramble(text):
    return "".join("%02X" % (b ^ KEY[i % 8]) for i, b in enumerate(text.encode("latin-1")))


def check_of(word):
    h = (word ^ 0x9E3779B9) & 0xFFFFFFFF
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & 0xFFFFFFFF
    return h ^ (h >> 16)


def signed(v):
    return v - (1 << 32) if v >= 1 << 31 else v


def report(name, password, score, size=900000):
    word = (score & 0xFFFFFFFF) ^ 0x6D2B79F5
    fields = [("f1", scramble(name)), ("f2", "28"), ("f3", scramble(password)), ("f4", scramble(str(score))),
              ("f5", scramble("61000")), ("f5b", scramble("61000")), ("f6", scramble("1000")),
              ("f7", scramble("CPU INTEL PENTIUM Ver 6.1 Build 0")), ("f8", scramble("1")), ("f9", scramble(str(size))),
              ("fa", scramble(str(score) + name)), ("fb", scramble(str(signed((size + score) & 0xFFFFFFFF)))),
              ("fc", scramble("12345678-1234-5678-0123-456789ABCDEF")), ("fd", scramble("0")),
              ("fe", scramble(str(signed(word)))), ("ff", scramble(str(signed(check_of(word))))),
              ("fg", ""), ("fh", ""), ("fi", "")]
    return "&".join(k + "=" + v for k, v in fields)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", required=True)
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    if not shutil.which("chromium"):
        print("SKIP: chromium missing")
        return SKIP
    os.makedirs(args.shots, exist_ok=True)
    with Workplace("kr-browser-") as place:
        try:
            return check_pages(args, place)
        except Fail as failure:
            return place.failed(failure)


def check_pages(args, place):
    env = dict(os.environ, KRUGLAUF_SCRAMBLE_KEY=KEY.hex().upper())
    # The other players, made by the operator (confirmed members) before the server runs.
    for i, nick in enumerate(["Bierbaron", "Schaumkrone", "Die Zapfhähne", "Tom \"Tap\" O'Hara"]):
        add_member(args.server, place.dir, f"player{i}@example.org", nick, "geheim12", env)
    browser = place.open_browser()  # before the relay's socket: it hands the browser descriptors 3 and 4
    sink = place.open_sink()
    server = place.start_server(args.server, ["--closing-date", "2099-06-30", "--accept-unverified", "--hash-ops", "1",
                                              "--hash-mem-mib", "8", "--smtp-url", sink.url], env=env)
    base = server.base

    def post(path, body):
        c = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
        c.request("POST", path, body=body, headers={"Content-Type": "application/x-www-form-urlencoded"})
        r = c.getresponse()
        return r.status, r.read().decode()

    # The other players' scores, registered without the browser.
    for i, score in enumerate([4210, 3890, 2750, 1990]):
        status, body = post("/r0005.asp", report(f"player{i}@example.org", "geheim12", score))
        expect(body.startswith("0"), f"registration of player {i}: {body!r}")

    browser.size(DESKTOP)
    # The game's new-member button leads to the sign-up form.
    browser.go(base + "/redirect.asp?gameid=28&button=new_user", "/signup")
    browser.shot(os.path.join(args.shots, "signup-desktop.png"))
    browser.fill_and_submit({"email": "anna@example.org", "nickname": "Zapfmeisterin", "password": "geheim12",
                             "password2": "geheim13"}, "/signup")
    expect("The two passwords differ." in browser.text(), "no message for differing passwords")
    expect('value="anna@example.org"' in browser.html(), "the address typed was not kept")
    browser.shot(os.path.join(args.shots, "signup-error-desktop.png"))
    browser.fill_and_submit({"email": "anna@example.org", "nickname": "Zapfmeisterin", "password": "geheim12",
                             "password2": "geheim12"}, "/signup")
    expect("Check your mail" in browser.text(), f"no answer to the sign-up: {browser.text()[:200]}")
    browser.shot(os.path.join(args.shots, "signup-sent-desktop.png"))

    # Registered before the address is confirmed: kept, not ranked.
    status, body = post("/r0005.asp", report("anna@example.org", "geheim12", 3120))
    expect(body.startswith("0"), f"registration after the browser sign-up: {body!r}")
    post("/r0005.asp", report("anna@example.org", "geheim12", 1460))
    browser.go(base + "/user/default.asp", "/user/default.asp")
    browser.fill_and_submit({"email": "anna@example.org", "password": "geheim12"}, "/user/default.asp")
    browser.size(PHONE)
    expect("not confirmed yet" in browser.text(), f"no note of the unconfirmed address: {browser.text()[:300]}")
    browser.shot(os.path.join(args.shots, "member-unconfirmed-phone.png"))
    browser.go(base + "/", "/")
    expect("Zapfmeisterin" not in browser.text(), "an unconfirmed member is ranked")

    # The mail's link shows a page whose button confirms.
    browser.go(f"{base}/confirm?token={sink.token('anna@example.org', '/confirm')}", "/confirm")
    expect("Confirm that this address is yours?" in browser.text(), f"confirm page: {browser.text()[:200]}")
    browser.shot(os.path.join(args.shots, "confirm-phone.png"))
    browser.fill_and_submit({}, "/confirm")
    expect("Welcome, Zapfmeisterin!" in browser.text(), f"no welcome: {browser.text()[:200]}")
    browser.shot(os.path.join(args.shots, "welcome-phone.png"))
    browser.size(DESKTOP)

    browser.go(base + "/", "/")
    text = browser.text()
    expect("Zapfmeisterin" in text and "3120" in text, "the standings do not list the new member")
    expect("@" not in text, "an address shows in the standings")
    expect('Tom "Tap" O\'Hara' in text, "a nickname with quotes is not shown as typed")
    rows = re.findall(r"^(\d+)\t(.+?)\t(\d+)\t", text, re.M)
    expect([r[1] for r in rows][:3] == ["Bierbaron", "Schaumkrone", "Zapfmeisterin"], f"standings order {rows}")
    expect("closes on 2099-06-30" in text, "no closing date")
    browser.shot(os.path.join(args.shots, "standings-desktop.png"))

    # The session from signing in opens the member page.
    browser.go(base + "/user/default.asp", "/user/default.asp")
    text = browser.text()
    expect("Hello, Zapfmeisterin" in text and "3120" in text and "1460" in text, f"member page: {text[:300]}")
    expect("anna@example.org" not in text, "the member page shows the full address")
    browser.shot(os.path.join(args.shots, "member-desktop.png"))

    # Both languages at the widths of small and common phones: nothing wider than the screen,
    # no link left in the browser's own blue or purple, and every time on a page says its zone.
    default_links = "rgb(0, 0, 238)", "rgb(85, 26, 139)", "rgb(0, 0, 255)", "rgb(128, 0, 128)"
    for lang in ("en", "de"):
        for width in (360, 390):
            browser.size(dict(PHONE, width=width))
            for path, name in (("/", "standings"), ("/user/default.asp", "member"), ("/signup", "signup"),
                               ("/user/account", "account")):
                browser.go(f"{base}{path}?lang={lang}", path)
                # A phone widens its layout to content that does not fit, so the screen's own
                # width is the measure, not innerWidth.
                overflow = browser.js(f"document.documentElement.scrollWidth - {width}")
                expect(overflow <= 0, f"{path} in {lang} is {overflow} px wider than a {width} px phone")
                colours = browser.js("[...document.querySelectorAll('a')].map(a => getComputedStyle(a).color)")
                expect(not set(colours) & set(default_links), f"{path} has links in the default colours: {colours}")
                times = [t for t, zone in re.findall(r"(?<!\d)(\d{1,2}:\d{2}(?::\d{2})?)(?![:\d])( UTC)?", browser.text())
                         if not zone]
                expect(not times, f"{path} in {lang} shows times without their zone: {times}")
                browser.shot(os.path.join(args.shots, f"{name}-phone-{width}-{lang}.png"))
    # The account page's forms, each answered on the page itself.
    browser.size(PHONE)
    browser.go(base + "/user/account?lang=en", "/user/account")
    browser.fill_and_submit({"nickname": "Zapfkönigin"}, "/user/nickname", "form[action='/user/nickname']")
    expect("Your nickname is changed." in browser.text(), f"rename: {browser.text()[:300]}")
    browser.fill_and_submit({"password": "falsch12", "new": "neues123", "new2": "neues123"}, "/user/password",
                            "form[action='/user/password']")
    expect("The password is wrong." in browser.text(), f"wrong password: {browser.text()[:300]}")
    browser.shot(os.path.join(args.shots, "account-error-phone.png"))
    browser.fill_and_submit({"email": "anna@neu.example", "password": "geheim12"}, "/user/email",
                            "form[action='/user/email']")
    expect("on its way to the new address" in browser.text(), f"address change: {browser.text()[:300]}")
    browser.go(f"{base}/confirm?token={sink.token('anna@neu.example', '/confirm')}", "/confirm")
    browser.fill_and_submit({}, "/confirm")
    expect("Address changed" in browser.text(), f"address change confirmed: {browser.text()[:300]}")
    browser.shot(os.path.join(args.shots, "address-changed-phone.png"))
    browser.go(base + "/user/default.asp", "/user/default.asp")
    expect("Hello, Zapfkönigin" in browser.text() and "3120" in browser.text(), "the new address lost the scores")
    browser.go(base + "/signup?lang=en", "/signup")
    # The language link in the footer switches to German, and the choice is kept.
    browser.js("[...document.querySelectorAll('footer a')].find(a => a.textContent == 'Deutsch').click()")
    time.sleep(0.2)
    browser.wait_loaded("/signup")
    expect("Mitglied werden" in browser.text(), "the German link did not switch the page")
    browser.go(base + "/user/default.asp", "/user/default.asp")
    expect("Hallo, Zapfkönigin" in browser.text(), "the German choice was not kept")
    browser.shot(os.path.join(args.shots, "member-phone-de.png"))
    browser.size(DESKTOP)
    browser.go(base + "/", "/")
    expect("Bestenliste: Insgesamt" in browser.text(), "the standings are not in German")
    browser.shot(os.path.join(args.shots, "standings-desktop-de.png"))
    # Signed out, the member page is the sign-in form with its links to the other forms.
    browser.call("Network.clearBrowserCookies", session=True)
    browser.size(dict(PHONE, width=360))
    browser.go(base + "/user/default.asp?lang=de", "/user/default.asp")
    colours = browser.js("[...document.querySelectorAll('main a')].map(a => getComputedStyle(a).color)")
    expect(colours and not set(colours) & set(default_links), f"the sign-in form's links: {colours}")
    expect(browser.js("document.documentElement.scrollWidth") <= 360, "the sign-in form is too wide")
    browser.shot(os.path.join(args.shots, "signin-phone-360-de.png"))
    # Its form carries the token of the cookie its page set: signing in and out work.
    browser.fill_and_submit({"email": "anna@neu.example", "password": "geheim12"}, "/user/default.asp")
    expect("Hallo, Zapfkönigin" in browser.text(), f"the sign-in form failed: {browser.text()[:200]}")
    browser.js("document.querySelector('form[action=\"/user/logout\"] button').click()")
    time.sleep(0.2)
    browser.wait_loaded("/")
    browser.go(base + "/user/default.asp", "/user/default.asp")
    expect("Hallo, Zapfkönigin" not in browser.text() and 'action="/user/login"' in browser.html(),
           f"signing out failed: {browser.text()[:200]}")
    print(f"PASS; screenshots in {args.shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
