#!/usr/bin/env python3
"""The shipped nginx file in front of the real score server, with a certificate authority made
here: the pages over HTTPS, operators' views kept inside, oversized bodies refused at the door,
a slowly sent request handed on only when whole, plain HTTP sending browsers to HTTPS while a
program's score report still goes through, and the client's address forwarded.

Usage: tls_proxy_test.py --server S --conf packaging/nginx/kruglauf-server.conf
"""
import argparse
import http.client
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tls_front  # noqa: E402

SKIP = 77


class Fail(Exception):
    pass


def expect(ok, message):
    if not ok:
        raise Fail(message)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", required=True)
    parser.add_argument("--conf", required=True)
    args = parser.parse_args()
    missing = tls_front.tools_missing("nginx", "openssl")
    if missing:
        print(f"SKIP: {' '.join(missing)} missing")
        return SKIP

    work = tempfile.mkdtemp(prefix="kr-tls-")
    server = None
    nginx = None
    log_path = os.path.join(work, "server.log")
    try:
        help_text = subprocess.run([args.server, "--help"], capture_output=True, text=True).stdout
        proxy_option = ["--trusted-proxy", "127.0.0.1/32"] if "--trusted-proxy" in help_text else []
        server = subprocess.Popen([args.server, "--db", os.path.join(work, "scores.db"), "--listen", "127.0.0.1:0",
                                   "--rate", "0", *proxy_option],
                                  stdout=subprocess.DEVNULL, stderr=open(log_path, "w"))
        port = None
        for _ in range(200):
            with open(log_path) as f:
                m = re.search(r"listening on 127\.0\.0\.1:(\d+)", f.read())
            if m:
                port = int(m.group(1))
                break
            expect(server.poll() is None, "the server ended at once")
            time.sleep(0.05)
        expect(port, "the server did not say where it listens")
        nginx = tls_front.Nginx(work, args.conf, port)
        nginx.start()
        context = ssl.create_default_context(cafile=nginx.ca)

        def server_log():
            with open(log_path) as f:
                return f.read()

        def https(method, path, body=None, headers=None, source="127.0.0.1"):
            c = http.client.HTTPSConnection("localhost", nginx.https_port, context=context, timeout=10,
                                            source_address=(source, 0))
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read().decode("utf-8", "replace")

        status, headers, page = https("GET", "/")
        expect(status == 200 and "Standings" in page, f"standings over HTTPS: {status}")
        expect("max-age" in headers.get("strict-transport-security", ""), "no Strict-Transport-Security")

        status, _, _ = https("GET", "/metrics")
        expect(status == 404, f"/metrics from outside answered {status} (the server takes nginx for loopback)")

        before = server_log().count("POST /signup")
        status, _, _ = https("POST", "/signup", body="x" * 20000,
                             headers={"Content-Type": "application/x-www-form-urlencoded"})
        expect(status == 413, f"a 20000-byte body answered {status}")
        expect(server_log().count("POST /signup") == before, "the oversized body reached the server")

        # Headers and half the body, a pause, the rest: the server sees one quick request.
        body = b"f1=" + b"A" * 400
        raw = socket.create_connection(("127.0.0.1", nginx.https_port), timeout=10)
        tls = context.wrap_socket(raw, server_hostname="localhost")
        tls.sendall(b"POST /r0005.asp HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                    b"Content-Length: " + str(len(body)).encode() + b"\r\nConnection: close\r\n\r\n" + body[:200])
        time.sleep(1.5)
        tls.sendall(body[200:])
        reply = b""
        while True:
            chunk = tls.recv(4096)
            if not chunk:
                break
            reply += chunk
        tls.close()
        expect(reply.startswith(b"HTTP/1.1 200"), f"the slow report got {reply[:40]!r}")
        lines = [l for l in server_log().splitlines() if "POST /r0005.asp" in l]
        expect(lines, "the slow report did not reach the server")
        ms = float(re.search(r" ([0-9.]+)ms", lines[-1]).group(1))
        expect(ms < 1000, f"the server spent {ms} ms on a request nginx should have buffered")
        print(f"a report sent over 1.5 s took the server {ms} ms")

        plain = http.client.HTTPConnection("127.0.0.1", nginx.http_port, timeout=10)
        plain.request("GET", "/user/default.asp", headers={"Host": "localhost"})
        r = plain.getresponse()
        r.read()
        expect(r.status == 301 and r.getheader("Location") == "https://localhost/user/default.asp",
               f"plain GET answered {r.status} {r.getheader('Location')}")
        plain.request("POST", "/r0005.asp", body="garbage", headers={"Host": "localhost",
                                                                     "Content-Type": "application/x-www-form-urlencoded"})
        r = plain.getresponse()
        r.read()
        expect(r.status == 200, f"a plain score report answered {r.status}")

        if proxy_option:
            https("GET", "/?from=elsewhere", source="127.0.0.2")
            expect(re.search(r"127\.0\.0\.2 GET /\?from=elsewhere|127\.0\.0\.2 GET / ", server_log()) or
                   '"127.0.0.2"' in server_log(), "the server did not log the forwarded client address")
        print("PASS")
        return 0
    except (Fail, tls_front.FrontError) as failure:
        print(f"FAIL: {failure}")
        if nginx:
            print("--- nginx ---\n" + nginx.log())
        try:
            print("--- server ---\n" + open(log_path).read()[-3000:])
        except FileNotFoundError:
            pass
        return 1
    finally:
        if nginx:
            nginx.stop()
        if server and server.poll() is None:
            server.send_signal(signal.SIGTERM)
            server.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
