"""Test certificate authority and server certificate for the stand-in, made with the openssl command.

The CA certificate is what the program's test build trusts (PLUMOKI_TEST_CA_FILE); the server
certificate covers "localhost" and 127.0.0.1 and is what WebKit is told to accept
(PLUMOKI_TEST_SERVER_CERT). Run as a script to create them in a directory without a server.
"""
import dataclasses
import os
import ssl
import subprocess
import sys
import tempfile


@dataclasses.dataclass(frozen=True)
class CertPaths:
    ca_file: str       # CA certificate (PEM)
    server_cert: str   # server certificate (PEM), signed by the CA
    server_key: str    # server private key (PEM)


def cert_paths(directory: str) -> CertPaths:
    return CertPaths(ca_file=os.path.join(directory, "ca.pem"),
                     server_cert=os.path.join(directory, "server.pem"),
                     server_key=os.path.join(directory, "server.key"))


def _openssl(*args: str) -> None:
    result = subprocess.run(["openssl", *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("openssl %s failed: %s" % (args[0], result.stderr.strip()))


def _still_valid(paths: CertPaths) -> bool:
    if not all(os.path.isfile(p) for p in (paths.ca_file, paths.server_cert, paths.server_key)):
        return False
    # -checkend: still valid one day from now.
    check = subprocess.run(["openssl", "x509", "-checkend", "86400", "-noout", "-in", paths.server_cert],
                           capture_output=True)
    return check.returncode == 0


def ensure_certificates(directory: str) -> CertPaths:
    """Creates the CA and the server certificate in `directory` unless usable ones are there."""
    os.makedirs(directory, exist_ok=True)
    paths = cert_paths(directory)
    if _still_valid(paths):
        return paths
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    with tempfile.TemporaryDirectory(dir=directory) as work:
        ca_key = os.path.join(work, "ca.key")
        csr = os.path.join(work, "server.csr")
        ext = os.path.join(work, "server.ext")
        key_tmp = os.path.join(work, "server.key")
        with open(ext, "w") as f:
            f.write("basicConstraints=critical,CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n"
                    "subjectAltName=DNS:localhost,IP:127.0.0.1\n")
        ca_tmp = os.path.join(work, "ca.pem")
        cert_tmp = os.path.join(work, "server.pem")
        _openssl("req", "-x509", *ec, "-keyout", ca_key, "-out", ca_tmp, "-days", "30",
                 "-subj", "/CN=Plumoki Stand-in Test CA",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        _openssl("req", *ec, "-keyout", key_tmp, "-out", csr, "-subj", "/CN=localhost")
        _openssl("x509", "-req", "-in", csr, "-CA", ca_tmp, "-CAkey", ca_key, "-set_serial",
                 str(int.from_bytes(os.urandom(8), "big")), "-days", "30", "-extfile", ext, "-out", cert_tmp)
        os.chmod(key_tmp, 0o600)
        # The CA key is not kept: nothing else should be signable with a CA the test build trusts.
        os.replace(key_tmp, paths.server_key)
        os.replace(cert_tmp, paths.server_cert)
        os.replace(ca_tmp, paths.ca_file)
    return paths


def server_context(paths: CertPaths) -> ssl.SSLContext:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(paths.server_cert, paths.server_key)
    context.set_alpn_protocols(["http/1.1"])
    return context


def client_context(paths: CertPaths) -> ssl.SSLContext:
    """A client context that trusts only the test CA (for tests that talk to the stand-in)."""
    return ssl.create_default_context(cafile=paths.ca_file)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: tls.py DIRECTORY")
    made = ensure_certificates(sys.argv[1])
    print("CA:          %s\nserver cert: %s\nserver key:  %s" % (made.ca_file, made.server_cert, made.server_key))
