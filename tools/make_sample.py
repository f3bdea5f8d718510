#!/usr/bin/python3
"""Writes the sample data set of the maker servers (tools/sample) anew:
program files with fixed pseudo-random bytes (served by the program script
and by FTP), direct files,
".md5" companions and the configuration and group files that name them.

    make_sample.py [folder]
"""

import hashlib
import json
import os
import sys

FTP_ACCOUNTS = [["anonymous", "descargas@norvex.example"]] + [
    ["norvex%02d" % i, "ftpclave%02d" % i] for i in range(1, 14)
]

SERVER = {
    "signWord": "DSCRGA",
    "accounts": {
        "files": {"user": "ficheros", "password": "F1cheros-demo"},
        "downloads": {"user": "descargas", "password": "Descarg4s-demo"},
    },
    "customers": [
        {"email": "cliente@ejemplo.es", "password": "clave2024", "number": 1042},
        {"email": "ana.núñez@ejemplo.es", "password": "contraseña & más", "number": 1043},
        {"email": "cliente+pruebas@ejemplo.es", "password": "p&X=y+1 %ñ#", "number": 1044},
    ],
    "ftpAccounts": FTP_ACCOUNTS,
}

# name -> size; the bytes come from a fixed seed, so the set is reproducible.
FILES = {
    "conta/2024/conta_setup.exe": 262_147,
    "conta/2024/conta_datos.zip": 70_001,
    "nominas/nominas_setup.exe": 150_000,
    "nominas/extra/nominas_plantillas.zip": 20_480,
    "demos/conta_demo.exe": 120_000,
    "demos/nominas_demo.exe": 80_000,
    "descargas/visor/visor_setup.exe": 64_000,
    "descargas/visor/visor_manual.pdf": 12_345,
}


def content(name, size):
    out = bytearray()
    block = name.encode()
    while len(out) < size:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:size])


def write(root, path, data):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "sample")
    digests = {}
    for name, size in FILES.items():
        data = content(name, size)
        digests[name] = hashlib.md5(data, usedforsecurity=False).hexdigest()
        if name.startswith("descargas/"):
            write(root, "www/" + name, data)
        else:
            write(root, "prg/" + name, data)
    # A companion for one direct file; the other is checked by size only.
    write(root, "www/descargas/visor/visor_setup.exe.md5", digests["descargas/visor/visor_setup.exe"])

    def ftp_file(key, name, title):
        n = "" if key == 0 else str(key)
        return (f"fichero{n}=/{name}\nsize{n}={FILES[name]}\nfirmaMD5{n}={digests[name]}\n"
                f"titfichero{n}={title}\n")

    write(root, "server.json", json.dumps(SERVER, indent=2, ensure_ascii=False) + "\n")
    write(root, "cnf/conf.ini", """[CONFIGURACION]
EMPRESA=NORVEX
[DEMOS]
CONFIG=
URL=demos.ini
[CONTA]
config=conta_grupos.ini
URL=
[NOMIN]
config=
URL=nominas.ini
""")
    write(root, "cnf/conta_grupos.ini", """[main]
descripcion=Contabilidad NORVEX
fichero=conta_programa.ini
[utilidades]
descripcion=Utilidades
fichero=conta_utilidades.ini
""")
    # The FTP program comes first: it downloads as the window starts, while
    # the file server's needs "Usar protocolo web" ticked.
    write(root, "cnf/conta_programa.ini", """[PCONTAFTP]
titulo=Contabilidad 2024 (FTP)
version=2.4.8
descripcion=Instalación completa de la contabilidad y datos de ejemplo, desde el servidor FTP con la cuenta 1.
ftpbase=${FTPHOST}
port=${FTPPORT}
codigo=1
""" + ftp_file(0, "conta/2024/conta_setup.exe", "Instalación")
          + ftp_file(1, "conta/2024/conta_datos.zip", "Datos de ejemplo") + """fecha=15/03/2024

[PCONTA24]
titulo=Contabilidad 2024
version=2.4.8
descripcion=Instalación completa de la contabilidad y datos de ejemplo (servidor de ficheros).
ftpbase=${FILESERVER}
port=21
codigo=1
fichero=/conta/2024/conta_setup.exe
titfichero=Instalación
fichero1=/conta/2024/conta_datos.zip
titfichero1=Datos de ejemplo
urlmain=${FILESERVER}/info/conta.html
urlcambios=${FILESERVER}/info/conta_cambios.html
fecha=15/03/2024
""")
    write(root, "cnf/conta_utilidades.ini", f"""[UVISOR]
titulo=Visor de informes (descarga directa)
version=1.2
descripcion=Visor de informes descargado directamente por HTTP.
ftpbase=
codigo=0
fichero=${{FILESERVER}}/descargas/visor/visor_setup.exe
size={FILES["descargas/visor/visor_setup.exe"]}
titfichero=Visor
fichero1=${{FILESERVER}}/descargas/visor/visor_manual.pdf
size1={FILES["descargas/visor/visor_manual.pdf"]}
titfichero1=Manual
fecha=01/02/2024
""")
    write(root, "cnf/nominas.ini", """[comun]
fichero=nominas_otras.ini

[PNOMINAS]
titulo=Nóminas
version=3.1
descripcion=Programa de nóminas, desde el servidor FTP con el usuario propio del programa.
ftpbase=${FTPHOST}
port=${FTPPORT}
codigo=2
codigon=norvex02
""" + ftp_file(0, "nominas/nominas_setup.exe", "Instalación") + """fecha=10/01/2024
""")
    write(root, "cnf/nominas_otras.ini", """[PPLANTILLAS]
titulo=Plantillas de nóminas
version=3.1
descripcion=Plantillas, desde el servidor de ficheros.
ftpbase=${FILESERVER}
codigo=0
fichero=/nominas/extra/nominas_plantillas.zip
titfichero=Plantillas
""")
    write(root, "cnf/demos.ini", """[DCONTA]
titulo=Contabilidad (demostración)
version=2.4
descripcion=Versión de demostración de la contabilidad, por FTP anónimo.
ftpbase=${FTPHOST}
port=${FTPPORT}
codigo=0
""" + ftp_file(0, "demos/conta_demo.exe", "Demostración") + """
[DNOMINAS]
titulo=Nóminas (demostración)
version=3.0
descripcion=Versión de demostración de nóminas, por FTP anónimo.
ftpbase=${FTPHOST}
port=${FTPPORT}
codigo=0
""" + ftp_file(0, "demos/nominas_demo.exe", "Demostración"))
    for page, title in (("conta", "Contabilidad 2024"), ("conta_cambios", "Cambios de la contabilidad"),
                        ("actualizacion", "Actualización del gestor de descargas")):
        write(root, f"www/info/{page}.html",
              f"<!DOCTYPE html>\n<html lang=\"es\"><meta charset=\"utf-8\"><title>{title}</title>"
              f"<h1>{title}</h1><p>Página de ejemplo del servidor de pruebas.</p></html>\n")
    write(root, "www/tarvel/tarvel.ini", """[ZEPLO]
VERSION=2.2
URLUPDATE=${FILESERVER}/info/actualizacion.html
MENSAJE=
""")


if __name__ == "__main__":
    main()
