"""An SMTP server that takes a message and then never answers its end:
it greets, accepts EHLO, MAIL, RCPT and DATA, reads the message up to the
final "." line and stays silent. Prints "PORT=<n>" once it listens and
ends when its standard input closes. Each message it read whole is
reported on standard error as "READ <bytes>".
"""
import os
import socket
import sys
import threading


def serve(conn):
    f = conn.makefile("rb")
    conn.sendall(b"220 stall.test ESMTP\r\n")
    try:
        while True:
            line = f.readline()
            if not line:
                return
            verb = line[:4].upper()
            if verb in (b"EHLO", b"HELO"):
                conn.sendall(b"250 stall.test\r\n")
            elif verb in (b"MAIL", b"RCPT", b"RSET", b"NOOP"):
                conn.sendall(b"250 OK\r\n")
            elif verb == b"DATA":
                conn.sendall(b"354 Go ahead\r\n")
                size = 0
                while True:
                    data = f.readline()
                    if not data or data == b".\r\n":
                        break
                    size += len(data)
                sys.stderr.write("READ %d\n" % size)
                sys.stderr.flush()
                # Silence: the reply to the message never comes.
                threading.Event().wait()
            elif verb == b"QUIT":
                conn.sendall(b"221 Bye\r\n")
                return
            else:
                conn.sendall(b"500 What\r\n")
    except OSError:
        pass


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)

    def accept():
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    print("PORT=%d" % listener.getsockname()[1], flush=True)
    sys.stdin.read()
    os._exit(0)


main()
