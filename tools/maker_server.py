#!/usr/bin/python3
"""Sample maker server: the file server's scripts, the download-check script,
the version site and direct files, in one HTTP server on 127.0.0.1.

    maker_server.py --port 0 --data tools/sample [--ftp-port N]
                    [--log FILE] [--faults FILE] [--tls-cert FILE --tls-key FILE]

Prints the port it listens on as the first line of its output. The data
folder holds server.json (accounts, customers, signature word), cnf/ (files
of the configuration script), prg/ (program files, also asked for digest and
size) and www/ (the version site and direct files). Texts served from cnf/
and www/ may name ${FILESERVER} (this server's base URL), ${FTPPORT} and
${FTPHOST}, replaced when served.

--log appends one line per request: tab-separated name=value fields, the
values percent-encoded, the query's values as param.NAME. --faults names a JSON file read at
every request: {"rules": [{"match": "<text in path?query>", "action": ...}]}
with the actions reply (body), status (code, body), stall (ms), stall_body
(bytes, ms), truncate (bytes), no_length (no Content-Length: the body ends
with the connection), drop, redirect (location, code, ms: a wait before it), huge (a body of
"bytes" bytes streamed as it is sent, its length announced unless "announce"
is false), drop_reused (a request that is not the first on its connection:
the connection is closed without a reply), each optionally limited to
"times" matches.

With --tls-cert and --tls-key (PEM files) the server speaks https only.
"""

import argparse
import base64
import hashlib
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CONFIG_SCRIPT = "/php/tarvel/getfilecnf.php"
PROGRAM_SCRIPT = "/php/tarvel/getfileprgh.php"
CHECK_SCRIPT = "/php/tarvel/checkDownload.php"

STATE_LOCK = threading.Lock()
RULE_USES = {}
NEXT_CODE = [1000]


def parse_query(raw):
    """The query's pairs in order, names as text, values as raw bytes."""
    pairs = []
    if not raw:
        return pairs
    for part in raw.split("&"):
        name, _, value = part.partition("=")
        pairs.append((urllib.parse.unquote(name), urllib.parse.unquote_to_bytes(value)))
    return pairs


