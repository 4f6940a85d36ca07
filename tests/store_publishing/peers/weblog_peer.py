#!/usr/bin/env python3
"""A MetaWeblog and Blogger server that is not WordPress, on loopback.

    weblog_peer.py start DIR     serves in the background, writes DIR/settings
    weblog_peer.py stop DIR      stops it and removes DIR

It follows the published Blogger 1 and MetaWeblog API descriptions and
behaves as the Django weblogs that speak them do:
- the endpoint is /xmlrpc/ (trailing slash); a POST to /xmlrpc answers
  HTTP 500 with Django's APPEND_SLASH text, as Django's CommonMiddleware does;
- the home page links its RSD document (EditURI), which names the endpoint
  and blog id 1;
- blogid and userid are integers (<int>), post ids strings;
- metaWeblog.newMediaObject answers an address relative to the site root
  ("/media/uploads/NAME"), served back by GET;
- no mt.* method: a call of one is a fault, as for any unknown method.

It listens on one port per way of standing in front of the blog, all sharing
the same posts. DIR/settings (KEY=VALUE lines):
    PLAIN=http://127.0.0.1:<port>/    as it is
    AUTH=http://127.0.0.1:<port>/     HTTP Basic authentication in front of
                                       every address (SITE_USER, SITE_PASSWORD)
    GZIP=http://127.0.0.1:<port>/     every answer gzip-compressed, asked for
                                       or not (a proxy that compresses regardless)
    BROKEN=http://127.0.0.1:<port>/   every answer claims gzip and is not
    USER, PASSWORD                     the blog's own login
    SITE_USER, SITE_PASSWORD           the site's (AUTH port only)
Each port logs one line per request to DIR/<NAME>.log:
    <method> <path> auth=<the Authorization header, or "-">
"""
import base64
import datetime
import gzip
import http.server
import json
import os
import signal
import socket
import sys
import threading
import time
import xmlrpc.client

USER = "author"
PASSWORD = "blog-pass-\u00e9"
SITE_USER = "gate"
SITE_PASSWORD = "site-secret-7f3a"

APPEND_SLASH_TEXT = (
    "RuntimeError at /xmlrpc\n"
    "You called this URL via POST, but the URL doesn't end in a slash and you have "
    "APPEND_SLASH set. Django can't redirect to the slash URL while maintaining POST "
    "data. Change your form to point to %s/xmlrpc/ (note the trailing slash), or set "
    "APPEND_SLASH=False in your Django settings.\n")

lock = threading.Lock()
posts = {}       # id (str) -> dict
media = {}       # path -> bytes
next_id = [100]
CATEGORIES = ["Notes", "Caf\u00e9 \u4e2d\u6587"]


class Fault(Exception):
    def __init__(self, code, text):
        super().__init__(text)
        self.code = code
        self.text = text


def check_login(user, password):
    if user != USER or password != PASSWORD:
        raise Fault(403, "Permission denied: wrong user name or password")


def stored(post_id):
    post = posts.get(str(post_id))
    if post is None:
        raise Fault(404, "Post matching query does not exist.")
    return post


def post_struct(post, base):
    return {
        "postid": post["id"],
        "title": post["title"],
        "description": post["description"],
        "categories": list(post["categories"]),
        "mt_keywords": post["keywords"],
        "dateCreated": xmlrpc.client.DateTime(post["date"]),
        "link": base + "weblog/%s/" % post["id"],
        "permaLink": base + "weblog/%s/" % post["id"],
        "userid": 1,
    }


def content_of(value):
    """A Blogger 1 post carries its title as a leading <title>...</title>."""
    title = ""
    if value.startswith("<title>") and "</title>" in value:
        end = value.index("</title>")
        title, value = value[len("<title>"):end], value[end + len("</title>"):]
    return title, value


def dispatch(method, params, base):
    with lock:
        if method == "system.listMethods":
            return [sorted(METHODS) + ["system.listMethods"]]
        if method not in METHODS:
            raise Fault(1, 'method "%s" is not supported' % method)
        return [METHODS[method](base, *params)]


def blogger_get_users_blogs(base, appkey, user, password):
    check_login(user, password)
    return [{"blogid": 1, "blogName": "Django Weblog", "url": base}]


def blogger_get_user_info(base, appkey, user, password):
    check_login(user, password)
    return {"userid": 1, "nickname": user, "firstname": "Ada", "lastname": "Author",
            "email": "author@example.org", "url": base}


def blogger_new_post(base, appkey, blogid, user, password, content, publish):
    check_login(user, password)
    title, body = content_of(content)
    return new_post(title, body, [], "", publish)


