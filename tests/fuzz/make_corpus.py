#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets (corpus/<target>/) from the
sample data set in tools/sample and a few hand-made texts. The stream seeds
(corpus/stream_loaders) are bytes the typed fields wrote and are kept as
they are.

Inputs follow FuzzedDataProvider: texts are read from the front (a backslash
doubled, "\\|" ends one), small numbers from the back.

    make_corpus.py
"""

import hashlib
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "tools", "sample")


def sample(path):
    with open(os.path.join(SAMPLE, path), "rb") as f:
        return f.read()


def text(s):
    """One string as ConsumeRandomLengthString reads it."""
    data = s.encode("utf-8") if isinstance(s, str) else s
    return data.replace(b"\\", b"\\\\") + b"\\|"


def raw(s):
    return s.encode("utf-8") if isinstance(s, str) else s


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    for data in seeds:
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


CNF = ["cnf/conf.ini", "cnf/conta_grupos.ini", "cnf/conta_programa.ini", "cnf/conta_utilidades.ini",
       "cnf/demos.ini", "cnf/nominas.ini", "cnf/nominas_otras.ini"]
VERSION = sample("www/tarvel/tarvel.ini")
SETTINGS = (b"[SERVIDORES]\r\nURLVERSION=http://127.0.0.1:8080\r\nURLFICHEROS = http://127.0.0.1:8080 \r\n"
            b"USUARIOFICHEROS=ficheros\r\nCLAVEFICHEROS=GDPROT1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n"
            b"; comentario\r\n[servidores]\r\nFTPUSUARIO1=norvex01\r\n\r\n[VENTANA]\r\nIzquierda=-12\r\nMaximizada=1\r\n")

# ini_file: save flag (back), section, key, value (front), then the file.
write("ini_file", [text("SERVIDORES") + text("URLFICHEROS") + text(" http://h ") + SETTINGS + b"\x01",
                   text("VENTANA") + text("Nueva") + text("dos\r\nlíneas") + SETTINGS.replace(b"\r\n", b"\n") + b"\x00",
                   text("CONTA") + text("config") + text("x") + sample("cnf/conf.ini") + b"\x01",
                   text("") + text("") + text("") + b"sin=secciones\n[a]b]\n  [ b ]  \n=\n" + b"\x01"])

# ini_res: section and key (front), then the text.
write("ini_res", [text("ZEPLO") + text("VERSION") + VERSION]
      + [text("main") + text("fichero") + sample(p) for p in CNF]
      + [text("X") + text("") + b"[X]\r\n=vacio\r\nsin igual\r\n;[Y]\r\n[X]\r\nA=2\r\n"])

# server_reply: the reader (first byte), then the reply.
write("server_reply", [b"\x00" + sample(p) for p in CNF[:3]]
      + [b"\x00-7", b"\x00 -2\r\n", b"\x01-1", b"\x01OK", b"\x02" + b"1042", b"\x02-3",
         b"\x02" + sample("www/descargas/visor/visor_setup.exe.md5"), b"\x02262147\r\n",
         b"\x03http://127.0.0.1:8080/descargas/visor/visor setup \"v1\".exe", b"\x042.4.8", b"\x043.1.10.2"])

# version_file: the file itself.
write("version_file", [VERSION,
                       b"[ZEPLO]\r\nVERSION=2.3\r\nURLUPDATE=https://www.norvex.example/gestor_setup.exe\r\n"
                       b"MENSAJE=Nueva versi\xc3\xb3n\r\nFIRMA=" + b"A" * 86 + b"==\r\n",
                       b"[ZEPLO]\nVERSION=9\nURLUPDATE=http://127.0.0.1:1/a/../gestor\"_setup.exe\n"
                       b"FINAL=https://WWW.NORVEX.EXAMPLE:443/x\nCLAVEPUBLICA=AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\n"])

# catalogue: prefix and mask (front), the group file, the locale (back).
write("catalogue", [text("") + text("***") + sample(p) + b"\x00" for p in CNF[2:]]
      + [text("P") + text("CON") + sample("cnf/conta_programa.ini") + b"\x01",
         text("") + text("***") + b"[ XYZ]\nfichero=a/b/c/\nfichero1=http://h//x\nfecha=2024-03-15\n"
         b"size=99999999999\ncodigo=$7F\nport=0x15\n" + b"\x02"])

# field_xml: record bytes and the XML text (front); sizes, options, class
# and locale (back).
XML = {0: "T", 1: "f", 2: "123", 3: "-1", 4: "1000000000000", 5: "1.5", 6: "-0.25", 7: "1234.56",
       8: "99", 9: "0.0001", 10: "2024-03-15T10:20:30+01:00", 11: "10:20:30+01:00",
       12: "&lt;a&amp;b&gt; &quot;c&apos;", 13: "Notas\r\nlargas", 14: "2", 15: "hola", 16: "12"}
write("field_xml", [b"\x00" * 16 + raw(v) + b"\x10\x08\x00" + bytes([k, 0]) for k, v in XML.items()]
      + [b"\x00" * 16 + b"31/12/1899" + b"\x03\x01" + bytes([16, 2])])

# text_conversions: the text (front), the reader and locale (last byte:
# reader = value % 8, locale = value / 8 % 3).
def conv(reader, locale, s):
    return raw(s) + bytes([reader + 8 * locale])

write("text_conversions", [conv(0, 0, "123"), conv(0, 0, " -2147483648"), conv(0, 0, "$7FFFFFFF"), conv(0, 0, "0x1a"),
                           conv(1, 0, "1,5"), conv(1, 1, "-1.5E20"), conv(1, 2, " 1e-7 "),
                           conv(2, 0, "#,##0.00" + "\x00" * 8), conv(2, 1, "dd/mm/yyyy hh:nn:ss zzz \"h\"c" + "\x40" * 8),
                           conv(3, 0, "15/03/2024"), conv(3, 1, "3/15/24"), conv(3, 2, "2024-03-15"),
                           conv(4, 0, "True"), conv(4, 0, "1,25"), conv(4, 1, "12/31/1999"), conv(4, 0, ""),
                           conv(5, 0, "%d/%m/%Y"), conv(5, 0, "%H:%M:%S"), conv(5, 0, "%D %T %R"),
                           conv(6, 0, "\x00\x00\x00\x00\x00\x00\xe0\x41")])

# url: the reader (first byte: even a text, odd a query), then the text or
# the pairs (front) and their count (back).
write("url", [b"\x00" + u for u in [
              b"http://127.0.0.1:8080/php/tarvel/getfilecnf.php?FILE=conf.ini&SID=abc",
              b"https://www.norvex.example", b"HTTPS://WWW.Norvex.Example:443/x",
              b"ftp://norvex01:ftpclave01@127.0.0.1:2121/conta/2024/",
              b"www.norvex.example/sin/esquema", b"http://[::1]:8080/", raw("contraseña & más"),
              b"http://h\\@evil.example/"]]
      + [b"\x01" + text("ACTION") + text("1") + text("EMAIL") + text("ana+n@ejemplo.es") + text("PASS")
         + text("p&X=y+1 %\u00f1#") + b"\x03",
         b"\x01" + text("") + text("") + b"\x01"])

# command_line: the line or the strings (front), the mode (last byte).
write("command_line", [b'"C:\\Program Files\\Nav\\nav.exe" -url "%1" \\\\srv\\ a\\"b' + b"\x00",
                       text("programa") + text("dos palabras") + text('con "comillas"') + text("barra\\") + b"\x03\x01",
                       text('"/opt/my browser/run" --new "%1"') + b"http://h/a b" + b"\x02",
                       text("/usr/bin/nav %1") + b"http://h/\"x\"\\ y" + b"\x02",
                       text('nav "--app=%1\\\\"') + b"http://h/a\\" + b"\x02",
                       text("nav") + b"http://h/a\tb" + b"\x02"])

# protect: the reader (first byte), then the text.
write("protect", [b"\x00GDPROT1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", b"\x00clave en claro",
                  b"\x01" + bytes(range(40)), b"\x02" + raw("contraseña & más"), b"\x02F1cheros-demo"])
