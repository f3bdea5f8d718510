#!/usr/bin/env python3
"""The layering check on small CMake and Ninja trees with the project's own
layer table and tests/layering: a tree that keeps the layers passes however
it is built, and every way up the layers is told at its file and rule."""
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
CHECK = HERE / "check_layers.py"

TREE = {
    "CMakeLists.txt": ("cmake_minimum_required(VERSION 3.25)\nproject(tiny LANGUAGES CXX)\ninclude(cmake/Lib.cmake)\n"
                       "foreach(dir platform base typedfields client client/ui app tests/support tests/support_client tests/net)\n"
                       f"  add_subdirectory(${{dir}})\nendforeach()\nadd_subdirectory({HERE} layering)\n"),
    # A helper as the project's gd_library: an edge it adds is told at its call.
    "cmake/Lib.cmake": ("function(gd_lib name)\n  cmake_parse_arguments(ARG \"\" \"\" \"SOURCES;LIBS\" ${ARGN})\n"
                        "  add_library(${name} STATIC ${ARG_SOURCES})\n"
                        "  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)\n"
                        "  target_link_libraries(${name} PUBLIC ${ARG_LIBS})\nendfunction()\n"),
    "platform/CMakeLists.txt": "gd_lib(platform SOURCES files/IniFile.cpp text/DateTime.cpp)\n",
    "platform/files/IniFile.h": "#pragma once\nint IniValue();\n",
    "platform/files/IniFile.cpp": ('#include "platform/files/IniFile.h"\n#include "platform/text/DateTime.h"\n'
                                   "int IniValue() { return DateValue(); }\n"),
    "platform/text/DateTime.h": "#pragma once\n#include <string>\nint DateValue();\n",
    "platform/text/DateTime.cpp": '#include "DateTime.h"\nint DateValue() { return 1; }\n',
    "base/CMakeLists.txt": "gd_lib(base SOURCES cadenas.cpp LIBS platform)\n",
    "base/cadenas.h": "#pragma once\nint Cadena();\n",
    "base/cadenas.cpp": '#include "base/cadenas.h"\n#include "platform/files/IniFile.h"\nint Cadena() { return IniValue(); }\n',
    "typedfields/CMakeLists.txt": "gd_lib(typedfields SOURCES uodat.cpp LIBS base)\n",
    "typedfields/uodat.h": "#pragma once\nint Field();\n",
    "typedfields/uodat.cpp": '#include "typedfields/uodat.h"\n#include "base/cadenas.h"\nint Field() { return Cadena(); }\n',
    "client/CMakeLists.txt": "gd_lib(client SOURCES HandlerIni.cpp LIBS base)\n",
    "client/HandlerIni.h": "#pragma once\nint HandlerVersion();\n",
    "client/HandlerIni.cpp": '#include "client/HandlerIni.h"\n#include "base/cadenas.h"\nint HandlerVersion() { return Cadena(); }\n',
    "client/ui/CMakeLists.txt": "gd_lib(client_ui SOURCES Main.cpp LIBS client)\n",
    "client/ui/Main.cpp": '#include "client/HandlerIni.h"\nint MainValue() { return HandlerVersion(); }\n',
    # A file made at configure time stands for the folder its build folder mirrors.
    "app/CMakeLists.txt": ("configure_file(version.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/version.cpp)\n"
                           "add_executable(gestor main.cpp ${CMAKE_CURRENT_BINARY_DIR}/version.cpp)\n"
                           "target_link_libraries(gestor PRIVATE client_ui typedfields)\n"),
    "app/version.cpp.in": '#include "client/HandlerIni.h"\nint Version() { return 1; }\n',
    "app/main.cpp": '#include "typedfields/uodat.h"\n#include "client/HandlerIni.h"\nint main() { return HandlerVersion() - 1; }\n',
    "tests/support/CMakeLists.txt": "gd_lib(testsupport SOURCES Sandbox.cpp LIBS platform)\n",
    "tests/support/Sandbox.h": "#pragma once\nint SandboxValue();\n",
    "tests/support/Sandbox.cpp": '#include "support/Sandbox.h"\nint SandboxValue() { return 1; }\n',
    # A helper library with no sources of its own, as CMake's code model leaves out.
    "tests/support_client/CMakeLists.txt": ("add_library(testsupport_client INTERFACE)\n"
                                            "target_link_libraries(testsupport_client INTERFACE client testsupport)\n"),
    "tests/net/CMakeLists.txt": "add_executable(test_net NetTest.cpp)\ntarget_link_libraries(test_net PRIVATE testsupport)\n",
    "tests/net/NetTest.cpp": '#include "platform/files/IniFile.h"\n#include "support/Sandbox.h"\nint main() { return IniValue() - 1; }\n',
}


