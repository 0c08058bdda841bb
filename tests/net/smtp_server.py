"""SMTP server for the network tests, on 127.0.0.1 and a free port.

Prints the port as its first output line, then one line per event:
  AUTH <mechanism> <login> ok|refused
  MESSAGE <n> <sender> <recipient>[,<recipient>...]
and writes the bytes of message n, as received after the end-of-data line was taken off and
the dot-stuffing undone, to <dir>/<n>.eml.

Options:
  --dir DIR             where received messages go (required)
  --user NAME:PASSWORD  the one account that may log in (logging in is optional)
  --refuse ADDRESS      a recipient answered with 550 (may be repeated)
  --quiet-once          the first MAIL FROM gets no answer at all (the greeting, EHLO or HELO
                        and a login are answered); prints "QUIET <sender>" when it comes
  --tls-dir DIR         TLS with certificates made in DIR (test_certificates.py): STARTTLS
                        offered, or TLS from the first byte with --implicit; each message is
                        preceded by "SECURITY TLS" or "SECURITY CLEAR"
  --implicit            implicit TLS (with --tls-dir)
  --max-seconds SECONDS hard bound of the server's lifetime; it also ends with its test
                        (server_lifetime.py)
"""
import argparse
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult

import server_lifetime

options = None
counter = 0


def emit(text):
    print(text, flush=True)


def authenticator(server, session, envelope, mechanism, auth_data):
    login = auth_data.login.decode("latin-1")
    password = auth_data.password.decode("latin-1")
    user, _, secret = options.user.partition(":")
    ok = bool(options.user) and login == user and password == secret
    emit("AUTH %s %s %s" % (mechanism, login, "ok" if ok else "refused"))
    # handled=False: the server itself answers a refusal with 535.
    return AuthResult(success=ok, handled=False)


class RecordingHandler:
    def __init__(self):
        self.quiet_pending = options.quiet_once

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.quiet_pending:
            self.quiet_pending = False
            emit("QUIET %s" % address)
            await asyncio.sleep(3600)  # cancelled when the client hangs up
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in options.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 Ok"

    async def handle_DATA(self, server, session, envelope):
        global counter
        counter += 1
        if options.tls_dir:
            secure = session.ssl is not None or \
                server.transport.get_extra_info("sslcontext") is not None
            emit("SECURITY " + ("TLS" if secure else "CLEAR"))
        with open(os.path.join(options.dir, "%d.eml" % counter), "wb") as out:
            out.write(envelope.original_content)
        emit("MESSAGE %d %s %s" % (counter, envelope.mail_from, ",".join(envelope.rcpt_tos)))
        return "250 2.0.0 Ok: queued as %d" % counter


async def serve():
    loop = asyncio.get_running_loop()
    handler = RecordingHandler()
    context = None
    if options.tls_dir:
        import test_certificates
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(test_certificates.write(options.tls_dir, "127.0.0.1", "issued"))
    starttls = context if context is not None and not options.implicit else None

    def factory():
        return SMTP(handler, hostname="mail.test.example", authenticator=authenticator,
                    auth_require_tls=False, data_size_limit=0, tls_context=starttls)

    server = await loop.create_server(factory, "127.0.0.1", 0,
                                      ssl=context if options.implicit else None)
    emit(str(server.sockets[0].getsockname()[1]))
    async with server:
        await server.serve_forever()


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--quiet-once", action="store_true")
    parser.add_argument("--tls-dir")
    parser.add_argument("--implicit", action="store_true")
    server_lifetime.add_argument(parser)
    options = parser.parse_args()
    server_lifetime.bound_lifetime(options.max_seconds)
    try:
        asyncio.run(serve())
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
