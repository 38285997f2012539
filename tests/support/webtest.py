"""What the Python tests of the score server and its pages share: a failed check with its message,
a scratch folder that ends what was started in it, the score server on a port of its own, members
made by the operator, a mail relay that keeps what it is given, a web form posted as a browser
sends it back, and headless Chromium driven over its DevTools pipe.

A script beside its test folder imports it after
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
so that it runs from any folder (CTest runs it from the build folder)."""
import base64
import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
from urllib.parse import urlencode

SKIP = 77  # the tests' SKIP_RETURN_CODE
# Any well-formed token: the server keeps none, it only compares the form's field with the cookie.
FORM_TOKEN = "a" * 32 + "7" * 32


class Fail(Exception):
    pass


def expect(ok, message):
    if not ok:
        raise Fail(message)


class Server:
    """The score server on 127.0.0.1 at a port it picks, on a database in `work`; its log is
    work/server.log."""

    def __init__(self, binary, work, options, env=None):
        self.log_path = os.path.join(work, "server.log")
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen([binary, "--db", os.path.join(work, "scores.db"), "--listen", "127.0.0.1:0",
                                             *options], stdout=subprocess.DEVNULL, stderr=log, env=env)
        self.port = self.base = None

    def wait_listening(self):
        for _ in range(200):
            m = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.log())
            if m:
                self.port = int(m.group(1))
                break
            expect(self.process.poll() is None, "the server ended at once")
            time.sleep(0.05)
        expect(self.port, "the server did not say where it listens")
        self.base = f"http://127.0.0.1:{self.port}"

    def log(self):
        try:
            with open(self.log_path) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(10)


def add_member(binary, work, email, nickname, password, env=None):
    """A member made with the operator's add-member on the database in `work` (confirmed)."""
    made = subprocess.run([binary, "add-member", "--db", os.path.join(work, "scores.db"), "--nickname", nickname, email],
                          input=password + "\n", capture_output=True, text=True, env=env)
    expect(made.returncode == 0, f"add-member {email}: {made.stderr}")


class SmtpSink:
    """An SMTP relay on 127.0.0.1 that accepts every mail and keeps it, for --smtp-url."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        self.url = f"smtp://127.0.0.1:{self.port}"
        self.messages = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with conn, conn.makefile("rb") as lines:
                conn.sendall(b"220 sink\r\n")
                for line in lines:
                    word = line[:4].upper()
                    if word == b"DATA":
                        conn.sendall(b"354 go on\r\n")
                        body = b""
                        for data in lines:
                            if data == b".\r\n":
                                break
                            body += data
                        self.messages.append(body.decode("utf-8", "replace"))
                        conn.sendall(b"250 kept\r\n")
                    elif word == b"QUIT":
                        conn.sendall(b"221 bye\r\n")
                        break
                    else:
                        conn.sendall(b"250 ok\r\n")

    def token(self, to, path, timeout=15):
        """The token of the newest mail to `to` with a link to `path`, waiting for it to arrive."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for message in reversed(self.messages):
                m = re.search(re.escape(path) + r"\?token=([0-9a-f]{64})", message)
                if m and f"To: <{to}>" in message:
                    return m.group(1)
            time.sleep(0.1)
        raise Fail(f"no mail to {to} with a {path} link")

    def close(self):
        self.sock.close()


def post_form(base, path, fields):
    """Posts a web form with its token in a field and in the form cookie, as a browser shown the
    form sends it back; (status, body)."""
    c = http.client.HTTPConnection(base[len("http://"):], timeout=10)
    c.request("POST", path, body=urlencode(dict(fields, form_token=FORM_TOKEN)),
              headers={"Content-Type": "application/x-www-form-urlencoded", "Cookie": "kruglauf_form=" + FORM_TOKEN})
    r = c.getresponse()
    return r.status, r.read().decode()


class Workplace:
    """A scratch folder; leaving it ends the browsers and the server started in it and removes it."""

    def __init__(self, prefix):
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.server = None
        self.sink = None
        self.browsers = []

    def __enter__(self):
        return self

    def __exit__(self, *_):
        for browser in self.browsers:
            browser.close()
        if self.server:
            self.server.stop()
        if self.sink:
            self.sink.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start_server(self, binary, options, env=None):
        """The server with these options besides its database and address, once it listens."""
        self.server = Server(binary, self.dir, options, env)
        self.server.wait_listening()
        return self.server

    def open_sink(self):
        """A mail relay for the server, closed with the folder."""
        self.sink = SmtpSink()
        return self.sink

    def open_browser(self):
        browser = Browser(tempfile.mkdtemp(prefix="browser-", dir=self.dir))
        self.browsers.append(browser)
        return browser

    def failed(self, failure, more=""):
        """Says what failed, then `more` and the end of the server's log; the exit status 1."""
        print(f"FAIL: {failure}")
        if more:
            print(more)
        if self.server:
            print("--- server ---\n" + self.server.log()[-3000:])
        return 1


class Browser:
    """Headless Chromium with a profile of its own in `work`, driven over its DevTools pipe; calls
    with session=True go to its one page."""

    def __init__(self, work):
        self.profile = os.path.join(work, "profile")
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def fds():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)
        exe = shutil.which("chromium")
        self.proc = subprocess.Popen(
            [exe, "--headless=new", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe", "--no-first-run",
             "--user-data-dir=" + self.profile, "--lang=en-US", "about:blank"],
            pass_fds=(3, 4), preexec_fn=fds, stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "chromium.log"), "w"))
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buf = b""
        self.next = 0
        targets = self.call("Target.getTargets")["targetInfos"]
        page = [t for t in targets if t["type"] == "page"][0]["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": page, "flatten": True})["sessionId"]
        self.call("Page.enable", session=True)

    def call(self, method, params=None, session=False):
        self.next += 1
        message = {"id": self.next, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buf:
                chunk = os.read(self.from_chrome, 1 << 20)
                if not chunk:
                    raise Fail("the browser closed its pipe")
                self.buf += chunk
            raw, _, self.buf = self.buf.partition(b"\0")
            reply = json.loads(raw)
            if reply.get("id") == self.next:
                if "error" in reply:
                    raise Fail(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def js(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session=True)
        return result.get("result", {}).get("value")

    def size(self, metrics):
        self.call("Emulation.setDeviceMetricsOverride", metrics, session=True)

    def wait_loaded(self, path):
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            state = self.js("location.pathname + '|' + document.readyState")
            if state == path + "|complete":
                return
            time.sleep(0.05)
        raise Fail(f"page {path} did not load (at {self.js('location.href')})")

    def go(self, url, path):
        self.call("Page.navigate", {"url": url}, session=True)
        self.wait_loaded(path)

    def text(self):
        return self.js("document.body.innerText") or ""

    def html(self):
        return self.js("document.documentElement.outerHTML") or ""

    def shot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True}, session=True)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def fill_and_submit(self, values, path_after, form="form"):
        """Fills the fields of the first form that `form` selects and presses its button."""
        for name, value in values.items():
            self.js(f"document.querySelector({json.dumps(form + ' [name=' + name + ']')}).value = {json.dumps(value)}")
        self.js(f"document.querySelector({json.dumps(form + ' button[type=submit]')}).click()")
        time.sleep(0.2)
        self.wait_loaded(path_after)

    def close(self):
        try:
            self.call("Browser.close")
            self.proc.wait(10)
        except Exception:
            self.proc.kill()
