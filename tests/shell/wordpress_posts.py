#!/usr/bin/env python3
"""Writes and inspects posts of the real WordPress blog, independently of the
program, for the end-to-end tests of the editor window.

    wordpress_posts.py new ENDPOINT USER PASSWORD TITLE DESCRIPTION [CATEGORY [KEYWORDS]]
        publishes a post (metaWeblog.newPost), in CATEGORY (made with
        wp.newTerm when the blog lacks it) with the tags KEYWORDS;
        prints {"postid": ...}.
    wordpress_posts.py status ENDPOINT USER PASSWORD POSTID
        prints {"status": ..., "title": ...} as wp.getPost has them, or
        {"status": "gone"} when the blog has no such post.
    wordpress_posts.py purge ENDPOINT USER PASSWORD POSTID...
        deletes the posts for good (a second deletion empties the trash);
        posts already gone are passed over. Prints {"purged": true}.

Arguments are UTF-8. Every answer is one JSON object on standard output; a
failure prints {"error": ...} and exits with status 1.
"""
import json
import sys
import traceback
import xmlrpc.client


def ensure_category(server, user, password, name):
    def known():
        return any(c["categoryName"] == name for c in server.wp.getCategories(1, user, password))
    if known():
        return
    try:
        server.wp.newTerm(1, user, password, {"name": name, "taxonomy": "category"})
    except xmlrpc.client.Fault:
        # Another test run made it meanwhile.
        if not known():
            raise


def new(endpoint, user, password, title, description, category="", keywords=""):
    server = xmlrpc.client.ServerProxy(endpoint)
    post = {"title": title, "description": description, "mt_keywords": keywords}
    if category:
        ensure_category(server, user, password, category)
        post["categories"] = [category]
    postid = server.metaWeblog.newPost("1", user, password, post, True)
    return {"postid": str(postid)}


def status(endpoint, user, password, postid):
    server = xmlrpc.client.ServerProxy(endpoint)
    try:
        post = server.wp.getPost(1, user, password, int(postid), ["post_status", "post_title"])
    except xmlrpc.client.Fault as fault:
        if fault.faultCode == 404:
            return {"status": "gone"}
        raise
    return {"status": post["post_status"], "title": post["post_title"]}


def purge(endpoint, user, password, *postids):
    server = xmlrpc.client.ServerProxy(endpoint)
    for postid in postids:
        for _ in range(2):
            try:
                server.wp.deletePost(1, user, password, int(postid))
            except xmlrpc.client.Fault:
                break
    return {"purged": True}


def main():
    command, args = sys.argv[1], sys.argv[2:]
    try:
        result = {"new": new, "status": status, "purge": purge}[command](*args)
    except Exception:
        print(json.dumps({"error": traceback.format_exc()}))
        return 1
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
