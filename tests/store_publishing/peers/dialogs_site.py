#!/usr/bin/env python3
"""A scripted web site on loopback for blog discovery and the wizard.

    dialogs_site.py [ADDRESS]

Listens on ADDRESS (default 127.0.0.1; "::1" for IPv6). Prints "PORT=<n>"
on its first line once it listens, then serves until its standard input
closes.

- Routes are set with POST /__route: header X-Path = the path (with query),
  optional X-Status (default 200), X-Location (sent as Location),
  X-Content-Type (default text/html), X-Method = an XML-RPC method name the
  route answers (POST only); the body is the answer's bytes, sent as given.
- GET and POST of a routed path answer the route; anything else is a 404.
  A POST picks the route of its path whose X-Method equals the call's
  methodName, else the route without a method.
- X-Set-Cookie (sent as Set-Cookie) and X-Need-Cookie: a route with the
  latter answers 403 unless the request's Cookie header holds that text.
- GET /__requests answers the requests received so far (not the control
  ones), one per line: "METHOD PATH\tUser-Agent\tAccept\tContent-Type".
- POST /__reset drops the routes and the recorded requests.
"""
import http.server
import re
import socket
import sys
import threading

routes = {}
requests = []
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, fmt, *args):
        pass

    def reply(self, status, data, content_type="text/plain", location=None, cookie=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if location:
            self.send_header("Location", location)
        if cookie:
            self.send_header("Set-Cookie", cookie)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def record(self, method):
        with lock:
            requests.append("%s %s\t%s\t%s\t%s" % (
                method, self.path, self.headers.get("User-Agent", ""),
                self.headers.get("Accept", ""), self.headers.get("Content-Type", "")))

    def serve(self, method, call=None):
        self.record(method)
        with lock:
            route = None
            if call is not None:
                route = routes.get((self.path, call))
            if route is None:
                route = routes.get((self.path, None))
        if route is None:
            self.reply(404, b"not found")
            return
        status, ctype, location, data, set_cookie, need_cookie = route
        if need_cookie and need_cookie not in self.headers.get("Cookie", ""):
            self.reply(403, b"no cookie")
            return
        self.reply(status, data, ctype, location, set_cookie)

    def do_GET(self):
        if self.path == "/__requests":
            with lock:
                data = "".join(r + "\n" for r in requests).encode()
            self.reply(200, data)
            return
        self.serve("GET")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        if self.path == "/__route":
            key = (self.headers["X-Path"], self.headers.get("X-Method"))
            with lock:
                routes[key] = (int(self.headers.get("X-Status", "200")),
                               self.headers.get("X-Content-Type", "text/html"),
                               self.headers.get("X-Location"), data,
                               self.headers.get("X-Set-Cookie"), self.headers.get("X-Need-Cookie"))
            self.reply(200, b"ok")
            return
        if self.path == "/__reset":
            with lock:
                routes.clear()
                requests.clear()
            self.reply(200, b"ok")
            return
        m = re.search(rb"<methodName>(.*?)</methodName>", data)
        self.serve("POST", m.group(1).decode() if m else None)


class Server6(http.server.ThreadingHTTPServer):
    address_family = socket.AF_INET6


def main():
    address = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1"
    server = (Server6 if ":" in address else http.server.ThreadingHTTPServer)((address, 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT=%d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