def blogger_edit_post(base, appkey, postid, user, password, content, publish):
    check_login(user, password)
    post = stored(postid)
    post["title"], post["description"] = content_of(content)
    return True


def blogger_get_post(base, appkey, postid, user, password):
    check_login(user, password)
    post = stored(postid)
    return {"postid": post["id"], "userid": 1, "dateCreated": xmlrpc.client.DateTime(post["date"]),
            "content": "<title>%s</title>%s" % (post["title"], post["description"])}


def blogger_delete_post(base, appkey, postid, user, password, publish=True):
    check_login(user, password)
    stored(postid)
    del posts[str(postid)]
    return True


def new_post(title, description, categories, keywords, publish):
    next_id[0] += 1
    post_id = str(next_id[0])
    posts[post_id] = {"id": post_id, "title": title, "description": description,
                      "categories": list(categories), "keywords": keywords, "publish": bool(publish),
                      "date": datetime.datetime(2026, 1, 2, 3, 4, 5)}
    return post_id


def mw_new_post(base, blogid, user, password, struct, publish):
    check_login(user, password)
    if int(blogid) != 1:
        raise Fault(404, "Blog matching query does not exist.")
    return new_post(struct.get("title", ""), struct.get("description", ""), struct.get("categories", []),
                    struct.get("mt_keywords", ""), publish)


def mw_edit_post(base, postid, user, password, struct, publish):
    check_login(user, password)
    post = stored(postid)
    post["title"] = struct.get("title", post["title"])
    post["description"] = struct.get("description", post["description"])
    post["categories"] = list(struct.get("categories", post["categories"]))
    post["keywords"] = struct.get("mt_keywords", post["keywords"])
    return True


def mw_get_post(base, postid, user, password):
    check_login(user, password)
    return post_struct(stored(postid), base)


def mw_get_recent_posts(base, blogid, user, password, count):
    check_login(user, password)
    newest = sorted(posts.values(), key=lambda p: int(p["id"]), reverse=True)[:int(count)]
    return [post_struct(p, base) for p in newest]


def mw_get_categories(base, blogid, user, password):
    check_login(user, password)
    return [{"description": c, "htmlUrl": base + "weblog/categories/%d/" % i,
             "rssUrl": base + "feeds/categories/%d/" % i} for i, c in enumerate(CATEGORIES, 1)]


def mw_new_media_object(base, blogid, user, password, struct):
    check_login(user, password)
    name = os.path.basename(struct["name"].replace("\\", "/")) or "upload"
    path = "/media/uploads/" + name
    media[path] = bytes(struct["bits"].data)
    return {"url": path}


