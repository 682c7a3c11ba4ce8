#!/usr/bin/env python3
"""Local HTTP and HTTPS servers for the HTTP client tests.

Listens on 127.0.0.1 only, on ports the system picks: plain HTTP, HTTPS with
a certificate of the test authority, HTTPS with a self-signed certificate
(which the client must refuse) and HTTPS that demands a client certificate.
Prints "PORTS <http> <https> <badhttps> <clienthttps>" and serves until its
standard input closes (the test ended). Usage: local_servers.py CERTDIR
"""
import base64
import os
import ssl
import sys
import threading
import zlib
import struct
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CERTS = sys.argv[1]
PORTS = {}


def png_bytes():
    # A 2x2 opaque red picture.
    raw = b"".join(b"\x00" + b"\xff\x00\x00" * 2 for _ in range(2))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, ctype="text/plain; charset=utf-8", headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location, status=302):
        self.reply(status, "moved", headers=[("Location", location)])

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        if self.path == "/post":
            self.reply(200, b"POST " + data)
        elif self.path == "/post303":
            self.redirect("/method", 303)
        else:
            self.reply(404, "not found")

    def do_GET(self):
        p = self.path
        if p == "/text":
            self.reply(200, "Gr\u00fc\u00dfe", "text/html; charset=UTF-8")
        elif p == "/method":
            self.reply(200, self.command)
        elif p == "/latin1long":
            ctype = "text/html; x-padding=" + "a" * 120 + "; charset=ISO-8859-1"
            self.reply(200, b"caf\xe9", ctype)
        elif p == "/koi8":
            self.reply(200, "\u043f\u0440\u0438\u0432\u0435\u0442".encode("koi8-r"), 'text/plain; charset="KOI8-R"')
        elif p == "/peer":
            self.reply(200, str(self.client_address[1]))
        elif p.startswith("/redirect/"):
            n = int(p[len("/redirect/"):])
            if n > 0:
                self.redirect("/redirect/%d" % (n - 1))
            else:
                self.reply(200, "end of chain")
        elif p == "/loop":
            self.redirect("/loop")
        elif p == "/auth":
            expected = "Basic " + base64.b64encode(b"user:secret").decode()
            if self.headers.get("Authorization") == expected:
                self.reply(200, "welcome")
            else:
                self.reply(401, "need credentials")
        elif p == "/echoauth":
            self.reply(200, self.headers.get("Authorization", "none"))
        elif p == "/echoheaders":
            self.reply(200, "UA=%s;Referer=%s" % (self.headers.get("User-Agent"), self.headers.get("Referer")))
        elif p == "/otherhost":
            self.redirect("http://localhost:%d/echoauth" % PORTS["http"])
        elif p == "/samehost":
            self.redirect("/echoauth")
        elif p == "/tohttp":
            self.redirect("http://127.0.0.1:%d/text" % PORTS["http"])
        elif p == "/tohttps":
            self.redirect("https://127.0.0.1:%d/text" % PORTS["https"])
        elif p == "/toftp":
            self.redirect("ftp://127.0.0.1/x")
        elif p == "/missing.png":
            self.reply(404, "<h1>not found</h1>", "text/html")
        elif p == "/pic.png":
            self.reply(200, png_bytes(), "image/png")
        elif p == "/big":
            self.reply(200, b"x" * 2000000)
        elif p == "/bigchunked":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            block = b"y" * 65536
            try:
                for _ in range(32):
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block))
                self.wfile.write(b"0\r\n\r\n")
            except OSError:
                pass
        elif p == "/page.html":
            self.reply(200, "<html><body><p id=\"served\">Served page \u00e9</p>"
                            "<img src=\"pic.png\" width=20 height=20></body></html>",
                       "text/html; charset=utf-8")
        else:
            self.reply(404, "not found")


class QuietServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that stop reading (the size-limit tests) are expected


class TlsServer(QuietServer):

    def __init__(self, context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = context

    def finish_request(self, request, client_address):
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


def tls_context(cert, key, require_client=False):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(CERTS, cert), os.path.join(CERTS, key))
    if require_client:
        ctx.verify_mode = ssl.CERT_REQUIRED
        ctx.load_verify_locations(os.path.join(CERTS, "ca.pem"))
    return ctx


def main():
    plain = QuietServer(("127.0.0.1", 0), Handler)
    good = TlsServer(tls_context("server.pem", "server.key"))
    bad = TlsServer(tls_context("bad.pem", "bad.key"))
    client = TlsServer(tls_context("server.pem", "server.key", True))
    servers = {"http": plain, "https": good, "bad": bad, "client": client}
    for name, server in servers.items():
        PORTS[name] = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORTS %d %d %d %d" % (PORTS["http"], PORTS["https"], PORTS["bad"], PORTS["client"]), flush=True)
    sys.stdin.read()


main()
