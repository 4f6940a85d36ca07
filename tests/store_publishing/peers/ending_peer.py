#!/usr/bin/env python3
"""A server that reads a whole request and then ends the exchange badly.

    ending_peer.py

Prints "PORT=<n>" once it listens and ends when its standard input closes.
Every POST is read in full (request line, headers and Content-Length bytes of
body) and counted before the ending that its path names:

  /cut      a 200 answer that declares 200 bytes of body, sends 119 and
            closes ("transfer closed with 81 bytes remaining to read")
  /empty    closes without a byte of answer ("Empty reply from server")
  /reset    resets the connection (SO_LINGER 0) without an answer
  /stall    sends nothing and keeps the connection open until the client
            goes (for Cancel and the time-outs)
  /huge     declares an answer of 100,000,000 bytes (the size cap)
  /error    a 500 answer with an HTML page
  /refuse   a 403 answer: a refusal, not a failure of the server
  /early    reads only the headers and closes at once, without reading the
            body: the request does not go out whole (it is not counted)

GET /__count answers the number of whole requests read so far, by path, as
lines "path count".
"""
import collections
import socket
import socketserver
import struct
import sys
import threading
import time

counts = collections.Counter()
lock = threading.Lock()


class Handler(socketserver.BaseRequestHandler):
    def read_head(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(65536)
            if not chunk:
                return None, b""
            data += chunk
        head, rest = data.split(b"\r\n\r\n", 1)
        return head.decode("latin-1"), rest

    def handle(self):
        head, rest = self.read_head()
        if head is None:
            return
        lines = head.split("\r\n")
        method, path = lines[0].split(" ")[:2]
        if method == "GET" and path == "/__count":
            with lock:
                text = "".join("%s %d\n" % (p, n) for p, n in sorted(counts.items())).encode()
            self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n%s"
                                 % (len(text), text))
            return
        if path == "/early":
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            return
        length = 0
        for line in lines[1:]:
            name, _, value = line.partition(":")
            if name.strip().lower() == "content-length":
                length = int(value.strip())
        body = rest
        while len(body) < length:
            chunk = self.request.recv(1 << 20)
            if not chunk:
                return
            body += chunk
        with lock:
            counts[path] += 1
        if path == "/cut":
            answer = b"<?xml version=\"1.0\"?>\n<methodResponse><params><param><value>"
            answer = (answer + b" " * 200)[:119]
            self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 200\r\n\r\n" + answer)
        elif path == "/empty":
            pass
        elif path == "/reset":
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        elif path == "/stall":
            self.request.settimeout(0.2)
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline:
                try:
                    if not self.request.recv(1):
                        break
                except socket.timeout:
                    continue
                except OSError:
                    break
        elif path == "/huge":
            self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000000\r\n\r\n"
                                 b"<?xml version=\"1.0\"?>\n<methodResponse>")
            time.sleep(0.5)
        elif path == "/error":
            page = b"<html><body>Internal Server Error</body></html>"
            self.request.sendall(b"HTTP/1.0 500 Internal Server Error\r\nContent-Type: text/html\r\n"
                                 b"Content-Length: %d\r\n\r\n%s" % (len(page), page))
        elif path == "/refuse":
            page = b"<html><body>Forbidden</body></html>"
            self.request.sendall(b"HTTP/1.0 403 Forbidden\r\nContent-Type: text/html\r\n"
                                 b"Content-Length: %d\r\n\r\n%s" % (len(page), page))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT=%d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


main()
