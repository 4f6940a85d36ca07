"""A blog served by Python's own xmlrpc.server, which writes its answers with
an XML declaration that names no encoding ("<?xml version='1.0'?>", UTF-8
by XML's rule), as many small blog servers built on it do.

  python_blog_peer.py [ENCODING]

ENCODING, when given, is written into the declaration instead (the same
bytes otherwise: "UTF-8" still sends UTF-8). Prints "PORT=<n>" once it
listens and ends when its standard input closes.

Methods (MetaWeblog; user and password are not checked):
  metaWeblog.getRecentPosts  NUMBER posts, each with an 8,800-character body
                             and the title TITLE % n
  metaWeblog.getPost         post "1": a 20 MB body of PARAGRAPH % n lines
  mt.getPostCategories       no categories
"""
import sys
import threading
import xmlrpc.client
import xmlrpc.server

# The characters a server must send right: markup escapes, a Windows-1252
# letter and its euro sign, a character outside the code page, and one
# outside the Basic Multilingual Plane.
TITLE = "Post %d & <more> caf\u00e9 \u20ac \u4e2d \U0001F600"
PARAGRAPH = "<P>%d caf\u00e9 &amp; \u20ac \u4e2d \U0001F600 <B>bold</B></P>\r\n"
POST_BYTES = 20 * 1024 * 1024


def recent_posts(blogid, user, password, number):
    # A few bodies shared by every post keep this server's own memory small.
    bodies = [("<P>%d " % k + "x" * 8800)[:8800] for k in range(8)]
    return [{
        "dateCreated": xmlrpc.client.DateTime("20050102T10:20:30"),
        "userid": 1,
        "postid": n,
        "description": bodies[n % len(bodies)],
        "categories": ["News"],
        "title": TITLE % n,
        "link": "http://example.com/%d" % n,
    } for n in range(1, number + 1)]


def get_post(postid, user, password):
    lines = []
    size = 0
    n = 0
    while size < POST_BYTES:
        n += 1
        line = PARAGRAPH % n
        lines.append(line)
        size += len(line.encode("utf-8"))
    return {"postid": postid, "title": TITLE % 0, "description": "".join(lines)}


def main():
    encoding = sys.argv[1] if len(sys.argv) > 1 else None
    server = xmlrpc.server.SimpleXMLRPCServer(("127.0.0.1", 0), logRequests=False, encoding=encoding)
    server.register_function(recent_posts, "metaWeblog.getRecentPosts")
    server.register_function(get_post, "metaWeblog.getPost")
    server.register_function(lambda *args: [], "mt.getPostCategories")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT=%d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
