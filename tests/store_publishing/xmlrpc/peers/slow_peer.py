"""A scripted HTTP server for the limits of a call: answers no blog gives on
purpose, and an upload sink that checks what arrived without holding it.

  slow_peer.py

Prints "PORT=<n>" once it listens and ends when its standard input closes.
POST paths (GET serves /drip and /endless too):
  /drip      a valid answer, one byte every 0.2 s (about a minute in all)
  /endless   an answer that never ends, as fast as the socket takes it
  /huge      an answer that declares 1 GB (Content-Length) and sends 1 MB
  /fault500  status 500 whose body is an XML-RPC fault (code 4, "Too many posts")
  /upload    reads the body as it comes, decodes the first <base64> element
             piece by piece and answers {size, sha256, complete, url} of the
             decoded bytes (url: "http://uploads.invalid/<size>/<sha256>")
"""
import base64
import hashlib
import http.server
import os
import sys
import threading
import time
import xmlrpc.client

ANSWER = (b'<?xml version="1.0" encoding="UTF-8"?>\n<methodResponse><params><param>'
          b"<value><string>dripped</string></value></param></params></methodResponse>\n")
FAULT = xmlrpc.client.dumps(xmlrpc.client.Fault(4, "Too many posts"), methodresponse=True).encode()
B64 = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def head(self, status=200):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        self.end_headers()
        self.wfile.flush()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        if self.path == "/upload":
            self.upload(length)
            return
        self.rfile.read(length)
        self.serve()

    def do_GET(self):
        self.serve()

    def serve(self):
        try:
            if self.path == "/drip":
                self.head()
                for byte in ANSWER * 20:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(0.2)
            elif self.path == "/endless":
                self.head()
                self.wfile.write(b'<?xml version="1.0"?><methodResponse><params><param><value><string>')
                piece = b"x" * (1 << 20)
                while True:
                    self.wfile.write(piece)
            elif self.path == "/huge":
                self.send_response(200)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Length", str(1 << 30))
                self.end_headers()
                self.wfile.write(b"<" * (1 << 20))
                self.wfile.flush()
                time.sleep(5)
            elif self.path == "/fault500":
                self.head(500)
                self.wfile.write(FAULT)
            else:
                self.head(404)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def upload(self, length):
        digest = hashlib.sha256()
        size = 0
        state = "before"  # before <base64>, inside, after
        carry = b""       # undecoded Base64 characters, fewer than 4
        window = b""      # the end of what came before <base64>
        left = length
        while left:
            chunk = self.rfile.read(min(1 << 20, left))
            if not chunk:
                break
            left -= len(chunk)
            if state == "before":
                window += chunk
                at = window.find(b"<base64>")
                if at < 0:
                    window = window[-8:]
                    continue
                chunk = window[at + 8:]
                state = "inside"
            if state == "inside":
                end = chunk.find(b"<")
                data = chunk if end < 0 else chunk[:end]
                text = carry + bytes(c for c in data if c in B64)
                whole = len(text) // 4 * 4
                decoded = base64.b64decode(text[:whole])
                digest.update(decoded)
                size += len(decoded)
                carry = text[whole:]
                if end >= 0:
                    state = "after"
        value = {"size": size, "sha256": digest.hexdigest(), "complete": state == "after" and not carry}
        value["url"] = "http://uploads.invalid/%d/%s" % (size, value["sha256"])
        self.head()
        self.wfile.write(xmlrpc.client.dumps((value,), methodresponse=True).encode())


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT=%d" % server.server_address[1], flush=True)
    sys.stdin.read()
    os._exit(0)


main()