def add(tree, path, text):
    """tree with text added to the end of one file."""
    return dict(tree, **{path: tree.get(path, "") + text})


def line_of(tree, path, text):
    return f"{path}:{tree[path].splitlines().index(text) + 1}"


# Correct, built in ways the check must not mind: a precompiled header, a
# unity build, a plain configure (no code-model query written first) and a
# build folder deep inside the source tree.
CLEAN = add(TREE, "platform/CMakeLists.txt", "target_precompile_headers(platform PRIVATE <string>)\n"
            "set_target_properties(platform PROPERTIES UNITY_BUILD ON)\n")

# Every way round a reading of the sources' text, one source each: (the
# source, its text, what the fault says). The fake Qt stands where a Qt
# package puts its headers, outside the source and build trees.
NOT_BELOW = "is not below `platform`"
READS = [
    ("files/Plain.cpp", '#include "base/cadenas.h"\n', "read base/cadenas.h: `base` " + NOT_BELOW),
    ("files/Angled.cpp", "#include <client/HandlerIni.h>\n", "read client/HandlerIni.h: `client` " + NOT_BELOW),
    ("files/Relative.cpp", '#include "../../base/cadenas.h"\n', "read base/cadenas.h: `base` " + NOT_BELOW),
    ("files/Macro.cpp", '#define UP "typedfields/uodat.h"\n#include UP\n', "read typedfields/uodat.h: `typedfields` " + NOT_BELOW),
    ("files/Linked.cpp", '#include "platform/files/RunTable.h"\n',
     "read platform/files/RunTable.h, that is client/HandlerIni.h: `client` " + NOT_BELOW),
    ("files/Copied.cpp", '#include "CopyTable.h"\n',
     "read build/platform/gen/CopyTable.h, a copy of client/HandlerIni.h: `client` " + NOT_BELOW),
    ("files/ProcCopy.cpp", '#include "/proc/self/cwd/platform/gen/CopyTable.h"\n',
     "read /proc/self/cwd/platform/gen/CopyTable.h, that is build/platform/gen/CopyTable.h, a copy of client/HandlerIni.h"),
    # Ninja writes /proc/self/cwd/../x as /proc/self/x, which names no file.
    ("files/Proc.cpp", '#include "/proc/self/cwd/../client/HandlerIni.h"\n',
     "read /proc/self/client/HandlerIni.h: it is no file"),
    ("files/Forced.cpp", "int Forced();\n", "read client/HandlerIni.h: `client` " + NOT_BELOW),
    ("text/Order.cpp", '#include "platform/files/IniFile.h"\n',
     "`platform/text/` may not use `platform/files/` (rule: platform's concerns, lowest first: platform/ < platform/text/"),
    (".extra/Hidden.cpp", "int Hidden();\n", "`platform/.extra/` is in no row of platform's concerns"),
    ("files/Support.cpp", '#include "tests/support/Sandbox.h"\n', "test support `testsupport` in `platform`"),
    ("files/Stray.cpp", '#include "lib/Thing.h"\n', "read lib/Thing.h: it is in no row of cmake/layers.json"),
    ("files/Qt.cpp", "#include <QtCore/qglobal.h>\n", "qt6/QtCore/qglobal.h: Qt in `platform`"),
]
READ_TREE = dict(TREE, **{"platform/" + name: text for name, text, _ in READS}, **{
    "client/Foreign.cpp": "int Foreign() { return 2; }\n",
    "lib/Thing.h": "#pragma once\n",
    "../qt/qt6/QtCore/qglobal.h": "#pragma once\n",
    "tests/net/Up.cpp": '#include "client/HandlerIni.h"\n',
})
READ_TREE = add(READ_TREE, "platform/CMakeLists.txt",
                "target_sources(platform PRIVATE " + " ".join(name for name, _, _ in READS) + " ../client/Foreign.cpp)\n"
                "configure_file(../client/HandlerIni.h ${CMAKE_CURRENT_BINARY_DIR}/gen/CopyTable.h COPYONLY)\n"
                "target_include_directories(platform PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/gen ${PROJECT_SOURCE_DIR}/../qt/qt6)\n"
                "set_source_files_properties(files/Forced.cpp PROPERTIES COMPILE_OPTIONS\n"
                "  \"-include;${PROJECT_SOURCE_DIR}/client/HandlerIni.h\")\n")
