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


def main():
    command, args = sys.argv[1], sys.argv[2:]
    try:
        result = {"decode": decode, "get": get, "delete": delete}[command](*args)
    except Exception:
        print(json.dumps({"error": traceback.format_exc()}))
        return 1
    print(json.dumps(result, default=str))
    return 0


if __name__ == "__main__":
    sys.exit(main())
