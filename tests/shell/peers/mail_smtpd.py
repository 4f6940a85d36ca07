#!/usr/bin/python3
"""SMTP peer of the mail tests.

  mail_smtpd.py smtp DIR   a real SMTP server (aiosmtpd) on a free loopback
                           port; each message it accepts is written to
                           DIR/N.eml (the bytes as received, dot-stuffing
                           undone) with DIR/N.json (envelope sender,
                           recipients, the client's EHLO name). Recipients
                           whose address begins with "refused" are refused
                           with 550.
  mail_smtpd.py silent     a port that accepts connections and never says
                           anything.

Prints "PORT <n>" once it listens; ends when its standard input closes, so a
test that dies takes its peer with it.
"""
import asyncio
import json
import os
import socket
import sys
import threading

from aiosmtpd.smtp import SMTP


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refused"):
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        if address.lower().startswith("stall"):
            await asyncio.Event().wait()
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from,
                       "rcpt_tos": envelope.rcpt_tos,
                       "ehlo": session.host_name}, f)
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 OK queued"


def exit_when_stdin_closes():
    def watch():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()


def announce(port):
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()


def main():
    mode = sys.argv[1]
    exit_when_stdin_closes()
    if mode == "silent":
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        s.listen(16)  # never accepted: the kernel completes the handshakes
        announce(s.getsockname()[1])
        threading.Event().wait()
        return
    folder = sys.argv[2]
    handler = Recorder(folder)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(handler, hostname="peer.test", decode_data=False),
        host="127.0.0.1", port=0))
    announce(server.sockets[0].getsockname()[1])
    loop.run_forever()


if __name__ == "__main__":
    main()
