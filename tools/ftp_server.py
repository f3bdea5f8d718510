#!/usr/bin/python3
"""Sample FTP server of the maker on 127.0.0.1 (pyftpdlib).

    ftp_server.py --port 0 --data tools/sample [--throttle BYTES_PER_SECOND]
                  [--silent-after CODE,...] [--commands FILE]

Serves the program files (folder prg/) of the data folder to the 14 accounts of the account
table in server.json ("ftpAccounts"; entry 0 is the anonymous account), read
only. Prints the port it listens on as the first line of its output.

For tests: --silent-after makes a connection stop answering once it gave a
reply of one of those codes, as a server that hangs: 550 (a folder or a
file refused), or 125 and 150 (a file's bytes follow, and then no answer);
it still reads.
--commands appends the name of every command received to FILE, and
"CONNECT" for every new connection, whether answered or not.
"""

import argparse
import json
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class SampleHandler(FTPHandler):
    commands = None
    silent_after = ()
    silent = False

    def record(self, name):
        if self.commands:
            with open(self.commands, "a", encoding="utf-8") as log:
                log.write(name + "\n")

    def on_connect(self):
        self.record("CONNECT")

    def pre_process_command(self, line, cmd, arg):
        self.record(cmd)
        if not self.silent:
            super().pre_process_command(line, cmd, arg)

    def respond(self, resp, *args, **kwargs):
        if self.silent:
            return
        super().respond(resp, *args, **kwargs)
        if resp[:3] in self.silent_after:
            self.silent = True


def main():
    parser = argparse.ArgumentParser(description="Sample FTP server")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--data", required=True)
    parser.add_argument("--throttle", type=int, default=0)
    parser.add_argument("--silent-after")
    parser.add_argument("--commands")
    args = parser.parse_args()

    data = os.path.abspath(args.data)
    with open(os.path.join(data, "server.json"), encoding="utf-8") as f:
        accounts = json.load(f)["ftpAccounts"]
    root = os.path.join(data, "prg")

    authorizer = DummyAuthorizer()
    for index, (user, password) in enumerate(accounts):
        if index == 0:
            authorizer.add_anonymous(root, perm="elr")
        else:
            authorizer.add_user(user, password, root, perm="elr")

    handler = SampleHandler
    handler.commands = args.commands
    handler.silent_after = tuple(args.silent_after.split(",")) if args.silent_after else ()
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0  # else every refused log-in waits 3 s
    handler.banner = "Servidor FTP de ejemplo"
    if args.throttle > 0:
        dtp = ThrottledDTPHandler
        dtp.write_limit = args.throttle
        handler.dtp_handler = dtp

    logging.basicConfig(level=logging.CRITICAL)

    server = FTPServer(("127.0.0.1", args.port), handler)
    print(server.address[1], flush=True)
    try:
        server.serve_forever(handle_exit=False)
    except KeyboardInterrupt:
        pass
    finally:
        server.close_all()


if __name__ == "__main__":
    sys.exit(main())
