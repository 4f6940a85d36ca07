"""A scripted HTTP server for the XML-RPC caller's tests: answers that a real
blog cannot be made to give, and a mirror of the request as it arrived.

  http_peer.py [--tls CERT KEY]

Listens on a free loopback port and prints "PORT=<n>" once it accepts
connections. It also answers requests sent to it as a proxy. Answers by path; POST /capture answers with a struct holding the
request line, the header lines as received and the body (base64), written by
xmlrpc.client; GET /redirect sends on to GET /page, which answers with the
request's lines as text; GET /redirect-to?u=URL sends on to URL; GET
/coded?c=gzip|deflate|broken&n=N answers N bytes in that coding, unasked;
POST /digest takes only HTTP Digest authentication (user "gate", password
"p\u00e9ss" in UTF-8) and answers with the number of requests it refused. Like WordPress under PHP, answers carry no Content-Length and
end when the connection closes.
"""
import gzip
import hashlib
import http.server
import re
import ssl
import sys
import urllib.parse
import xmlrpc.client
import zlib


def response(value_xml, declaration='<?xml version="1.0" encoding="UTF-8"?>'):
    return (declaration + "\n<methodResponse><params><param>" + value_xml
            + "</param></params></methodResponse>\n")


ANSWERS = {
    "/empty": (200, b""),
    "/html": (200, b"<html>Service unavailable</html>"),
    "/error": (500, response("<value>broken</value>").encode()),
    "/latin1": (200, response("<value><string>caf\xe9 \xe0 la carte</string></value>",
                              '<?xml version="1.0" encoding="ISO-8859-1"?>').encode("latin-1")),
    # As Apache XML-RPC answers: no declaration, an extension namespace.
    "/nodeclaration": (200, ('<methodResponse xmlns:ex="http://ws.apache.org/xmlrpc/namespaces/extensions">'
                             "<params><param><value>Caf\u00e9 \u20ac \u4e2d</value>"
                             "</param></params></methodResponse>").encode("utf-8")),
    "/upper": (200, response("<VALUE><STRUCT><MEMBER><NAME>postid</NAME><VALUE><I4>12</I4></VALUE></MEMBER>"
                             "</STRUCT></VALUE>").encode()),
    "/cdata": (200, response("<value><string><![CDATA[<p>a & b</p>]]></string></value>").encode()),
    "/entities": (200, ('<?xml version="1.0"?>\n<!DOCTYPE methodResponse [\n<!ENTITY x "expanded">\n]>\n'
                        + response("<value>&x;</value>", "")).encode()),
    # A value that does not convert, in an answer that closes.
    "/badint": (200, response("<value><struct><member><name>a</name><value><int>4x</int></value></member>"
                              "</struct></value>").encode()),
    # An error page that would not parse either: the status is the error.
    "/badint404": (404, response("<value><struct><member><name>faultCode</name><value><int>4x</int></value>"
                                 "</member></struct></value>").encode()),
    "/utf16": (200, response("<value><string>Caf\u00e9 \u20ac \u4e2d \U0001F600</string></value>",
                             '<?xml version="1.0" encoding="UTF-16"?>').encode("utf-16")),
    # 2,000 posts: an answer of about 200 KB.
    "/longlist": (200, response("<value><array><data>" + "".join(
        "<value><struct><member><name>postid</name><value><string>%d</string></value></member>"
        "<member><name>title</name><value><string>Post number %d</string></value></member>"
        "</struct></value>" % (i, i) for i in range(1, 2001)) + "</data></array></value>").encode()),
}


DIGEST_REALM = "site"
DIGEST_NONCE = "5f0c1d2e3a4b"
DIGEST_PASSWORD = "p\u00e9ss".encode("utf-8")
refusals = {"digest": 0}


def md5(*parts):
    return hashlib.md5(b":".join(p if isinstance(p, bytes) else p.encode("utf-8") for p in parts)).hexdigest()


def digest_accepts(header, method):
    """Whether an Authorization header answers the challenge (RFC 7616, MD5, qop=auth)."""
    if not header or not header.startswith("Digest "):
        return False
    fields = {k: (q if q else v) for k, q, v in re.findall(r'(\w+)=(?:"([^"]*)"|([^,\s]*))', header[7:])}
    if fields.get("username") != "gate" or fields.get("nonce") != DIGEST_NONCE:
        return False
    ha1 = md5(b"gate", DIGEST_REALM, DIGEST_PASSWORD)
    ha2 = md5(method, fields.get("uri", ""))
    expected = md5(ha1, DIGEST_NONCE, fields.get("nc", ""), fields.get("cnonce", ""), fields.get("qop", ""), ha2)
    return fields.get("response") == expected


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        # Asked as a proxy, the request names the whole URL.
        path = urllib.parse.urlsplit(self.path).path if self.path.startswith("http://") else self.path
        if path == "/capture":
            headers = "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
            value = {"requestline": self.requestline, "headers": headers,
                     "body": xmlrpc.client.Binary(body)}
            self.answer(200, xmlrpc.client.dumps((value,), methodresponse=True).encode("utf-8"))
        elif path == "/digest":
            if digest_accepts(self.headers.get("Authorization"), "POST"):
                self.answer(200, response("<value><int>%d</int></value>" % refusals["digest"]).encode())
            else:
                refusals["digest"] += 1
                challenge = 'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' % (DIGEST_REALM, DIGEST_NONCE)
                self.answer(401, b"<html><body>401 Authorization Required</body></html>",
                            [("WWW-Authenticate", challenge)])
        elif path == "/moved":
            self.answer(301, response("<value>moved</value>").encode(), [("Location", "/capture")])
        elif path in ANSWERS:
            self.answer(*ANSWERS[path])
        else:
            self.answer(404, b"not here")


    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/coded":
            # N bytes of text in the coding C, sent whether the client asked
            # for it or not (as a proxy that compresses regardless does);
            # "broken" claims gzip and is none.
            plain = (b"coded answer " * (int(query.get("n", "13")) // 13 + 1))[:int(query.get("n", "13"))]
            coding = query.get("c", "gzip")
            if coding == "gzip":
                body = gzip.compress(plain)
            elif coding == "deflate":
                body = zlib.compress(plain)
            else:
                body, coding = gzip.compress(plain)[:10] + b"\xff\xfe no deflate stream", "gzip"
            self.answer(200, body, [("Content-Encoding", coding)])
        elif url.path == "/redirect-to":
            self.answer(302, b"elsewhere", [("Location", query["u"])])
        elif self.path == "/redirect":
            self.answer(302, b"elsewhere", [("Location", "/page")])
        elif self.path == "/page":
            headers = "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
            self.answer(200, (self.requestline + "\r\n" + headers).encode(), [("X-Peer", "page")])
        else:
            self.answer(404, b"not here")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT=%d" % server.server_address[1], flush=True)
    server.serve_forever()


main()