READ_TREE = add(READ_TREE, "tests/net/CMakeLists.txt", "target_sources(test_net PRIVATE Up.cpp)\n"
                "target_sources(test_net PRIVATE $<TARGET_OBJECTS:client>)\ntarget_link_libraries(test_net PRIVATE base)\n")
READ_LINKS = {"platform/files/RunTable.h": "../../client/HandlerIni.h"}
READ_FAULTS = [(f"platform/{name}: compiled in `platform`, ", [said]) for name, _, said in READS] + [
    ("client/Foreign.cpp: compiled in `platform`, ", ["read client/Foreign.cpp: `client` " + NOT_BELOW]),
    ("tests/net/Up.cpp: compiled in `test_net`, ", ["read client/HandlerIni.h: `client` is not below `test_net`"]),
    ("tests/net/CMakeLists.txt:4: ", ["`test_net` takes the objects of `client`: `client` is not below `test_net`"]),
]

# Link edges, each added its own way, and told at that line: (CMakeLists,
# the line, what the fault says).
EDGES = [
    ("platform/CMakeLists.txt", "set_property(TARGET platform APPEND PROPERTY INTERFACE_LINK_LIBRARIES client)",
     ": `platform` links `client`"),
    ("base/CMakeLists.txt", "gd_lib(base SOURCES cadenas.cpp LIBS platform)",
     " (cmake/Lib.cmake:3, the folder's link_libraries): `base` links `typedfields`"),
    ("typedfields/CMakeLists.txt", "gd_lib(typedfields SOURCES uodat.cpp LIBS base client)",
     " (cmake/Lib.cmake:5): `typedfields` links `client`"),
    ("client/CMakeLists.txt", "target_link_libraries(client PRIVATE $<LINK_ONLY:typedfields>)",
     ": `client` links `typedfields`"),
    ("client/CMakeLists.txt", "target_link_libraries(client PRIVATE Up::ui)", ": `client` links `client_ui`"),
    ("client/ui/CMakeLists.txt", "target_link_libraries(client_ui PRIVATE testsupport)",
     ": `client_ui` links `testsupport`", ": test support `testsupport` in `client_ui`"),
    ("client/ui/CMakeLists.txt", "target_link_libraries(client_ui PRIVATE extra)",
     ": `client_ui` links `extra`", ": `extra` is in no row"),
    ("lib/CMakeLists.txt", "add_library(extra STATIC Extra.cpp)", ": library `extra` is in no row"),
    ("lib/CMakeLists.txt", "add_library(qt_fake SHARED Extra.cpp)", ": library `qt_fake` is in no row"),
    ("base/CMakeLists.txt", "target_link_libraries(base PRIVATE qt_fake)", "libQt6Fake.so): Qt, which no layer below `base` has"),
    ("typedfields/CMakeLists.txt", "target_link_libraries(typedfields PRIVATE Up::copy)",
     "libcopy.a): a library of the project's trees that no target makes"),
    ("base/CMakeLists.txt", "target_sources(base PRIVATE $<TARGET_OBJECTS:client>)",
     ": `base` takes the objects of `client`: `client` is not below `base`"),
]
EDGE_TREE = dict(TREE, **{
    "CMakeLists.txt": TREE["CMakeLists.txt"].replace("tests/net", "tests/net lib"),
    "base/CMakeLists.txt": "link_libraries(typedfields)\n" + TREE["base/CMakeLists.txt"],
    # A copy of the client's archive, made by a command of the build.
    "typedfields/CMakeLists.txt": ("add_custom_command(OUTPUT libcopy.a DEPENDS client\n"
                                   "  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:client> libcopy.a)\n"
                                   "add_custom_target(copy_client DEPENDS libcopy.a)\nadd_library(Up::copy STATIC IMPORTED)\n"
                                   "set_target_properties(Up::copy PROPERTIES IMPORTED_LOCATION ${CMAKE_CURRENT_BINARY_DIR}/libcopy.a)\n"),
    "client/CMakeLists.txt": TREE["client/CMakeLists.txt"] + "add_library(Up::ui STATIC IMPORTED)\n"
    "set_target_properties(Up::ui PROPERTIES IMPORTED_LOCATION ${PROJECT_BINARY_DIR}/client/ui/libclient_ui.a)\n",
    "lib/CMakeLists.txt": "",
    "lib/Extra.cpp": "int Extra() { return 3; }\n",
})
# Each line at the end of its CMakeLists, but for base's library, which is
# already there below its folder's link_libraries.
for lists, line, *_ in EDGES:
    if line not in EDGE_TREE[lists].splitlines():
        EDGE_TREE = add(EDGE_TREE, lists, line + "\n")
