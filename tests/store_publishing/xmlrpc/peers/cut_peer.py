"""Serves a saved server answer cut short, as a connection that closes early
does: no Content-Length (WordPress under PHP sends none), the bytes up to
the cut, then the end of the connection.

  cut_peer.py ANSWER_FILE

POST /cut/N answers with the first N bytes of the file; POST /whole with all
of it. Prints "PORT=<n>" once it listens and ends when stdin closes.
"""
import http.server
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    answer = b""

    def log_message(self, *args):
        pass

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path.startswith("/cut/"):
            body = self.answer[:int(self.path[5:])]
        else:
            body = self.answer
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.end_headers()
        self.wfile.write(body)


def main():
    with open(sys.argv[1], "rb") as f:
        Handler.answer = f.read()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT=%d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


main()
