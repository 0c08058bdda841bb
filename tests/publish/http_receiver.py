"""HTTPS receiver of uploads for the destination tests, on 127.0.0.1 and a free port, with a
certificate made by test_certificates.py.

Prints the port as its first output line; then, for every POST or PUT, one line of JSON with
what came: {"method", "path", "headers": {lower-case name: value}, "size", "sha256", "parts":
[{"name", "filename", "type", "size", "sha256"}]} (parts of a multipart form only).
Answers --status (201) with --body as its text.

Options:
  --tls-dir DIR          where the certificates are made (required)
  --status CODE          the answer to every POST
  --body TEXT            the text of that answer
  --max-seconds SECONDS  hard bound of the server's lifetime
"""
import argparse
import email.parser
import email.policy
import hashlib
import http.server
import json
import os
import ssl
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "net"))
import server_lifetime  # noqa: E402
import test_certificates  # noqa: E402

options = None


class Receiver(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_PUT(self):
        self.do_POST()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        head = ("Content-Type: " + self.headers.get("Content-Type", "") + "\r\n\r\n").encode()
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
        parts = []
        if message.is_multipart():
            for part in message.iter_parts():
                data = part.get_payload(decode=True) or b""
                parts.append({"name": part.get_param("name", header="content-disposition"),
                              "filename": part.get_filename(),
                              "type": part.get_content_type(),
                              "size": len(data),
                              "sha256": hashlib.sha256(data).hexdigest()})
        print(json.dumps({"method": self.command, "path": self.path,
                          "headers": {name.lower(): value for name, value in self.headers.items()},
                          "size": len(body), "sha256": hashlib.sha256(body).hexdigest(),
                          "parts": parts}), flush=True)
        answer = options.body.encode()
        self.send_response(options.status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls-dir", required=True)
    parser.add_argument("--status", type=int, default=201)
    parser.add_argument("--body", default="stored")
    server_lifetime.add_argument(parser)
    options = parser.parse_args()
    server_lifetime.bound_lifetime(options.max_seconds)
    certificate = test_certificates.write(options.tls_dir, "127.0.0.1", "self-signed")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Receiver)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
