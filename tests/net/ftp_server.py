"""FTP server for the network tests, on 127.0.0.1 and a free port.

Prints the port as its first output line, then serves until terminated or until its test ends
(server_lifetime.py). Every command line a
client sends is appended to the --record file (one per line, as received), so a test can compare
the exact sequence.

Options:
  --home DIR               folder served to every user (required)
  --user NAME:PASSWORD     full-rights user (may be repeated)
  --readonly NAME:PASSWORD user whose uploads are refused
  --record FILE            where received command lines go
  --passive-ports LO-HI    passive data ports
  --masquerade ADDRESS     address named in PASV replies instead of the real one
  --drop-after BYTES       close the whole session once a STOR has received this many bytes
  --drop-once              only the first STOR that reaches --drop-after is cut off
  --no-replace             RNTO onto an existing file is refused (550), as on servers whose
                           rename cannot replace a file
  --refuse-rename REPLY    every RNTO is answered with REPLY (as "450 File busy.") and renames
                           nothing
  --hide-folder            PWD is answered without naming the folder
  --intruder               on PORT, first connect to the given port from 127.0.0.2 and record
                           "INTRUDER closed" or "INTRUDER open" (whether the client hung up on it),
                           then try the port at 127.0.0.2 and record "ELSEWHERE refused" or
                           "ELSEWHERE accepted" (whether the client listens on every address)
  --talk-back              on every transfer the server sends a few bytes back over the data
                           connection 0.1 s in (as late TLS 1.3 session tickets do) and reads
                           nothing for 0.3 s, through a small receive buffer, so the client's
                           last bytes are still on their way when it has sent them all
  --tls-dir DIR            explicit TLS (AUTH TLS, PBSZ, PROT): certificates are made in DIR
                           (test_certificates.py); "DATA TLS" is recorded for every data
                           connection that runs TLS and "STOR PROT P|C" for every STOR
  --cert-host HOST         the host the certificate names (127.0.0.1)
  --cert-kind KIND         issued, expired or self-signed (issued)
  --max-seconds SECONDS    hard bound of the server's lifetime
"""
import argparse
import logging
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

import server_lifetime

options = None
dropped = False


def record(text):
    if options.record:
        with open(options.record, "a", encoding="latin-1") as out:
            out.write(text + "\n")


class DroppingDTPHandler(DTPHandler):
    def handle_read(self):
        global dropped
        super().handle_read()
        if options.drop_once and dropped:
            return
        if self.receive and self.tot_bytes_received >= options.drop_after:
            dropped = True
            self.cmd_channel.close()

    handle_read_event = handle_read  # the base class binds its own handle_read to this name


class RecordingTlsDTPHandler(TLS_DTPHandler):
    # pyftpdlib takes a data connection that turns readable before the transfer command for a
    # hang-up and closes it; under TLS that is the client hello, which clients send as soon as
    # the connection is up. While the handshake is pending it is read as the handshake.
    def readable(self):
        return self._ssl_accepting or super().readable()

    def handle_ssl_established(self):
        record("DATA TLS")
        super().handle_ssl_established()


class TalkBack:
    def __init__(self, sock, cmd_channel):
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
        super().__init__(sock, cmd_channel)

    def enable_receiving(self, type, cmd):
        super().enable_receiving(type, cmd)
        self.modify_ioloop_events(0)
        self.call_later(0.1, self.talk)
        self.call_later(0.3, self.modify_ioloop_events, self.ioloop.READ)

    def talk(self):
        try:
            self.socket.send(b"unasked bytes")
        except Exception:  # the client may have gone already: what it left is looked at
            pass


class TalkBackDTPHandler(TalkBack, DTPHandler):
    pass


class TalkBackTlsDTPHandler(TalkBack, RecordingTlsDTPHandler):
    pass


