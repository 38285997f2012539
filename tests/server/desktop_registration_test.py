#!/usr/bin/env python3
"""The loop closed for real, on an X server (run under xvfb-run): the program plays a game to its
end, registers the score on the real score server (all three hosts pointed at it), and the member
page the program opens lists that score. Builds on the online desktop test's driver.
With --closed LANG the server's closing date has passed: the score is kept, the program says in
its own dialog (in that language, en or de) that the competition has closed, opens no page and
offers the score no more.

With --nginx-conf the server stands behind that nginx file with a certificate authority made by
the test: the hosts are written https://, the program checks the certificate against the
authority (KRUGLAUF_CA_FILE), and the member page it opens loads over HTTPS in headless Chromium
that trusts the authority through its NSS database.

Usage: desktop_registration_test.py --program P --server S --xclose X --recorder R --driver D
                                    [--closed LANG | --nginx-conf CONF [--shots DIR]]
"""
import argparse
import http.client
import importlib.util
import os
import re
import signal
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tls_front  # noqa: E402

SKIP = 77
NICKNAME = "Zapfmeisterin"


def load_driver(path):
    spec = importlib.util.spec_from_file_location("online_desktop_test", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("--program", "--server", "--xclose", "--recorder", "--driver"):
        parser.add_argument(name, required=True)
    parser.add_argument("--deadline", type=int, default=150)
    parser.add_argument("--closed", choices=("en", "de"))
    parser.add_argument("--nginx-conf")
    parser.add_argument("--shots")
    args = parser.parse_args()
    d = load_driver(args.driver)
    for tool in ("xdotool", "xwininfo", "import", "convert"):
        if not d.shutil.which(tool):
            print(f"SKIP: {tool} missing")
            return SKIP
    missing = tls_front.tools_missing("nginx", "openssl", "certutil", "chromium") if args.nginx_conf else []
    if missing:
        print(f"SKIP: {' '.join(missing)} missing")
        return SKIP
    if not os.environ.get("DISPLAY"):
        print("SKIP: no X display")
        return SKIP

    class RealServerRun(d.Run):
        def start_server(self):
            self.db = os.path.join(self.work, "scores.db")
            member = subprocess.run([args.server, "add-member", "--db", self.db, "--nickname", NICKNAME, d.LOGIN],
                                    input=d.PASSWORD + "\n", capture_output=True, text=True, timeout=30)
            if member.returncode != 0:
                raise d.Fail(f"add-member failed: {member.stderr}")
            if d.PASSWORD in member.stdout + member.stderr:
                raise d.Fail("add-member printed the password")
            self.server_err = os.path.join(self.work, "server.err")
            env = dict(os.environ, KRUGLAUF_SCRAMBLE_KEY=d.SCRAMBLE_KEY)
            closing = ["--closing-date", "2020-01-01"] if args.closed else []
            self.server = subprocess.Popen([args.server, "--db", self.db, "--listen", "127.0.0.1:0"] + closing,
                                           stdout=subprocess.DEVNULL, stderr=open(self.server_err, "w"), env=env)

            def listening():
                if self.server.poll() is not None:
                    raise d.Fail("the score server ended at once (see server.err)")
                with open(self.server_err) as f:
                    m = re.search(r"listening on 127\.0\.0\.1:(\d+)", f.read())
                if m:
                    self.port = int(m.group(1))
                return self.port is not None
            self.wait_until(10, listening, "the score server to listen")
            self.front = None
            if args.nginx_conf:
                self.front = tls_front.Nginx(self.work, args.nginx_conf, self.port)
                self.front.start()

        def page_host(self):
            return f"localhost:{self.front.https_port}" if self.front else f"127.0.0.1:{self.port}"

        def environment(self):
            env = super().environment()
            host = f"https://{self.page_host()}" if self.front else self.page_host()
            env.update({"KRUGLAUF_SCORE_HOST": host, "KRUGLAUF_WEB_HOST": host, "KRUGLAUF_REDIRECT_HOST": host})
            if self.front:
                env["KRUGLAUF_CA_FILE"] = self.front.ca
            return env

        def cleanup(self):
            if getattr(self, "front", None):
                self.front.stop()
            super().cleanup()

        def server_requests(self):
            with open(self.server_err) as f:
                return [l for l in f if " POST /r0005.asp " in l]

        def proofs(self):
            with open(self.server_err) as f:
                return [l for l in f if " POST /replay " in l]

        def report(self):
            super().report()
            try:
                with open(self.server_err) as f:
                    print("--- score server ---")
                    sys.stdout.write("".join(f.readlines()[-30:]))
            except (AttributeError, FileNotFoundError):
                pass

    def get(port, path, headers=None):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        c.request("GET", path, headers=headers or {})
        r = c.getresponse()
        body = r.read().decode("utf-8", "replace")
        return r.status, dict((k.lower(), v) for k, v in r.getheaders()), body

    def member_page_over_https(run, url, score):
        d.expect(url.startswith("https://"), f"the member page is not opened over HTTPS: {url}")
        home = tls_front.chromium_home(run.work, run.front.ca)
        dom, errors = tls_front.chromium_dom(url, home)
        d.expect(f"Hello, {NICKNAME}" in dom and f'<span class="big">{score}</span>' in dom,
                 f"the member page over HTTPS in Chromium: {dom[:300]!r} {errors[-500:]}")
        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
            tls_front.chromium_screenshot(url, home, os.path.join(args.shots, "member-page-https.png"))
        # Without the authority in its database the browser refuses the page.
        bare = os.path.join(run.work, "untrusting")
        os.makedirs(bare)
        dom, _ = tls_front.chromium_dom(url, bare)
        d.expect(NICKNAME not in dom, "Chromium opened the page without trusting the test authority")

    # The program's own texts of each language (the string tables).
    texts = {"en": ("1", "Register your score", "The competition has closed"),
             "de": ("0", "Spielstand speichern", "Das Gewinnspiel ist beendet")}

    def play_and_register(run, lang):
        """Plays a game to its end in that language and sends its score through the registration
        dialog; the score, once its report reached the server."""
        language, register, _ = texts[lang]
        run.write_settings([f'dword "language" {language}', d.BETTER_GAMES])
        run.start_server()
        run.start_program()
        run.play_to_game_over()
        run.wait_until(5, lambda: any(l.startswith("kruglauf: question ") for l in run.log_lines()),
                       "the score question")
        score = int([l for l in run.log_lines() if l.startswith("kruglauf: question ")][0].split()[-1])
        run.wait_for_window(f"^{register}$", 5)
        time.sleep(d.DIALOG_QUIET)
        run.key("Return")
        run.wait_for_window(f"^{register} \\(\\d+\\)$", 5)
        time.sleep(d.DIALOG_QUIET)
        run.type(d.LOGIN)
        run.key("Tab")
        run.type(d.PASSWORD)
        run.key("Return")
        run.wait_until(20, run.server_requests, "the score report at the server")
        return score

    def scenario(run):
        score = play_and_register(run, "en")
        d.expect(score > 0, f"the game ended with score {score}")
        run.wait_for_window(r"^Reg OK$", 10)
        time.sleep(d.DIALOG_QUIET)
        run.key("Return")  # OK: the member page
        run.wait_until(10, run.browser_urls, "the member page in the browser")
        run.wait_gone(r"^Register your score", 5)
        run.close_program()
        # The program sent the game it recorded; the server replayed it to the registered score.
        proofs = run.proofs()
        d.expect(len(proofs) == 1 and "proven" in proofs[0] and f"score {score}" in proofs[0],
                 f"server log for the proof: {proofs}")

        lines = run.server_requests()
        d.expect(len(lines) == 1 and f"score {score}" in lines[0],
                 f"server log for the report: {lines}")
        url = run.browser_urls()[0]
        parts = urllib.parse.urlsplit(url)
        d.expect(parts.netloc == run.page_host(), f"member page on {parts.netloc}")
        d.expect(d.PASSWORD not in url and "&code=" in url, f"the member page's address {url}")
        if run.front:
            # The browser signed in with the address's one-time code: it signs in no more.
            member_page_over_https(run, url, score)
            status, _, _ = get(run.port, parts.path + "?" + parts.query)
            d.expect(status == 403, f"the member page's code signed in a second time ({status})")
        else:
            status, headers, _ = get(run.port, parts.path + "?" + parts.query)
            d.expect(status == 303 and headers.get("location") == "/user/default.asp",
                     f"member page login answered {status} {headers.get('location')}")
            cookie = headers.get("set-cookie", "").split(";")[0]
            status, _, page = get(run.port, "/user/default.asp", {"Cookie": cookie})
            d.expect(status == 200 and f"Hello, {NICKNAME}" in page, f"member page: {status}")
            d.expect(f'<span class="big">{score}</span>' in page, f"the member page does not list {score}")
            d.expect("<td>proven</td>" in page, "the member page does not show the score as proven")
            d.expect(d.LOGIN not in page and d.PASSWORD not in page, "the member page shows the address or password")
        status, _, standings = get(run.port, "/")
        # The standings count proven scores only: the score is there because its game proved it.
        d.expect(NICKNAME in standings and f">{score}<" in standings, "the standings do not list the score")
        d.expect("/replay/game?place=1" in standings, "the standings do not offer the proven game")
        run.server.send_signal(signal.SIGTERM)
        d.expect(run.server.wait(10) == 0, "the server did not stop cleanly on SIGTERM")
        with open(run.server_err) as f:
            log = f.read()
        d.expect(d.PASSWORD not in log, "the password reached the server log")
        run.check_no_password_stored()
        print(f"registered {score} and found it on the member page")

    def closed_scenario(run):
        _, register, closed = texts[args.closed]
        score = play_and_register(run, args.closed)
        run.wait_for_window(f"^{closed}$", 10)
        time.sleep(d.DIALOG_QUIET)
        run.key("Return")
        run.wait_gone(f"^{register}", 5)
        run.wait_gone(f"^{closed}$", 5)
        time.sleep(1.0)
        run.close_program()
        lines = run.server_requests()
        d.expect(len(lines) == 1 and f"score {score}" in lines[0], f"server log for the report: {lines}")
        d.expect(not run.browser_urls(), f"a page was opened after the closed reply: {run.browser_urls()}")
        settings = run.settings_text()
        d.expect(f'string "lastLogin" "{d.LOGIN}"' in settings.splitlines(), f"lastLogin not stored:\n{settings}")
        status, _, standings = get(run.port, "/")
        d.expect(NICKNAME not in standings, "a score after the closing date is ranked")
        run.check_no_password_stored()
        print(f"{score} kept after the closing date; the program said \"{closed}\"")

    run = RealServerRun(argparse.Namespace(scenario="real_server", program=args.program, xclose=args.xclose,
                                           server=args.server, recorder=args.recorder))
    signal.signal(signal.SIGALRM, d.on_alarm)
    signal.signal(signal.SIGTERM, d.on_alarm)
    signal.alarm(args.deadline)
    status = 1
    try:
        (closed_scenario if args.closed else scenario)(run)
        status = 0
    except d.Fail as failure:
        print(f"FAIL: {failure}")
        run.report()
    except d.Timeout:
        print(f"FAIL: not finished within {args.deadline} s")
        run.report()
    finally:
        signal.alarm(0)
        run.cleanup()
    print("PASS" if status == 0 else "FAILED")
    return status


if __name__ == "__main__":
    sys.exit(main())