EDGE_TREE = add(EDGE_TREE, "lib/CMakeLists.txt", "set_target_properties(qt_fake PROPERTIES OUTPUT_NAME Qt6Fake)\n")
EDGE_FAULTS = [(line_of(EDGE_TREE, lists, line), said) for lists, line, *said in EDGES]

# Uses no include shows: declarations written by hand in platform (and one
# in base of test support), each resolved only by a definition of a higher
# layer of each kind: strong, weak, an explicit template instantiation, an
# inline variable, a typeinfo. The programs link them all.
SYMBOL_TREE = dict(TREE, **{
    "platform/files/Declared.h": "#pragma once\n#include <typeinfo>\nint CallsUp();\nconst std::type_info& JobType();\n",
    "platform/files/Declared.cpp": ('#include "platform/files/Declared.h"\nbool IsNewer(int);\nint Hook();\n'
                                    "template <class T> T Twice(T);\nextern int ClientLimit;\n"
                                    "struct Job { virtual int Run(); };\n"
                                    "int CallsUp() { return IsNewer(1) + Hook() + Twice(2) + ClientLimit; }\n"
                                    "const std::type_info& JobType() { return typeid(Job); }\n"),
    "client/Update.cpp": ("#include <typeinfo>\nbool IsNewer(int v) { return v > 0; }\n"
                          "__attribute__((weak)) int Hook() { return 0; }\n"
                          "template <class T> T Twice(T v) { return v + v; }\ntemplate int Twice<int>(int);\n"
                          "inline int ClientLimit = 5;\nint ClientValue() { return ClientLimit; }\n"
                          "struct Job { virtual int Run() { return 1; } };\n"
                          "const std::type_info& ClientJob() { return typeid(Job); }\n"),
    "base/Support.cpp": "int SandboxValue();\nint CallsSandbox() { return SandboxValue(); }\n",
    "app/main.cpp": '#include "platform/files/Declared.h"\nint main() { return CallsUp() + (JobType() == typeid(int)); }\n',
    "tests/net/NetTest.cpp": "int CallsSandbox();\nint main() { return CallsSandbox() - 1; }\n",
})
SYMBOL_TREE = add(SYMBOL_TREE, "platform/CMakeLists.txt", "target_sources(platform PRIVATE files/Declared.cpp)\n")
SYMBOL_TREE = add(SYMBOL_TREE, "client/CMakeLists.txt", "target_sources(client PRIVATE Update.cpp)\n")
SYMBOL_TREE = add(SYMBOL_TREE, "base/CMakeLists.txt", "target_sources(base PRIVATE Support.cpp)\n")
SYMBOL_TREE["app/CMakeLists.txt"] = TREE["app/CMakeLists.txt"].replace("PRIVATE client_ui", "PRIVATE platform client_ui")
SYMBOL_TREE["tests/net/CMakeLists.txt"] = "add_executable(test_net NetTest.cpp)\ntarget_link_libraries(test_net PRIVATE base testsupport)\n"
SYMBOL_FAULTS = [("platform", "Declared.cpp", symbol)
                 for symbol in ("IsNewer(int)", "Hook()", "int Twice<int>(int)", "ClientLimit", "typeinfo for Job")]