class Recording:
    def pre_process_command(self, line, cmd, arg):
        record(line)
        super().pre_process_command(line, cmd, arg)

    def ftp_PORT(self, line):
        if options.intruder:
            record("INTRUDER " + probe_from_foreign_address(line))
            record("ELSEWHERE " + probe_other_local_address(line))
        return super().ftp_PORT(line)

    def ftp_PWD(self, line):
        if options.hide_folder:
            return self.respond("257 Somewhere.")
        return super().ftp_PWD(line)

    def ftp_RNTO(self, path):
        if options.refuse_rename:
            self._rnfr = None
            self.respond(options.refuse_rename)
            return None
        if options.no_replace and self._rnfr and self.fs.lexists(path):
            self._rnfr = None
            self.respond("550 File exists.")
            return None
        return super().ftp_RNTO(path)

    def ftp_STOR(self, file, mode="w"):
        if options.tls_dir:
            record("STOR PROT " + ("P" if self._prot else "C"))
        return super().ftp_STOR(file, mode)


class RecordingHandler(Recording, FTPHandler):
    pass


class RecordingTlsHandler(Recording, TLS_FTPHandler):
    pass


def port_of(line):
    parts = line.split(",")
    return int(parts[4]) * 256 + int(parts[5])


def probe_from_foreign_address(line):
    port = port_of(line)
    intruder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    intruder.settimeout(3)
    try:
        intruder.bind(("127.0.0.2", 0))
        intruder.connect(("127.0.0.1", port))
        return "closed" if intruder.recv(1) == b"" else "open"
    except (ConnectionResetError, BrokenPipeError):
        return "closed"
    except socket.timeout:
        return "open"
    finally:
        intruder.close()


def probe_other_local_address(line):
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.settimeout(3)
    try:
        probe.connect(("127.0.0.2", port_of(line)))
        return "accepted"
    except (ConnectionRefusedError, socket.timeout):
        return "refused"
    finally:
        probe.close()


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", action="append", default=[])
    parser.add_argument("--readonly", action="append", default=[])
    parser.add_argument("--record")
    parser.add_argument("--passive-ports")
    parser.add_argument("--masquerade")
    parser.add_argument("--drop-after", type=int, default=0)
    parser.add_argument("--drop-once", action="store_true")
    parser.add_argument("--no-replace", action="store_true")
    parser.add_argument("--refuse-rename")
    parser.add_argument("--hide-folder", action="store_true")
    parser.add_argument("--intruder", action="store_true")
    parser.add_argument("--talk-back", action="store_true")
    parser.add_argument("--tls-dir")
    parser.add_argument("--cert-host", default="127.0.0.1")
    parser.add_argument("--cert-kind", default="issued")
    server_lifetime.add_argument(parser)
    options = parser.parse_args()
    server_lifetime.bound_lifetime(options.max_seconds)

    authorizer = DummyAuthorizer()
    for entry in options.user:
        name, password = entry.split(":", 1)
        authorizer.add_user(name, password, options.home, perm="elradfmwMT")
    for entry in options.readonly:
        name, password = entry.split(":", 1)
        authorizer.add_user(name, password, options.home, perm="elr")

    handler = RecordingHandler
    if options.tls_dir:
        import test_certificates
        handler = RecordingTlsHandler
        handler.certfile = test_certificates.write(options.tls_dir, options.cert_host,
                                                   options.cert_kind)
        handler.dtp_handler = TalkBackTlsDTPHandler if options.talk_back else RecordingTlsDTPHandler
    elif options.talk_back:
        handler.dtp_handler = TalkBackDTPHandler
    handler.authorizer = authorizer
    handler.banner = "Test server ready."
    handler.auth_failed_timeout = 0
    if options.passive_ports:
        low, high = options.passive_ports.split("-")
        handler.passive_ports = range(int(low), int(high) + 1)
    if options.masquerade:
        handler.masquerade_address = options.masquerade
    if options.drop_after > 0:
        handler.dtp_handler = DroppingDTPHandler

    logging.basicConfig(stream=sys.stderr, level=logging.INFO)
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
