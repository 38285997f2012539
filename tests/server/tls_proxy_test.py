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
import socket
import ssl
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import tls_front  # noqa: E402
from webtest import SKIP, Fail, Workplace, expect  # noqa: E402

class RecordingUpstream:
    """Stands where the server would: notes when the first byte of a request arrives."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.first_byte = None
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        conn, _ = self.listener.accept()
        with conn:
            data = conn.recv(65536)
            self.first_byte = time.monotonic()
            while b"\r\n\r\n" not in data:
                data += conn.recv(65536)
            head, body = data.split(b"\r\n\r\n", 1)
            length = int(re.search(rb"(?i)content-length: *(\d+)", head).group(1))
            while len(body) < length:
                body += conn.recv(65536)
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n0\r\n")


def slow_request_is_handed_on_whole(work, conf):
    """Headers and half a body, 1.5 s of nothing, the rest: the upstream hears of the request only
    when it is whole, so a slow client never holds a server connection."""
    upstream = RecordingUpstream()
    front = tls_front.Nginx(os.path.join(work, "slow"), conf, upstream.port)
    try:
        front.start()
        context = ssl.create_default_context(cafile=front.ca)
        body = b"f1=" + b"A" * 400
        tls = context.wrap_socket(socket.create_connection(("127.0.0.1", front.https_port), timeout=10),
                                  server_hostname="localhost")
        tls.sendall(b"POST /r0005.asp HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                    b"Content-Length: " + str(len(body)).encode() + b"\r\nConnection: close\r\n\r\n" + body[:200])
        time.sleep(1.5)
        last = time.monotonic()
        tls.sendall(body[200:])
        reply = b""
        while True:
            chunk = tls.recv(4096)
            if not chunk:
                break
            reply += chunk
        tls.close()
        expect(reply.startswith(b"HTTP/1.1 200"), f"the slow request got {reply[:40]!r}")
        expect(upstream.first_byte is not None, "the slow request did not reach the upstream")
        early = last - upstream.first_byte
        expect(early < 0.05, f"the upstream heard of the request {early:.2f} s before it was whole")
        print(f"the upstream heard of a request sent over 1.5 s {-early * 1000:.1f} ms after its last byte")
    finally:
        front.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", required=True)
    parser.add_argument("--conf", required=True)
    args = parser.parse_args()
    missing = tls_front.tools_missing("nginx", "openssl")
    if missing:
        print(f"SKIP: {' '.join(missing)} missing")
        return SKIP

    with Workplace("kr-tls-") as place:
        nginx = None
        try:
            server = place.start_server(args.server, ["--rate", "0", "--trusted-proxy", "127.0.0.1/32"])
            nginx = tls_front.Nginx(place.dir, args.conf, server.port)
            nginx.start()
            check_front(place, nginx, server, args.conf)
            print("PASS")
            return 0
        except (Fail, tls_front.FrontError) as failure:
            return place.failed(failure, "--- nginx ---\n" + nginx.log() if nginx else "")
        finally:
            if nginx:
                nginx.stop()


def check_front(place, nginx, server, conf):
    context = ssl.create_default_context(cafile=nginx.ca)

    def https(method, path, body=None, headers=None, source="127.0.0.1"):
        c = http.client.HTTPSConnection("localhost", nginx.https_port, context=context, timeout=10,
                                        source_address=(source, 0))
        c.request(method, path, body=body, headers=headers or {})
        r = c.getresponse()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read().decode("utf-8", "replace")

    status, headers, page = https("GET", "/")
    expect(status == 200 and "Standings" in page, f"standings over HTTPS: {status}")
    expect(re.fullmatch(r"[0-9a-f]{32}", headers.get("x-request-id", "")),
           f"the server did not take nginx's request id: {headers.get('x-request-id')}")
    expect("max-age" in headers.get("strict-transport-security", ""), "no Strict-Transport-Security")

    status, _, _ = https("GET", "/metrics")
    expect(status == 404, f"/metrics from outside answered {status} (the server takes nginx for loopback)")

    before = server.log().count("POST /signup")
    status, _, _ = https("POST", "/signup", body="x" * 20000,
                         headers={"Content-Type": "application/x-www-form-urlencoded"})
    expect(status == 413, f"a 20000-byte body answered {status}")
    expect(server.log().count("POST /signup") == before, "the oversized body reached the server")

    slow_request_is_handed_on_whole(place.dir, conf)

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

    # A client from another address, behind nginx: the server logs that address, not nginx's.
    https("GET", "/signup", source="127.0.0.2")
    expect(re.search(r" 127\.0\.0\.2 GET /signup 200 ", server.log()),
           "the server did not log the forwarded client address")
    # What a client writes into X-Forwarded-For itself is not believed.
    https("GET", "/dll/", headers={"X-Forwarded-For": "203.0.113.9"}, source="127.0.0.3")
    expect(re.search(r" 127\.0\.0\.3 GET /dll/ 200 ", server.log()), "a forged X-Forwarded-For was believed")


if __name__ == "__main__":
    sys.exit(main())
