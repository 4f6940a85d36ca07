#!/usr/bin/env python3
"""A second opinion on what the WordPress peer holds, independent of the
program: Python's own XML-RPC client and the blog's own search page.

    wp_check.py category ENDPOINT USER PASSWORD NAME
        makes sure a category of that name exists; prints {"id": ...}.
    wp_check.py post ENDPOINT USER PASSWORD POSTID
        prints the post as WordPress keeps it: {"title", "content",
        "categories": [names], "tags": [names]}.
    wp_check.py search HOMEPAGE TEXT
        the ids of the posts the blog's search page (?s=TEXT) shows:
        {"ids": [...]}.

Every answer is one JSON object on standard output; a failure prints
{"error": ...} and exits with status 1.
"""
import json
import re
import sys
import traceback
import urllib.parse
import urllib.request
import xmlrpc.client


def category(endpoint, user, password, name):
    server = xmlrpc.client.ServerProxy(endpoint)
    for term in server.wp.getTerms(1, user, password, "category"):
        if term["name"] == name:
            return {"id": str(term["term_id"])}
    return {"id": str(server.wp.newTerm(1, user, password, {"taxonomy": "category", "name": name}))}


def post(endpoint, user, password, postid):
    server = xmlrpc.client.ServerProxy(endpoint)
    p = server.wp.getPost(1, user, password, int(postid))
    terms = p.get("terms", [])
    return {
        "title": p.get("post_title", ""),
        "content": p.get("post_content", ""),
        "categories": sorted(t["name"] for t in terms if t["taxonomy"] == "category"),
        "tags": sorted(t["name"] for t in terms if t["taxonomy"] == "post_tag"),
    }


def search(homepage, text):
    url = homepage + "?" + urllib.parse.urlencode({"s": text})
    with urllib.request.urlopen(url, timeout=60) as r:
        page = r.read().decode("utf-8", "replace")
    return {"ids": sorted(set(re.findall(r'id="post-(\d+)"', page)))}


def main():
    command, args = sys.argv[1], sys.argv[2:]
    try:
        result = {"category": category, "post": post, "search": search}[command](*args)
    except Exception:
        print(json.dumps({"error": traceback.format_exc()}))
        return 1
    print(json.dumps(result, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
