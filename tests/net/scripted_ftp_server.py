"""A scripted FTP control-connection server for the network tests, on 127.0.0.1.

Prints its port as the first output line. For each connection it sends the greeting pieces
(--greeting, repeatable; each piece is sent as given, with \\r\\n escapes turned into CR LF,
100 ms apart so that the client reads them separately), then answers every command line with
the reply configured for its verb (--reply VERB=TEXT, repeatable) or "200 OK". The reply text
<silence> makes the server stop answering from that command on: it still reads and records
what the client sends. Received lines go to the --record file. The server ends with its test
(server_lifetime.py).
"""
import argparse
import socket
import threading
import time

import server_lifetime


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n").encode("latin-1")


def serve(connection, options, replies):
    with connection:
        for piece in options.greeting:
            connection.sendall(unescape(piece))
            time.sleep(0.1)
        pending = b""
        silent = False
        while True:
            data = connection.recv(4096)
            if not data:
                return
            pending += data
            while b"\r\n" in pending:
                line, pending = pending.split(b"\r\n", 1)
                text = line.decode("latin-1")
                if options.record:
                    with open(options.record, "a", encoding="latin-1") as out:
                        out.write(text + "\n")
                verb = text.split(" ")[0].upper()
                reply = replies.get(verb, "200 OK")
                silent = silent or reply == "<silence>"
                if not silent:
                    connection.sendall(unescape(reply) + b"\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--greeting", action="append", default=[])
    parser.add_argument("--reply", action="append", default=[])
    parser.add_argument("--record")
    server_lifetime.add_argument(parser)
    options = parser.parse_args()
    server_lifetime.bound_lifetime(options.max_seconds)
    if not options.greeting:
        options.greeting = ["220 Ready\\r\\n"]
    replies = {"USER": "331 Password required", "PASS": "230 Logged in"}
    for entry in options.reply:
        verb, text = entry.split("=", 1)
        replies[verb.upper()] = text

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, options, replies), daemon=True).start()


if __name__ == "__main__":
    main()
