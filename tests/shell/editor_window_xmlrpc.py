#!/usr/bin/env python3
"""An XML-RPC client independent of the program, for the editor window tests.

    editor_window_xmlrpc.py decode
        reads a recorded request (XML bytes) on standard input and prints
        {"method": ..., "params": [...]}.
    editor_window_xmlrpc.py get ENDPOINT USER PASSWORD POSTID
        prints the post as the blog keeps it: title, description, the names
        of its categories, and title and description with character
        references resolved ("titleText", "descriptionText").
    editor_window_xmlrpc.py delete ENDPOINT USER PASSWORD POSTID
        deletes the post; prints {"deleted": true}.
    editor_window_xmlrpc.py posts ENDPOINT USER PASSWORD NEEDLE
        the blog's posts (any status but trash, newest 500) whose title,
        references resolved, holds NEEDLE: {"posts": [{"id", "title"}...]}.

Every answer is one JSON object on standard output; a failure prints
{"error": ...} and exits with status 1.
"""
import html
import json
import sys
import traceback
import xmlrpc.client


def decode():
    params, method = xmlrpc.client.loads(sys.stdin.buffer.read())
    return {"method": method, "params": list(params)}


def get(endpoint, user, password, postid):
    server = xmlrpc.client.ServerProxy(endpoint)
    post = server.metaWeblog.getPost(postid, user, password)
    return {
        "title": post.get("title", ""),
        "description": post.get("description", ""),
        "categories": list(post.get("categories", [])),
        "titleText": html.unescape(post.get("title", "")),
        "descriptionText": html.unescape(post.get("description", "")),
    }


def delete(endpoint, user, password, postid):
    server = xmlrpc.client.ServerProxy(endpoint)
    server.blogger.deletePost("", postid, user, password, True)
    return {"deleted": True}


def posts(endpoint, user, password, needle):
    server = xmlrpc.client.ServerProxy(endpoint)
    found = []
    for post in server.wp.getPosts(1, user, password, {"number": 500, "post_type": "post"}, ["post_title", "post_status"]):
        title = html.unescape(post.get("post_title", ""))
        if needle in title and post.get("post_status") != "trash":
            found.append({"id": str(post["post_id"]), "title": title})
    return {"posts": found}


def main():
    command, args = sys.argv[1], sys.argv[2:]
    try:
        result = {"decode": decode, "get": get, "delete": delete, "posts": posts}[command](*args)
    except Exception:
        print(json.dumps({"error": traceback.format_exc()}))
        return 1
    print(json.dumps(result, default=str))
    return 0


if __name__ == "__main__":
    sys.exit(main())
