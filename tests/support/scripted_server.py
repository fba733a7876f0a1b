#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 that answers from a script, for the tests of the transport.

It prints "PORT <n>" once it listens, then takes one command a line on stdin and answers
each with one line on stdout:
  SCRIPT <json>   the rules for the requests that follow, replacing the rules and the log:
                  a list of objects with "target" (a prefix of the request target),
                  optionally "method" and "contains" (a text the body must hold), "reply"
                  (the bytes to write, as text; "" writes nothing), "delay" (seconds to wait
                  before them) and "close" (close the connection after the reply). The first
                  rule that matches wins; a request that no rule matches gets a 404.
  LOG             every request since the last SCRIPT or RESET, as a JSON list of objects with
                  "method", "target", "length" (of the body), "body" (its first 4096 bytes
                  as text), "connection" (a number per connection) and "headers".
  RESET           forgets the rules and the log.
It stops when stdin ends or when its deadline passes, whichever comes first, so that it
never outlives the test that started it.
"""

import argparse
import json
import os
import socket
import socketserver
import sys
import threading
import time

lock = threading.Lock()
rules = []
log = []
connections = 0


def read_request(stream):
    """Reads one request; returns (method, target, headers, body) or None at the end."""
    line = stream.readline(65536)
    while line in (b"\r\n", b"\n"):
        line = stream.readline(65536)
    if not line:
        return None
    parts = line.decode("latin-1").rstrip("\r\n").split(" ")
    if len(parts) != 3:
        return None
    method, target = parts[0], parts[1]
    headers = []
    while True:
        h = stream.readline(65536)
        if not h or h in (b"\r\n", b"\n"):
            break
        name, _, value = h.decode("latin-1").partition(":")
        headers.append((name.strip(), value.strip()))
    fields = {n.lower(): v for n, v in headers}
    body = b""
    if fields.get("transfer-encoding", "").lower() == "chunked":
        while True:
            size = int(stream.readline().split(b";")[0].strip() or b"0", 16)
            if size == 0:
                while stream.readline() not in (b"\r\n", b"\n", b""):
                    pass
                break
            body += stream.read(size)
            stream.readline()
    elif "content-length" in fields:
        body = stream.read(int(fields["content-length"]))
    return method, target, headers, body


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        global connections
        with lock:
            connections += 1
            number = connections
        while True:
            try:
                request = read_request(self.rfile)
            except (OSError, ValueError):
                return
            if request is None:
                return
            method, target, headers, body = request
            with lock:
                log.append({
                    "method": method,
                    "target": target,
                    "length": len(body),
                    "body": body[:4096].decode("utf-8", "replace"),
                    "connection": number,
                    "headers": [[n, v] for n, v in headers],
                })
                text = body.decode("utf-8", "replace")
                rule = next((r for r in rules if target.startswith(r["target"])
                             and r.get("method", method) == method
                             and r.get("contains", "") in text), None)
            if rule is None:
                reply, close = b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", False
            else:
                reply, close = rule.get("reply", "").encode("utf-8"), rule.get("close", False)
                if rule.get("delay"):
                    time.sleep(rule["delay"])
            try:
                self.wfile.write(reply)
                self.wfile.flush()
            except OSError:
                return
            if close:
                try:
                    self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                return


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deadline", type=float, default=300.0)
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    timer = threading.Timer(args.deadline, lambda: os._exit(2))
    timer.daemon = True
    timer.start()
    print("PORT %d" % server.server_address[1], flush=True)

    for line in sys.stdin:
        command, _, rest = line.strip().partition(" ")
        with lock:
            if command == "SCRIPT":
                rules[:] = json.loads(rest)
                log.clear()
                answer = "OK"
            elif command == "LOG":
                answer = json.dumps(log)
            elif command == "RESET":
                rules.clear()
                log.clear()
                answer = "OK"
            else:
                answer = "ERROR unknown command"
        print(answer, flush=True)
    os._exit(0)


if __name__ == "__main__":
    main()