def first(pairs, name):
    for key, value in pairs:
        if key == name:
            return value
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True  # else every kept-alive request waits ~40 ms
    server_version = "MakerSample/1.0"

    def log_message(self, *args):
        pass

    def setup(self):
        self.served = 0  # requests on this connection
        if self.server.tls:
            # The handshake runs on the connection's own thread; a client that
            # refuses the certificate only ends this connection.
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    # -- helpers ---------------------------------------------------------
    @property
    def cfg(self):
        return self.server.config

    def signature(self, text):
        return hashlib.md5(self.cfg["signWord"].encode() + text, usedforsecurity=False).hexdigest()

    def auth_user(self):
        header = self.headers.get("Authorization")
        if not header or not header.startswith("Basic "):
            return None, None
        try:
            user, _, password = base64.b64decode(header[6:]).decode("utf-8").partition(":")
        except Exception:
            return None, None
        return user, password

    def check_account(self, role):
        account = self.cfg["accounts"][role]
        user, password = self.auth_user()
        return user == account["user"] and password == account["password"]

    def substitute(self, data):
        for name, value in self.server.placeholders.items():
            data = data.replace(("${" + name + "}").encode(), value.encode())
        return data

    def safe_path(self, folder, name):
        """A file inside the data folder, or None for anything that leaves it."""
        name = name.decode("utf-8", "surrogateescape").lstrip("/")
        if not name or "\0" in name:
            return None
        root = os.path.realpath(os.path.join(self.server.data, folder))
        path = os.path.realpath(os.path.join(root, name))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            return None
        return path

    # -- answers ---------------------------------------------------------
    def send_body(self, body, code=200, content_type="text/html", extra=()):
        self.write_log()  # before the answer, so a client that has it finds the line
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        if self.fault and self.fault["action"] == "no_length":
            # The body's end is the end of the connection.
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.write_body(body)

    def write_body(self, body):
        fault = self.fault
        if fault and fault["action"] == "truncate":
            self.wfile.write(body[: int(fault.get("bytes", 0))])
            self.wfile.flush()
            self.close_connection = True
            return
        if fault and fault["action"] == "stall_body":
            cut = int(fault.get("bytes", 0))
            self.wfile.write(body[:cut])
            self.wfile.flush()
            time.sleep(int(fault.get("ms", 1000)) / 1000.0)
            body = body[cut:]
        self.wfile.write(body)

    def send_file(self, path):
        size = os.path.getsize(path)
        if self.fault or size < 65536:
            with open(path, "rb") as f:
                return self.send_body(f.read(), content_type="application/octet-stream")
        self.write_log()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(path, "rb") as f:
            self.connection.sendfile(f)

    def send_huge(self, size, announce):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if announce:
            self.send_header("Content-Length", str(size))
        else:
            self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        block = b"x" * 65536
        while size > 0:
            self.wfile.write(block[: min(size, len(block))])
            size -= len(block)

    def unauthorized(self):
        self.send_body(b"Acceso denegado", 401, extra=[("WWW-Authenticate", 'Basic realm="tarvel"')])

    def status(self, text):
        self.send_body(text.encode())

    # -- faults ----------------------------------------------------------
    def find_fault(self):
        path = self.server.faults
        if not path or not os.path.exists(path):
            return None
        try:
            with open(path, encoding="utf-8") as f:
                rules = json.load(f).get("rules", [])
        except (OSError, ValueError):
            return None
        for rule in rules:
            if rule.get("match", "") not in self.path:
                continue
            times = rule.get("times")
            if times is not None:
                key = json.dumps(rule, sort_keys=True)
                with STATE_LOCK:
                    used = RULE_USES.get(key, 0)
                    if used >= times:
                        continue
                    RULE_USES[key] = used + 1
            return rule
        return None

    def apply_fault(self):
        """Answers the request itself when the fault decides the answer."""
        fault = self.fault
        action = fault["action"]
        if action == "drop_reused":
            if self.served == 1:
                return False
            self.write_log()
            self.close_connection = True
            return True
        self.write_log()  # seen now, even if the client gives up waiting
        if action == "huge":
            self.send_huge(int(fault.get("bytes", 0)), fault.get("announce", True))
            return True
        if action == "stall":
            time.sleep(int(fault.get("ms", 1000)) / 1000.0)
            return False
        if action == "drop":
            self.close_connection = True
            return True
        if action == "reply":
            self.send_body(fault.get("body", "").encode("utf-8", "surrogateescape"))
            return True
        if action == "status":
            self.send_body(fault.get("body", "Error").encode(), int(fault.get("code", 500)))
            return True
        if action == "redirect":
            time.sleep(int(fault.get("ms", 0)) / 1000.0)
            self.send_body(b"", int(fault.get("code", 302)), extra=[("Location", fault["location"])])
            return True
        return False

    # -- request ---------------------------------------------------------
    def do_GET(self):
        self.served += 1
        self.entry = {"time": time.time(), "method": "GET"}
        path, _, raw = self.path.partition("?")
        pairs = parse_query(raw)
        user, _ = self.auth_user()
        self.entry.update(
            path=path,
            query=raw,
            params={k: v.decode("utf-8", "surrogateescape") for k, v in pairs},
            auth_user=user,
            authorization="Authorization" in self.headers,
            user_agent=self.headers.get("User-Agent"),
            accept=self.headers.get("Accept"),
            content_type=self.headers.get("Content-Type"),
            cookie=self.headers.get("Cookie"),
            sid_ok=None,
        )
        self.fault = self.find_fault()
        self.entry["fault"] = self.fault["action"] if self.fault else None
        try:
            if not (self.fault and self.apply_fault()):
                self.route(path, pairs)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True
        finally:
            self.write_log()

    def write_log(self):
        if not self.server.log or self.entry.get("logged"):
            return
        self.entry["logged"] = True
        fields = []
        for key, value in self.entry.items():
            if key == "params":
                fields += [("param." + k, v) for k, v in value.items()]
            elif value is not None and key != "logged":
                fields.append((key, str(value).lower() if isinstance(value, bool) else str(value)))
        line = "\t".join(k + "=" + urllib.parse.quote(v, safe="", errors="surrogateescape")
                         for k, v in fields)
        with STATE_LOCK:
            with open(self.server.log, "a", encoding="utf-8") as f:
                f.write(line + "\n")

    def route(self, path, pairs):
        if path == CONFIG_SCRIPT:
            return self.file_script(pairs, "cnf", substitute=True)
        if path == PROGRAM_SCRIPT:
            return self.file_script(pairs, "prg", substitute=False)
        if path == CHECK_SCRIPT:
            return self.check_download(pairs)
        file = self.safe_path("www", urllib.parse.unquote_to_bytes(path))
        if file is None:
            return self.send_body(b"No encontrado", 404)
        if file.endswith(".ini"):
            with open(file, "rb") as f:
                return self.send_body(self.substitute(f.read()), content_type="text/plain")
        return self.send_file(file)

    def signed(self, text, sid):
        ok = sid is not None and sid.decode("latin-1") == self.signature(text)
        self.entry["sid_ok"] = ok
        return ok

    def file_script(self, pairs, folder, substitute):
        if not self.check_account("files"):
            return self.unauthorized()
        name = first(pairs, "FILE") or b""
        if not self.signed(name, first(pairs, "SID")):
            return self.status("-1")
        file = self.safe_path(folder, name)
        if file is None:
            return self.status("-7")
        if substitute:
            with open(file, "rb") as f:
                return self.send_body(self.substitute(f.read()), content_type="text/plain")
        return self.send_file(file)

    def check_download(self, pairs):
        action = (first(pairs, "ACTION") or b"").decode("latin-1")
        role = "downloads" if action in ("1", "3", "4") else "files"
        if not self.check_account(role):
            return self.unauthorized()
        if action == "1":
            return self.login(pairs)
        if action in ("3", "4"):
            return self.report(action, pairs)
        if action in ("5", "6"):
            return self.file_question(action, pairs)
        return self.status("0")

    def login(self, pairs):
        email = first(pairs, "EMAIL") or b""
        password = first(pairs, "PASS") or b""
        if not self.signed(email + password, first(pairs, "SID")):
            return self.status("-1")
        for customer in self.cfg["customers"]:
            if customer["email"].encode() == email:
                if customer["password"].encode() != password:
                    return self.status("-2")
                return self.send_body(str(customer["number"]).encode(),
                                      extra=[("Set-Cookie", "sesion=%d; Path=/" % customer["number"])])
        return self.status("-3")

    def report(self, action, pairs):
        values = b""
        for key, value in pairs:
            if key == "SID":
                break
            if key != "ACTION":  # the reports sign their values, not the action
                values += value
        if not self.signed(values, first(pairs, "SID")):
            return self.status("-5" if action == "3" else "-6")
        if action == "3":
            with STATE_LOCK:
                NEXT_CODE[0] += 1
                code = NEXT_CODE[0]
            return self.status(str(code))
        return self.status("1")

    def file_question(self, action, pairs):
        wanted = first(pairs, "FICHERO") or b""
        folder, slash, name = wanted.rpartition(b"/")
        signed = (folder + name) if action == "5" else name
        if not self.signed(signed, first(pairs, "SID")):
            return self.status("-1")
        file = self.safe_path("prg", wanted)
        if file is None:
            return self.status("-7")
        if action == "6":
            return self.status(str(os.path.getsize(file)))
        digest = hashlib.md5(usedforsecurity=False)
        with open(file, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
        return self.status(digest.hexdigest())


def main():
    parser = argparse.ArgumentParser(description="Sample maker server")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--data", required=True)
    parser.add_argument("--ftp-port", type=int, default=21)
    parser.add_argument("--log")
    parser.add_argument("--faults")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.data = os.path.abspath(args.data)
    with open(os.path.join(server.data, "server.json"), encoding="utf-8") as f:
        server.config = json.load(f)
    server.log = args.log
    server.faults = args.faults
    server.tls = None
    if args.tls_cert:
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(args.tls_cert, args.tls_key)
    server.handle_error = lambda request, address: None  # refused handshakes, dropped clients
    port = server.server_address[1]
    server.placeholders = {
        "FILESERVER": "%s://127.0.0.1:%d" % ("https" if server.tls else "http", port),
        "FTPHOST": "127.0.0.1",
        "FTPPORT": str(args.ftp_port),
    }
    print(port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