METHODS = {
    "blogger.getUsersBlogs": blogger_get_users_blogs,
    "blogger.getUserInfo": blogger_get_user_info,
    "blogger.newPost": blogger_new_post,
    "blogger.editPost": blogger_edit_post,
    "blogger.getPost": blogger_get_post,
    "blogger.deletePost": blogger_delete_post,
    "metaWeblog.newPost": mw_new_post,
    "metaWeblog.editPost": mw_edit_post,
    "metaWeblog.getPost": mw_get_post,
    "metaWeblog.getRecentPosts": mw_get_recent_posts,
    "metaWeblog.getCategories": mw_get_categories,
    "metaWeblog.newMediaObject": mw_new_media_object,
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    mode = "plain"
    log_path = None

    def log_message(self, fmt, *args):
        pass

    def base(self):
        return "http://%s/" % self.headers.get("Host", "127.0.0.1")

    def note(self):
        with open(self.log_path, "a") as log:
            log.write("%s %s auth=%s\n" % (self.command, self.path, self.headers.get("Authorization", "-")))

    def send(self, status, data, content_type="text/html; charset=utf-8", extra=()):
        if self.mode == "gzip":
            data = gzip.compress(data)
        elif self.mode == "broken":
            # A gzip header, then bytes that are no deflate stream.
            data = gzip.compress(data)[:10] + b"\xff\xfe not deflate data" * 4
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        if self.mode in ("gzip", "broken"):
            self.send_header("Content-Encoding", "gzip")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def allowed(self):
        if self.mode != "auth":
            return True
        expected = "Basic " + base64.b64encode(("%s:%s" % (SITE_USER, SITE_PASSWORD)).encode()).decode()
        if self.headers.get("Authorization") == expected:
            return True
        self.send(401, b"<h1>401 Authorization Required</h1>",
                  extra=[("WWW-Authenticate", 'Basic realm="weblog"')])
        return False

    def do_GET(self):
        self.note()
        if not self.allowed():
            return
        base = self.base()
        path = self.path.split("?")[0]
        if path == "/":
            page = ("<html><head><title>Django Weblog</title>\n"
                    "<link rel=\"EditURI\" type=\"application/rsd+xml\" title=\"RSD\" href=\"%srsd.xml\" />\n"
                    "</head><body><h1>Django Weblog</h1></body></html>\n" % base)
            self.send(200, page.encode())
        elif path == "/rsd.xml":
            rsd = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<rsd version=\"1.0\" xmlns=\"http://archipelago.phrasewise.com/rsd\">\n"
                   "<service><engineName>Django Weblog</engineName><engineLink>%s</engineLink>"
                   "<homePageLink>%s</homePageLink><apis>\n"
                   "<api name=\"MetaWeblog\" preferred=\"true\" apiLink=\"%sxmlrpc/\" blogID=\"1\" />\n"
                   "<api name=\"Blogger\" preferred=\"false\" apiLink=\"%sxmlrpc/\" blogID=\"1\" />\n"
                   "</apis></service></rsd>\n" % (base, base, base, base))
            self.send(200, rsd.encode(), "application/rsd+xml")
        elif path.startswith("/__post/"):
            # The tests' look at what the server stored (no part of the API).
            post = posts.get(path[len("/__post/"):])
            if post is None:
                self.send(404, b"{}", "application/json")
            else:
                self.send(200, json.dumps({k: post[k] for k in ("title", "description", "categories",
                                                                  "keywords")}).encode(), "application/json")
        elif path in media:
            self.send(200, media[path], "application/octet-stream")
        elif path == "/xmlrpc/":
            self.send(405, b"<h1>405 Method Not Allowed</h1>", extra=[("Allow", "POST")])
        else:
            self.send(404, b"<h1>Not Found</h1>")

    def do_POST(self):
        self.note()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if not self.allowed():
            return
        path = self.path.split("?")[0]
        if path == "/xmlrpc":
            self.send(500, (APPEND_SLASH_TEXT % self.headers.get("Host", "")).encode(), "text/plain")
            return
        if path != "/xmlrpc/":
            self.send(404, b"<h1>Not Found</h1>")
            return
        try:
            params, method = xmlrpc.client.loads(body, use_builtin_types=False)
            answer = xmlrpc.client.dumps(tuple(dispatch(method, params, self.base())), methodresponse=True,
                                         encoding="utf-8", allow_none=False)
        except Fault as f:
            answer = xmlrpc.client.dumps(xmlrpc.client.Fault(f.code, f.text), methodresponse=True,
                                         encoding="utf-8")
        except Exception as e:  # a malformed call: a fault, as the server's dispatcher answers it
            answer = xmlrpc.client.dumps(xmlrpc.client.Fault(1, "%s: %s" % (type(e).__name__, e)),
                                         methodresponse=True, encoding="utf-8")
        self.send(200, answer.encode("utf-8"), "text/xml")


MODES = ["plain", "auth", "gzip", "broken"]


def serve(directory):
    servers = []
    for mode in MODES:
        handler = type("Handler_" + mode, (Handler,),
                       {"mode": mode, "log_path": os.path.join(directory, mode.upper() + ".log")})
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        server.daemon_threads = True
        servers.append((mode, server))
    lines = ["%s=http://127.0.0.1:%d/" % (mode.upper(), server.server_address[1]) for mode, server in servers]
    lines += ["USER=" + USER, "PASSWORD=" + PASSWORD, "SITE_USER=" + SITE_USER, "SITE_PASSWORD=" + SITE_PASSWORD]
    for mode, server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    with open(os.path.join(directory, "pid"), "w") as f:
        f.write(str(os.getpid()))
    tmp = os.path.join(directory, "settings.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, os.path.join(directory, "settings"))
    servers[0][1].serve_forever()


def stop(directory):
    try:
        with open(os.path.join(directory, "pid")) as f:
            pid = int(f.read().strip())
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError):
        pass
    if os.path.isdir(directory):
        for name in os.listdir(directory):
            os.remove(os.path.join(directory, name))
        os.rmdir(directory)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop", "serve"):
        sys.exit("usage: weblog_peer.py start|stop DIR")
    command, directory = sys.argv[1], os.path.abspath(sys.argv[2])
    if command == "stop":
        stop(directory)
        return
    if command == "serve":
        serve(directory)
        return
    stop(directory)
    os.makedirs(directory)
    if os.fork() == 0:
        os.setsid()
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        os.execv(sys.executable, [sys.executable, os.path.abspath(__file__), "serve", directory])
    # Ready when the settings are written; bounded.
    for _ in range(100):
        if os.path.exists(os.path.join(directory, "settings")):
            print("weblog peer ready: " + os.path.join(directory, "settings"))
            return
        time.sleep(0.1)
    sys.exit("the weblog peer did not start within 10 s")


if __name__ == "__main__":
    main()
