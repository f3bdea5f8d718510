#!/usr/bin/python3
"""Points a settings file (nxinicio.ini) at the sample maker servers: writes
its section SERVIDORES anew from the accounts of a sample data folder and
keeps the rest of the file. scripts/demo runs it on every start (the ports
change), and the demo's window test runs the same.

    demo_settings.py SETTINGS_FILE BASE_URL [DATA_FOLDER]

BASE_URL is the maker server's address ("http://127.0.0.1:<port>");
DATA_FOLDER (tools/sample unless given) holds server.json.
"""

import json
import os
import sys


def servers(base, config):
    """The section's lines: every server at base, every account of config."""
    accounts = config["accounts"]
    values = [
        ("URLVERSION", base),
        ("URLDESCARGAS", base),
        ("USUARIODESCARGAS", accounts["downloads"]["user"]),
        ("CLAVEDESCARGAS", accounts["downloads"]["password"]),
        ("URLFICHEROS", base),
        ("USUARIOFICHEROS", accounts["files"]["user"]),
        ("CLAVEFICHEROS", accounts["files"]["password"]),
        ("FTPCLAVEANONIMO", config["ftpAccounts"][0][1]),
        ("FIRMASID", config["signWord"]),
    ]
    for n, (user, password) in enumerate(config["ftpAccounts"][1:], start=1):
        values += [("FTPUSUARIO%d" % n, user), ("FTPCLAVE%d" % n, password)]
    return ["[SERVIDORES]"] + ["%s=%s" % pair for pair in values]


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    path, base = sys.argv[1:3]
    data = sys.argv[3] if len(sys.argv) > 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample")
    with open(os.path.join(data, "server.json"), encoding="utf-8") as f:
        config = json.load(f)
    lines = []
    if os.path.exists(path):
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            skipping = False
            for line in f.read().splitlines():
                if line.strip().startswith("["):
                    skipping = line.strip().upper() == "[SERVIDORES]"
                if not skipping:
                    lines.append(line)
    lines += servers(base, config)
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main()
