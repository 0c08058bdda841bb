"""Certificates made at run time for the TLS tests: nothing secret is kept in the tree.

write(folder, host, kind) writes into folder:
  server.pem  the server's certificate and private key
  trusted.pem what the client is told to trust: the test authority's certificate, or the
              server's own for kind "self-signed"
kind: "issued" (by the test authority, valid now), "expired", "self-signed".
host: a DNS name or an IP address, named in the certificate's subjectAltName.
"""
import datetime
import ipaddress
import os

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def _name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def _alt_name(host):
    try:
        return x509.IPAddress(ipaddress.ip_address(host))
    except ValueError:
        return x509.DNSName(host)


def _certificate(subject, public_key, issuer, signing_key, start, end, authority, host=None):
    builder = (x509.CertificateBuilder()
               .subject_name(subject).issuer_name(issuer).public_key(public_key)
               .serial_number(x509.random_serial_number())
               .not_valid_before(start).not_valid_after(end)
               .add_extension(x509.BasicConstraints(ca=authority, path_length=None), critical=True))
    if host is not None:
        builder = builder.add_extension(x509.SubjectAlternativeName([_alt_name(host)]),
                                        critical=False)
    return builder.sign(signing_key, hashes.SHA256())


def _pem(item):
    return item.public_bytes(serialization.Encoding.PEM)


def write(folder, host, kind):
    now = datetime.datetime.now(datetime.timezone.utc)
    day = datetime.timedelta(days=1)
    start, end = (now - 10 * day, now - 5 * day) if kind == "expired" else (now - day, now + day)
    key = ec.generate_private_key(ec.SECP256R1())
    if kind == "self-signed":
        server = _certificate(_name(host), key.public_key(), _name(host), key, start, end,
                              False, host)
        trusted = server
    else:
        authority_key = ec.generate_private_key(ec.SECP256R1())
        trusted = _certificate(_name("Stillwave test authority"), authority_key.public_key(),
                               _name("Stillwave test authority"), authority_key, now - day,
                               now + day, True)
        server = _certificate(_name(host), key.public_key(), trusted.subject, authority_key,
                              start, end, False, host)
    private = key.private_bytes(serialization.Encoding.PEM,
                                serialization.PrivateFormat.TraditionalOpenSSL,
                                serialization.NoEncryption())
    with open(os.path.join(folder, "server.pem"), "wb") as out:
        out.write(_pem(server) + private)
    with open(os.path.join(folder, "trusted.pem"), "wb") as out:
        out.write(_pem(trusted))
    return os.path.join(folder, "server.pem")
