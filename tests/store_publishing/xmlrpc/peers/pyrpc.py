"""Python's xmlrpc.client as a second reference for the tests.

  pyrpc.py load    reads a request (bytes) on stdin, prints the method name
                   and then each parameter in the tests' dump form
  pyrpc.py read    reads a methodResponse (bytes, in whatever encoding it
                   declares) on stdin and prints its value in the dump form
  pyrpc.py call URL METHOD JSON
                   calls METHOD with the parameters of the JSON array on the
                   server at URL (loopback only) and prints the result in the
                   dump form
  pyrpc.py dumps   writes a methodResponse made by xmlrpc.client.dumps for
                   the reference values below
"""
import base64
import json
import sys
import xmlrpc.client


def dump(v):
    if isinstance(v, bool):
        return "bool %d" % v
    if isinstance(v, int):
        return "int %d" % v
    if isinstance(v, float):
        return "double %r" % v
    if isinstance(v, str):
        return 'string "%s"' % v
    if isinstance(v, xmlrpc.client.DateTime):
        return "date " + v.value
    if isinstance(v, xmlrpc.client.Binary):
        return "base64 " + base64.b64encode(v.data).decode()
    if isinstance(v, dict):
        return "{" + ", ".join("%s: %s" % (k, dump(x)) for k, x in v.items()) + "}"
    if isinstance(v, list):
        return "[" + ", ".join(dump(x) for x in v) + "]"
    return "unknown " + type(v).__name__


REFERENCE = {
    "title": "Caf\u00e9 \u20ac \u0152 <b> & \"q\" '\u4e2d'",
    "postid": 17,
    "publish": True,
    "ratio": 0.25,
    "dateCreated": xmlrpc.client.DateTime("20050102T10:20:30"),
    "bits": xmlrpc.client.Binary(bytes(range(256)) * 2),
    "categories": ["News", "", {"nested": []}],
    "empty": "",
}


def main():
    out = sys.stdout.buffer
    if sys.argv[1] == "load":
        params, method = xmlrpc.client.loads(sys.stdin.buffer.read())
        lines = [method] + [dump(p) for p in params]
        out.write(("\n".join(lines) + "\n").encode("utf-8"))
    elif sys.argv[1] == "read":
        params, _ = xmlrpc.client.loads(sys.stdin.buffer.read())
        out.write((dump(params[-1]) + "\n").encode("utf-8"))
    elif sys.argv[1] == "call":
        server = xmlrpc.client.ServerProxy(sys.argv[2])
        result = getattr(server, sys.argv[3])(*json.loads(sys.argv[4]))
        out.write((dump(result) + "\n").encode("utf-8"))
    elif sys.argv[1] == "dumps":
        out.write(xmlrpc.client.dumps((REFERENCE,), methodresponse=True).encode("utf-8"))
    elif sys.argv[1] == "fault":
        out.write(xmlrpc.client.dumps(xmlrpc.client.Fault(4, "Caf\u00e9 & co"), methodresponse=True).encode("utf-8"))


main()
