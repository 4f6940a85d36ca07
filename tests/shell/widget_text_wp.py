#!/usr/bin/env python3
"""Writes and reads posts of the real WordPress blog, independently of the
program, for the tests of text in the windows.

    widget_text_wp.py new ENDPOINT USER PASSWORD TITLE DESCRIPTION CATEGORY KEYWORDS
        makes sure the category exists (wp.newTerm when the blog lacks it),
        then publishes a post in it with those tags (metaWeblog.newPost);
        prints {"postid": ...}.
    widget_text_wp.py get ENDPOINT USER PASSWORD POSTID
        prints {"title": ..., "status": ...} as wp.getPost has them, or
        {"status": "gone"}.
    widget_text_wp.py purge ENDPOINT USER PASSWORD POSTID...
        deletes the posts for good; posts already gone are passed over.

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


def new(endpoint, user, password, title, description, category, keywords):
    server = xmlrpc.client.ServerProxy(endpoint)
    ensure_category(server, user, password, category)
    post = {"title": title, "description": description, "mt_keywords": keywords, "categories": [category]}
    return {"postid": str(server.metaWeblog.newPost("1", user, password, post, True))}


def get(endpoint, user, password, postid):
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
        result = {"new": new, "get": get, "purge": purge}[command](*args)
    except Exception:
        print(json.dumps({"error": traceback.format_exc()}))
        return 1
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
