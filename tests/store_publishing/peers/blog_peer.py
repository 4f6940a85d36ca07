#!/usr/bin/env python3
"""A scripted XML-RPC blog server on loopback that records what it receives.

    blog_peer.py RECORD_DIR

Prints "PORT=<n>" on its first line once it listens, then serves until it is
killed or its standard input closes.

- Every XML-RPC POST is recorded as RECORD_DIR/NNN.head (request line and
  headers, as received) and RECORD_DIR/NNN.body (the body bytes), numbered
  from 001, before the answer goes out.
- The answer is the next one queued for the call's method name, else the
  next one queued for "*", else a fault 999 "no answer scripted for <method>".
- Control requests (not recorded):
    POST /__answer  body = the answer bytes; header X-Method = method name or
                    "*"; optional X-Status = HTTP status to answer with.
    POST /__reset   drops the queues and the recordings.
"""
import collections
import http.server
import os
import re
import sys
import threading

RECORD_DIR = sys.argv[1]
queues = collections.defaultdict(collections.deque)
lock = threading.Lock()
counter = [0]


def fault(code, text):
    return ("<?xml version=\"1.0\"?>\n<methodResponse><fault><value><struct>"
            "<member><name>faultCode</name><value><int>%d</int></value></member>"
            "<member><name>faultString</name><value><string>%s</string></value></member>"
            "</struct></value></fault></methodResponse>\n" % (code, text)).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    # Answers as HTTP/1.0 and closes, like a simple blog server.
    protocol_version = "HTTP/1.0"

    def log_message(self, fmt, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length)

    def reply(self, status, data, content_type="text/xml"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        data = self.body()
        if self.path == "/__answer":
            with lock:
                queues[self.headers.get("X-Method", "*")].append(
                    (int(self.headers.get("X-Status", "200")), data))
            return self.reply(200, b"ok", "text/plain")
        if self.path == "/__reset":
            with lock:
                queues.clear()
                counter[0] = 0
                for name in os.listdir(RECORD_DIR):
                    os.remove(os.path.join(RECORD_DIR, name))
            return self.reply(200, b"ok", "text/plain")

        match = re.search(rb"<methodName>(.*?)</methodName>", data, re.S)
        method = match.group(1).decode("utf-8", "replace").strip() if match else ""
        with lock:
            counter[0] += 1
            base = os.path.join(RECORD_DIR, "%03d" % counter[0])
            head = self.requestline + "\r\n" + str(self.headers)
            with open(base + ".head", "wb") as f:
                f.write(head.encode("latin-1", "replace"))
            with open(base + ".body", "wb") as f:
                f.write(data)
            if queues[method]:
                status, answer = queues[method].popleft()
            elif queues["*"]:
                status, answer = queues["*"].popleft()
            else:
                status, answer = 200, fault(999, "no answer scripted for " + method)
        self.reply(status, answer)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT=%d" % server.server_address[1], flush=True)
    # Ends with its parent: the test closes our standard input or kills us.
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
