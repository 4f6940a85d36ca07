#!/usr/bin/python3
"""Reads one e-mail message from standard input with Python's email package,
an independent MIME reader, and prints what a mail client would show as JSON:
decoded headers, each text part's type, charset and decoded bytes (base64),
and every defect the parser found."""
import base64
import json
import sys
from email import message_from_bytes, policy

raw = sys.stdin.buffer.read()
msg = message_from_bytes(raw, policy=policy.default)
defects = [type(d).__name__ for d in msg.defects]
parts = []
for part in (msg.iter_parts() if msg.is_multipart() else [msg]):
    defects += [type(d).__name__ for d in part.defects]
    parts.append({
        "type": part.get_content_type(),
        "charset": part.get_content_charset(),
        "bytes": base64.b64encode(part.get_payload(decode=True)).decode(),
        "text": part.get_content(),
    })
for name in ("subject", "from", "to"):
    for d in msg[name].defects if msg[name] is not None else []:
        defects.append(type(d).__name__)
print(json.dumps({
    "subject": str(msg["subject"]),
    "from_name": msg["from"].addresses[0].display_name,
    "from_addr": msg["from"].addresses[0].addr_spec,
    "to": [[a.display_name, a.addr_spec] for a in msg["to"].addresses],
    "date": str(msg["date"]),
    "message_id": str(msg["message-id"]),
    "mime_version": str(msg["mime-version"]),
    "content_type": msg.get_content_type(),
    "is_multipart": msg.is_multipart(),
    "preamble": msg.preamble,
    "parts": parts,
    "defects": defects,
}))