SYMBOL_FAULTS.append(("base", "Support.cpp", "SandboxValue()"))


def check(scratch, tree, links=(), build="build"):
    """Writes tree, configures it the plain CMake way, builds it and runs
    the check: (its exit code, its faults)."""
    root = Path(scratch).resolve() / "src"
    for path, text in tree.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)
    shutil.copy(ROOT / "cmake" / "layers.json", root / "cmake" / "layers.json")
    for path, target in dict(links).items():
        (root / path).symlink_to(target)
    for command in (["cmake", "-S", root, "-B", root / build, "-G", "Ninja"], ["cmake", "--build", root / build]):
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode:
            raise AssertionError(f"{command} failed:\n{run.stdout}{run.stderr}")
    run = subprocess.run([sys.executable, CHECK, root / build], capture_output=True, text=True)
    faults = []
    for line in run.stdout.splitlines()[:-1]:
        if line.startswith(" ") and faults:
            faults[-1] += "\n" + line
        else:
            faults.append(line)
    return run.returncode, faults


class Layering(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        trees = [(CLEAN, (), "out/deep/build"), (READ_TREE, READ_LINKS), (EDGE_TREE,), (SYMBOL_TREE,)]
        cls.scratch = [tempfile.TemporaryDirectory() for _ in trees]
        with ThreadPoolExecutor(len(trees)) as pool:
            runs = [pool.submit(check, s.name, *tree) for s, tree in zip(cls.scratch, trees)]
            cls.clean, cls.reads, cls.edges, cls.symbols = (run.result() for run in runs)

    @classmethod
    def tearDownClass(cls):
        for scratch in cls.scratch:
            scratch.cleanup()

    def assertFaults(self, result, expected):
        """Each expected fault is told once, at its place, and nothing else is."""
        code, faults = result
        self.assertEqual(code, 1)
        for start, said in expected:
            with self.subTest(start):
                found = [f for f in faults if f.startswith(start)]
                self.assertEqual(len(found), 1, f"{start!r} in:\n" + "\n".join(faults))
                for piece in said:
                    self.assertIn(piece, found[0])
        self.assertEqual(len(faults), len(expected), "\n".join(faults))

    def test_a_tree_that_keeps_the_layers_passes_however_it_is_built(self):
        self.assertEqual(self.clean, (0, []))

    def test_every_spelling_of_a_read_up_the_layers(self):
        self.assertFaults(self.reads, READ_FAULTS)

    def test_every_link_edge_up_the_layers_is_told_at_its_line(self):
        self.assertFaults(self.edges, EDGE_FAULTS)

    def test_a_use_only_a_higher_layer_defines_fails_the_link_alone(self):
        code, faults = self.symbols
        self.assertEqual((code, len(faults)), (1, 2), "\n".join(faults))
        for library, source, symbol in SYMBOL_FAULTS:
            with self.subTest(symbol):
                fault = next(f for f in faults if f"`{library}` linked alone" in f)
                self.assertRegex(fault, f"{source}:.*: undefined reference to `{re.escape(symbol)}'")


if __name__ == "__main__":
    unittest.main()
