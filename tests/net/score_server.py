#!/usr/bin/env python3
"""Loopback stand-in for the score server, for desktop tests: answers every POST with a fixed
reply and logs each request as one JSON line (method, path, headers, body and, given the scramble
key, the unscrambled form fields)."""
import argparse
import http.server
import json
import sys
import time
import urllib.parse


def unscramble(hex_text, key):
    data = bytes.fromhex(hex_text)
    return bytes(b ^ key[i % 8] for i, b in enumerate(data)).decode("latin-1")


def decode_form(body, key):
    fields = {}
    for pair in body.split("&"):
        name, _, value = pair.partition("=")
        fields[name] = value if name == "f2" else unscramble(value, key)
    return fields


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--port-file", help="write the chosen port here once listening")
    parser.add_argument("--status", type=int, default=200, help="HTTP status of every reply")
    parser.add_argument("--reply", default="0\r\n1\r\n", help="reply body (Python escapes allowed)")
    parser.add_argument("--log", required=True, help="append one JSON line per request")
    parser.add_argument("--key", help="scramble key, 16 hex digits, to log the decoded fields")
    parser.add_argument("--silent", action="store_true", help="read requests but never answer")
    parser.add_argument("--delay", type=float, default=0, help="seconds to wait before each answer")
    args = parser.parse_args()
    reply = args.reply.encode("latin-1").decode("unicode_escape").encode("latin-1")
    key = bytes.fromhex(args.key) if args.key else None
    SIGNIN_CODE = b"e2e0c0de" * 4

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode("latin-1")
            self._log(body)
            if self.path == "/user/signin-code":
                # The member page's one-time code, the same every time.
                self._send(200, SIGNIN_CODE)
                return
            self._answer()

        def do_GET(self):
            self._log("")
            self._answer()

        def _log(self, body):
            entry = {"method": self.command, "path": self.path, "headers": dict(self.headers.items()), "body": body}
            if key and body:
                try:
                    entry["fields"] = decode_form(body, key)
                except ValueError as error:
                    entry["decode_error"] = str(error)
            with open(args.log, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry) + "\n")

        def _answer(self):
            if args.delay:
                time.sleep(args.delay)  # the request is logged already: a slow server, not a lost one
            if args.silent:
                self.close_connection = False
                self.rfile.read()  # until the client gives up
                return
            self._send(args.status, reply)

        def _send(self, status, body):
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *unused):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file, "w", encoding="utf-8") as f:
            f.write(f"{port}\n")
    print(f"score server on 127.0.0.1:{port}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
