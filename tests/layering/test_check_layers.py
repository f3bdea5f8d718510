#!/usr/bin/env python3
"""The layer check on small trees under the project's own layer table: each
case adds a source with one include, or a few files, to a fixture tree, and
says which file the check must refuse and by which rule."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_layers  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]

# What an upward include is told by.
UP = "which is not below it"
ORDER = "in platform's concerns"
SUPPORT = "includes test support"
QT = "Qt in target"
FORM = "a form in target"
FOLDER = "is in no row of"
CONCERN_ROW = "is in no row of platform's concerns"

# (source, include line, None when accepted, else a text of the rule that refuses it)
CASES = [
    ("platform/files/IniFile.cpp", '#include "base/cadenas.h"', UP),
    ("platform/files/IniFile.cpp", "#include <base/cadenas.h>", UP),
    ("platform/files/IniFile.cpp", '#include "../../base/cadenas.h"', UP),
    # Only a quoted include is looked for beside its file.
    ("platform/files/IniFile.cpp", "#include <../../base/cadenas.h>", None),
    ("platform/files/IniFile.cpp", "#include <client/ServerSettings.h>", UP),
    ("platform/net/HttpClient.cpp", '#include "platform/ui/QtUi.h"', UP),
    ("platform/net/HttpClient.cpp", "#include <platform/ui/QtUi.h>", UP),
    ("platform/net/HttpClient.cpp", "#include <QString>", QT),
    ("platform/ui/QtUi.cpp", '#include "platform/net/HttpClient.h"', None),
    ("platform/ui/QtUi.cpp", '#include "../net/HttpClient.h"', None),
    ("platform/ui/QtUi.cpp", "#include <QWidget>", None),
    ("platform/ui/QtUi.cpp", '#include "base/cadenas.h"', UP),
    ("platform/ui/QtUi.cpp", '#include "../../base/cadenas.h"', UP),
    ("base/cadenas.cpp", "#include <QString>", QT),
    ("base/cadenas.cpp", '#include "../platform/files/IniFile.h"', None),
    ("base/cadenas.cpp", "#include <platform/files/IniFile.h>", None),
    ("typedfields/uodat.cpp", '#include "base/cadenas.h"', None),
    ("client/DownloadRun.cpp", '#include "typedfields/uodat.h"', UP),
    ("client/DownloadRun.cpp", "#include <typedfields/uodat.h>", UP),
    ("client/DownloadRun.cpp", '#include "ui/Main.h"', UP),
    ("client/DownloadRun.cpp", '#include "client/ui/Main.h"', UP),
    ("client/DownloadRun.cpp", '#include "ui_Main.h"', FORM),
    ("client/DownloadRun.cpp", '#include "ServerSettings.h"', None),
    ("client/ui/Main.cpp", '#include "base/cadenas.h"', None),
    ("client/ui/Main.cpp", '#include "ui_Main.h"', None),
    ("client/ui/Main.cpp", '#include "typedfields/uodat.h"', UP),
    ("app/main.cpp", '#include "typedfields/uodat.h"', None),
    # Platform's concerns: files sits above net and text, below system.
    ("platform/files/DownloadWriter.h", '#include "platform/net/NetEvents.h"', None),
    ("platform/net/HttpClient.cpp", '#include "NetEvents.h"', None),
    ("platform/files/IniFile.cpp", '#include "platform/text/DateTime.h"', None),
    ("platform/net/NetTransfer.cpp", '#include "platform/files/DownloadWriter.h"', ORDER),
    ("platform/net/NetTransfer.cpp", "#include <platform/files/DownloadWriter.h>", ORDER),
    ("platform/net/NetTransfer.cpp", '#include "../files/DownloadWriter.h"', ORDER),
    ("platform/text/DateTime.cpp", '#include "platform/files/IniFile.h"', ORDER),
    ("platform/files/IniFile.cpp", '#include "platform/system/Process.h"', ORDER),
    ("platform/SysUtils.cpp", '#include "platform/text/DateTime.h"', ORDER),
    ("platform/system/Process.cpp", '#include "platform/SysUtils.h"', None),
    ("platform/system/Process.cpp", '#include "../net/NetEvents.h"', None),
    # Test support: at the layer it serves, never seen by production code.
    ("client/DownloadRun.cpp", '#include "support/Sandbox.h"', SUPPORT),
    ("client/DownloadRun.cpp", "#include <tests/support/Sandbox.h>", SUPPORT),
    ("client/DownloadRun.cpp", '#include "tests/net/NetHelper.h"', SUPPORT),
    ("tests/support/Sandbox.h", '#include "client/ServerSettings.h"', UP),
    ("tests/support/Sandbox.cpp", '#include "client/HandlerIni.h"', UP),
    ("tests/support/Sandbox.cpp", "#include <client/HandlerIni.h>", UP),
    ("tests/support/Sandbox.cpp", '#include "../../client/HandlerIni.h"', UP),
    ("tests/support/Sandbox.h", '#include "support_typedfields/TypedFieldFakes.h"', UP),
    ("tests/support_client/SampleServerSettings.h", '#include "client/ServerSettings.h"', None),
    ("tests/support_client/SampleServerSettings.h", '#include "support/Sandbox.h"', None),
    ("tests/support_client/SampleServerSettings.h", '#include "../support/Sandbox.h"', None),
    ("tests/support_typedfields/TypedFieldFakes.h", '#include "client/ServerSettings.h"', UP),
    ("tests/support_qt/ModalDriver.h", '#include "client/ui/Main.h"', UP),
    ("tests/support_qt/MainWindowTest.h", '#include "client/ui/Main.h"', None),
    ("tests/main/main_plain.cpp", "#include <QApplication>", QT),
    ("tests/main/main_qt.cpp", "#include <QApplication>", None),
    # Suites: what the libraries they link may.
    ("tests/net/HttpClientTest.cpp", '#include "platform/net/HttpClient.h"', None),
    ("tests/net/HttpClientTest.cpp", '#include "support/Sandbox.h"', None),
    ("tests/net/HttpClientTest.cpp", '#include "client/ServerSettings.h"', UP),
    ("tests/net/HttpClientTest.cpp", "#include <base/cadenas.h>", UP),
    ("tests/net/HttpClientTest.cpp", '#include "support_client/SampleServerSettings.h"', UP),
    ("tests/net/HttpClientTest.cpp", "#include <QString>", QT),
    ("tests/session/SessionTest.cpp", '#include "client/ServerSettings.h"', None),
    ("tests/session/SessionTest.cpp", '#include "support_client/SampleServerSettings.h"', None),
    ("tests/session/SessionTest.cpp", '#include "client/ui/Main.h"', UP),
    ("tests/session/SessionTest.cpp", '#include "../net/NetHelper.h"', None),
    ("tests/platform_qt/QtUiTest.cpp", "#include <QWidget>", None),
    ("tests/platform_qt/QtUiTest.cpp", '#include "base/cadenas.h"', UP),
    ("tests/crash/CrashTest.cpp", "#include <QWidget>", None),
    ("tests/fuzz/url.cpp", '#include "platform/net/UrlQuery.h"', None),
    ("tests/fuzz/url.cpp", '#include "client/ServerSettings.h"', UP),
    ("tests/shell/probe/ShellProbe.cpp", '#include "base/LibUtils.h"', None),
    ("tests/shell/probe/ShellProbe.cpp", '#include "client/HandlerIni.h"', UP),
    # Folders no row names.
    ("platform/extra/Thing.cpp", "#include <string>", FOLDER),
    ("platform/extra/Thing.h", "#include <string>", FOLDER),
    ("lib/Thing.cpp", "#include <string>", FOLDER),
    ("tests/extra/ThingTest.cpp", "#include <string>", FOLDER),
    ("tests/shell/probe/Other.cpp", "#include <string>", FOLDER),
    ("tests/fuzz/unnamed.cpp", "#include <string>", FOLDER),
]
HEADERS = ["base/cadenas.h", "base/LibUtils.h", "platform/SysUtils.h", "platform/files/IniFile.h",
           "platform/files/DownloadWriter.h", "platform/net/NetEvents.h", "platform/net/HttpClient.h",
           "platform/net/UrlQuery.h", "platform/text/DateTime.h", "platform/system/Process.h",
           "platform/ui/QtUi.h", "typedfields/uodat.h", "client/ui/Main.h", "client/ServerSettings.h",
           "client/HandlerIni.h", "tests/support/Sandbox.h", "tests/support_typedfields/TypedFieldFakes.h",
           "tests/support_client/SampleServerSettings.h", "tests/net/NetHelper.h", "forms/Main.ui"]
# The suites and programs of the fixture, as their CMakeLists name them.
LISTS = {
    "tests/net/CMakeLists.txt": "gd_suite(test_net LIBS platform)\n",
    "tests/session/CMakeLists.txt": "gd_suite(test_session LIBS client testsupport_client)\n",
    "tests/platform_qt/CMakeLists.txt": "gd_suite(test_platform_qt QT LIBS platform_qt testsupport_qt)\n",
    # Qt through a library it links, without QT.
    "tests/crash/CMakeLists.txt": "gd_suite(test_crash LIBS platform_qt)\n",
    "tests/fuzz/CMakeLists.txt": "gd_fuzz_target(url LIBS platform)\n",
    "tests/shell/CMakeLists.txt": ("gd_suite(test_shell LIBS base platform)\n"
                                   "add_executable(shell_probe probe/ShellProbe.cpp)\n"
                                   "target_link_libraries(shell_probe PRIVATE base platform)\n"),
    "platform/CMakeLists.txt": ("gd_library(platform SUBDIRS net files text data crypto system\n"
                                "  PUBLIC_LIBS CURL::libcurl OpenSSL::Crypto PRIVATE_LIBS PkgConfig::GIO)\n"
                                "gd_library(platform_qt DIR ${CMAKE_CURRENT_SOURCE_DIR}/ui PUBLIC_LIBS platform Qt6::Widgets)\n"),
    "client/CMakeLists.txt": ("gd_library(client PUBLIC_LIBS base platform)\n"
                              "gd_library(client_ui DIR ${CMAKE_CURRENT_SOURCE_DIR}/ui PUBLIC_LIBS client platform_qt)\n"),
    "tests/CMakeLists.txt": ("add_library(testsupport STATIC ${support_sources})\n"
                             "target_link_libraries(testsupport PUBLIC platform GTest::gtest)\n"),
}

# (CMakeLists, its text, None when accepted, else a text of the refusal)
LINK_CASES = [
    ("base/CMakeLists.txt", "gd_library(base PUBLIC_LIBS platform)", None),
    ("base/CMakeLists.txt", "gd_library(base PUBLIC_LIBS platform client)", "`base` links `client`, " + UP),
    ("base/CMakeLists.txt", "gd_library(base PRIVATE_LIBS typedfields)", "`base` links `typedfields`, " + UP),
    ("base/CMakeLists.txt", "gd_library(base)\ntarget_link_libraries(base PRIVATE client_ui)",
     "`base` links `client_ui`, " + UP),
    ("base/CMakeLists.txt", "gd_library(base PUBLIC_LIBS Qt6::Core)", "`base` links `Qt6::Core`: " + QT),
    ("platform/CMakeLists.txt", "gd_library(platform PUBLIC_LIBS CURL::libcurl)\n"
     "gd_library(platform_qt DIR ${CMAKE_CURRENT_SOURCE_DIR}/ui PUBLIC_LIBS platform base)",
     "`platform_qt` links `base`, " + UP),
    ("client/CMakeLists.txt", "gd_library(client PUBLIC_LIBS base testsupport)",
     "`client` links `testsupport`: target `client` links test support"),
    ("client/CMakeLists.txt", "gd_library(client PUBLIC_LIBS base extra)",
     "`client` links `extra`, a target the layer table does not name"),
    ("lib/CMakeLists.txt", "add_library(extra STATIC Extra.cpp)", "library `extra` " + FOLDER),
    ("tests/support_client/CMakeLists.txt",
     "add_library(testsupport_client INTERFACE)\ntarget_link_libraries(testsupport_client INTERFACE client testsupport)",
     None),
    ("tests/support_client/CMakeLists.txt",
     "add_library(testsupport_client INTERFACE)\ntarget_link_libraries(testsupport_client INTERFACE client_ui)",
     "`testsupport_client` links `client_ui`, " + UP),
    ("tests/support_qt/CMakeLists.txt",
     "add_library(testsupport_qt STATIC \"ModalDriver.cpp\")\n"
     "# target_link_libraries(testsupport_qt PUBLIC client_ui)\n"
     "target_link_libraries(testsupport_qt PUBLIC testsupport Qt6::Widgets)",
     None),
    ("tests/session/CMakeLists.txt", "gd_suite(test_session LIBS client_ui extra)",
     "`test_session` links `extra`, a target the layer table does not name"),
]


def fixture(scratch, files):
    root = Path(scratch).resolve()
    (root / "docs").mkdir()
    shutil.copy(ROOT / "docs" / "ARCHITECTURE.md", root / "docs")
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)
    return root


class LayerTable(unittest.TestCase):
    def assertRefused(self, faults, place, rule):
        if rule is None:
            self.assertEqual(faults, [])
        else:
            self.assertTrue(faults, f"{place} is not refused")
            self.assertTrue(faults[0].startswith(place), faults)
            self.assertIn(rule, faults[0])

    def test_includes(self):
        for source, line, rule in CASES:
            with self.subTest(source=source, include=line), tempfile.TemporaryDirectory() as scratch:
                files = dict.fromkeys(HEADERS, "") | LISTS
                files[source] = line + "\n"
                faults, _, _ = check_layers.check(fixture(scratch, files))
                place = f"{source}:1: {line}: " if rule not in (FOLDER, None) else source
                self.assertRefused(faults, place, rule)

    def test_link_edges(self):
        for lists, text, rule in LINK_CASES:
            with self.subTest(lists=lists, text=text), tempfile.TemporaryDirectory() as scratch:
                faults, _, _ = check_layers.check(fixture(scratch, LISTS | {lists: text + "\n"}))
                self.assertRefused(faults, f"{lists}: ", rule)

    def test_build_trees_are_not_sources(self):
        with tempfile.TemporaryDirectory() as scratch:
            files = {"build/CMakeCache.txt": f"CMAKE_CACHEFILE_DIR:INTERNAL={Path(scratch).resolve() / 'build'}\n", "build/gen/moc_Thing.cpp": '#include "client/ui/Main.h"\n',
                     ".git/hook.h": '#include "client/ui/Main.h"\n', "client/ui/Main.h": ""}
            faults, _, sources = check_layers.check(fixture(scratch, files))
            self.assertEqual((faults, sources), ([], 1))


    def test_a_cache_file_hides_only_its_own_build_tree(self):
        with tempfile.TemporaryDirectory() as scratch:
            root = Path(scratch).resolve()
            files = {"client/ui/Main.h": "", "platform/files/CMakeCache.txt": "",
                     "platform/files/IniFile.cpp": '#include "client/ui/Main.h"\n',
                     "out/CMakeCache.txt": f"CMAKE_CACHEFILE_DIR:INTERNAL={root / 'out'}\n",
                     "out/Gen.cpp": '#include "client/ui/Main.h"\n'}
            faults, _, _ = check_layers.check(fixture(scratch, files))
            self.assertEqual(len(faults), 1, faults)
            self.assertTrue(faults[0].startswith("platform/files/IniFile.cpp:1: "), faults)


# --- The build's record: a small CMake and Ninja project ------------------

TREE = {
    "CMakeLists.txt": ("cmake_minimum_required(VERSION 3.25)\nproject(tiny LANGUAGES CXX)\n"
                       "foreach(dir platform base typedfields client app tests/net)\n"
                       "  add_subdirectory(${dir})\nendforeach()\n"),
    "platform/CMakeLists.txt": ("add_library(platform STATIC files/IniFile.cpp files/IniFile.h text/DateTime.cpp)\n"
                                "target_include_directories(platform PUBLIC ${PROJECT_SOURCE_DIR})\n"),
    "platform/files/IniFile.cpp": '#include "platform/files/IniFile.h"\n#include "platform/text/DateTime.h"\n',
    "platform/files/IniFile.h": "#pragma once\n",
    "platform/text/DateTime.cpp": '#include "DateTime.h"\n',
    "platform/text/DateTime.h": "#pragma once\n#include <string>\n",
    "base/CMakeLists.txt": "add_library(base STATIC cadenas.cpp)\ntarget_link_libraries(base PUBLIC platform)\n",
    "base/cadenas.cpp": '#include "base/cadenas.h"\n#include "platform/files/IniFile.h"\n',
    "base/cadenas.h": "#pragma once\n",
    "typedfields/CMakeLists.txt": "add_library(typedfields STATIC uodat.cpp)\ntarget_link_libraries(typedfields PUBLIC base)\n",
    "typedfields/uodat.cpp": '#include "base/cadenas.h"\n',
    "client/CMakeLists.txt": "add_library(client STATIC HandlerIni.cpp)\ntarget_link_libraries(client PUBLIC base platform)\n",
    "client/HandlerIni.cpp": '#include "client/HandlerIni.h"\n#include "base/cadenas.h"\n',
    "client/HandlerIni.h": "#pragma once\n",
    # A file generated at configure time stands for the folder its build folder mirrors.
    "app/CMakeLists.txt": ("configure_file(version.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/version.cpp)\n"
                           "add_executable(gestor main.cpp ${CMAKE_CURRENT_BINARY_DIR}/version.cpp)\n"
                           "target_link_libraries(gestor PRIVATE client typedfields)\n"),
    "app/version.cpp.in": '#include "client/HandlerIni.h"\n',
    "app/main.cpp": '#include "typedfields/uodat.h"\nint main() {}\n',
    "typedfields/uodat.h": "#pragma once\n",
    "tests/net/CMakeLists.txt": "add_executable(test_net NetTest.cpp)\ntarget_link_libraries(test_net PRIVATE platform)\n",
    "tests/net/NetTest.cpp": '#include "platform/files/IniFile.h"\nint main() {}\n',
}
PLATFORM_LISTS = TREE["platform/CMakeLists.txt"]

# Each way past a text reading, in a file of its own: (files, the fault's start, the rule's text).
UP_CADENAS = "compiled in `platform`, read base/cadenas.h"
WALKS = [
    ({"platform/files/Comment.cpp": '#include /*x*/ "base/cadenas.h"\n'},
     "platform/files/Comment.cpp: " + UP_CADENAS, UP),
    ({"platform/files/Macro.cpp": '#define GD_UP "base/cadenas.h"\n#include GD_UP\n'},
     "platform/files/Macro.cpp: " + UP_CADENAS, UP),
    ({"platform/files/Digraph.cpp": '%:include "base/cadenas.h"\n'},
     "platform/files/Digraph.cpp: " + UP_CADENAS, UP),
    ({"platform/files/Continued.cpp": '#include \\\n"base/cadenas.h"\n'},
     "platform/files/Continued.cpp: " + UP_CADENAS, UP),
    ({"platform/files/Suffix.cpp": '#include "Extra.inc"\n', "platform/files/Extra.inc": '#include "base/cadenas.h"\n'},
     "platform/files/Suffix.cpp: " + UP_CADENAS + " (named in platform/files/Extra.inc)", UP),
    ({"platform/.extra/Extra.cpp": '#include "client/HandlerIni.h"\n'},
     "platform/.extra/Extra.cpp: compiled in `platform`, read client/HandlerIni.h", UP),
    ({}, "platform/.extra/Extra.cpp: compiled in `platform`, read platform/.extra/Extra.cpp", CONCERN_ROW),
    ({"platform/text/Order.cpp": '#define GD_DOWN <platform/files/IniFile.h>\n#include GD_DOWN\n'},
     "platform/text/Order.cpp: compiled in `platform`, read platform/files/IniFile.h", ORDER),
    ({"platform/files/Support.cpp": '#define GD_T "tests/support/Sandbox.h"\n#include GD_T\n',
      "tests/support/Sandbox.h": "#pragma once\n"},
     "platform/files/Support.cpp: compiled in `platform`, read tests/support/Sandbox.h", SUPPORT),
    ({"platform/files/Stray.cpp": '#define GD_L "lib/Thing.h"\n#include GD_L\n', "lib/Thing.h": ""},
     "platform/files/Stray.cpp: compiled in `platform`, read lib/Thing.h", "lib/Thing.h " + FOLDER),
    ({"app/CMakeLists.txt": TREE["app/CMakeLists.txt"] + "target_link_libraries(client PRIVATE typedfields)\n"},
     "app/CMakeLists.txt:4: `client` links `typedfields`", UP),
]
WALK_SOURCES = " ".join(path.split("/", 1)[1] for files, _, _ in WALKS for path in files
                        if path.startswith("platform/") and path.endswith(".cpp") and "/.extra/" not in path)
WALK_TREE = dict(TREE, **{k: v for files, _, _ in WALKS for k, v in files.items()})
WALK_TREE["platform/CMakeLists.txt"] = (PLATFORM_LISTS + f"target_sources(platform PRIVATE {WALK_SOURCES})\n"
                                        "target_sources(platform PRIVATE .extra/Extra.cpp)\n")
# Edges a text reading skips, and Qt where no row has it.
EDGES = [
    ({"client/CMakeLists.txt": TREE["client/CMakeLists.txt"] + "target_link_libraries(client PRIVATE $<LINK_ONLY:typedfields>)\n"},
     "client/CMakeLists.txt:3: `client` links `typedfields`", UP),
    # Qt as its package sets it up: a define per module, headers under qt6/.
    ({"base/CMakeLists.txt": TREE["base/CMakeLists.txt"] + "add_library(Qt6::Core INTERFACE IMPORTED)\n"
      "set_target_properties(Qt6::Core PROPERTIES INTERFACE_COMPILE_DEFINITIONS QT_CORE_LIB\n"
      "  INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/../qt/qt6)\n"
      "target_link_libraries(base PRIVATE Qt6::Core)\n",
      "../qt/qt6/QtCore/qglobal.h": "#pragma once\n",
      "base/Qt.cpp": "#include <QtCore/qglobal.h>\n"},
     "base/CMakeLists.txt:6: `base` links Qt", QT),
    ({}, "base/Qt.cpp: compiled in `base`, read /", QT),
]
EDGE_TREE = dict(TREE, **{k: v for files, _, _ in EDGES for k, v in files.items()})
EDGE_TREE["base/CMakeLists.txt"] = EDGE_TREE["base/CMakeLists.txt"] + "target_sources(base PRIVATE Qt.cpp)\n"
# Another target's objects, placed at the line that names them.
EDGE_TREE["tests/net/CMakeLists.txt"] = (TREE["tests/net/CMakeLists.txt"] + "\n"
                                         "target_sources(test_net PRIVATE $<TARGET_OBJECTS:client>)\n")
EDGES.append(({}, "tests/net/CMakeLists.txt:4: `test_net` names build/client/CMakeFiles/client.dir/HandlerIni.cpp.o",
              "target `test_net` includes `client`"))

# Uses that no include shows: a declaration written by hand, resolved only by
# the program's link, also through an IMPORTED library that is the client's archive.
SYMBOL_TREE = dict(TREE, **{
    "CMakeLists.txt": TREE["CMakeLists.txt"].replace("tests/net", "tests/net tests/support"),
    "platform/CMakeLists.txt": PLATFORM_LISTS + (
        "target_sources(platform PRIVATE files/Declared.cpp files/Weak.cpp)\n"
        "add_library(Up::client STATIC IMPORTED)\n"
        "set_target_properties(Up::client PROPERTIES IMPORTED_LOCATION ${PROJECT_BINARY_DIR}/client/libclient.a)\n"
        "target_link_libraries(platform PUBLIC Up::client)\n"),
    "platform/files/Declared.cpp": "bool IsNewer(int);\nbool CallsUp() { return IsNewer(1); }\n",
    "platform/files/Weak.cpp": "int Hook();\nint CallsHook() { return Hook(); }\n",
    "client/CMakeLists.txt": TREE["client/CMakeLists.txt"] + "target_sources(client PRIVATE Update.cpp)\n",
    "client/Update.cpp": "bool IsNewer(int v) { return v > 0; }\n__attribute__((weak)) int Hook() { return 0; }\n",
    "base/CMakeLists.txt": TREE["base/CMakeLists.txt"] + "target_sources(base PRIVATE Support.cpp)\n",
    "base/Support.cpp": "int SandboxValue();\nint CallsSandbox() { return SandboxValue(); }\n",
    "tests/support/CMakeLists.txt": "add_library(testsupport STATIC Sandbox.cpp)\ntarget_link_libraries(testsupport PUBLIC platform)\n",
    "tests/support/Sandbox.cpp": "int SandboxValue() { return 1; }\n",
})
SYMBOLS = [
    ("build/platform/CMakeFiles/platform.dir/files/Declared.cpp.o: `platform` uses `IsNewer(int)`, defined in `client`",
     UP),
    ("platform/CMakeLists.txt:6: `platform` links `client`", UP),
    ("build/base/CMakeFiles/base.dir/Support.cpp.o: `base` uses `SandboxValue()`, defined in `testsupport`",
     "target `base` uses test support"),
]
# A weak definition is the linker's to choose, so it is no edge.
SYMBOLS_KEPT = ["build/platform/CMakeFiles/platform.dir/files/Weak.cpp.o"]

# Paths that are not what they say: a link, the compiler's /proc/self/cwd (the
# build tree), a path shortened through a link, and a configured copy.
UP_HANDLER = "client/HandlerIni.h"
PLACE_TREE = dict(TREE, **{
    "platform/CMakeLists.txt": PLATFORM_LISTS + (
        "target_sources(platform PRIVATE files/Linked.cpp files/Proc.cpp files/ProcUp.cpp files/Short.cpp\n"
        "  files/Copied.cpp)\n"
        "configure_file(${PROJECT_SOURCE_DIR}/client/HandlerIni.h ${CMAKE_CURRENT_BINARY_DIR}/gen/CopyTable.h COPYONLY)\n"
        "target_include_directories(platform PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/gen)\n"),
    "client/HandlerIni.h": "#pragma once\nint HandlerVersion();\n",
    "client/sub/Keep.h": "",
    "platform/files/Linked.cpp": '#define GD_T "platform/files/RunTable.h"\n#include GD_T\n',
    "platform/files/Proc.cpp": '#include "/proc/self/cwd/../client/HandlerIni.h"\n',
    "platform/files/ProcUp.cpp": '#include "/proc/self/cwd/../../src/client/HandlerIni.h"\n',
    "platform/files/Short.cpp": '#include "platform/files/deep/../HandlerIni.h"\n',
    "platform/files/Copied.cpp": '#include "CopyTable.h"\n',
})
PLACE_LINKS = {"platform/files/RunTable.h": "../../client/HandlerIni.h", "platform/files/deep": "../../client/sub"}
PLACES = [
    ("platform/files/Linked.cpp: compiled in `platform`, read platform/files/RunTable.h, that is " + UP_HANDLER, UP),
    ("platform/files/Proc.cpp: compiled in `platform`, read /proc/self/client/HandlerIni.h, that is " + UP_HANDLER, UP),
    ("platform/files/ProcUp.cpp: compiled in `platform`, read /proc/src/client/HandlerIni.h, that is " + UP_HANDLER, UP),
    ("platform/files/Short.cpp: compiled in `platform`, read platform/files/HandlerIni.h", "is no file"),
    ("platform/files/Copied.cpp: compiled in `platform`, read build/platform/gen/CopyTable.h, a copy of " + UP_HANDLER,
     UP),
]

# One edge written wrong: a folder's link_libraries before its library is
# made closes a cycle, which CMake breaks in an order of its own.
CYCLE_TREE = dict(TREE, **{"platform/CMakeLists.txt": "link_libraries(client)\n" + PLATFORM_LISTS})


def write_tree(root, files, links=None):
    (root / "docs").mkdir(parents=True)
    shutil.copy(ROOT / "docs" / "ARCHITECTURE.md", root / "docs")
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)
    for path, target in (links or {}).items():
        (root / path).symlink_to(target)


def configure(root, build, generator="Ninja", query=True):
    if query:
        (build / check_layers.CODE_MODEL_QUERY).parent.mkdir(parents=True, exist_ok=True)
        (build / check_layers.CODE_MODEL_QUERY).touch()
    subprocess.run(["cmake", "-S", str(root), "-B", str(build), "-G", generator], check=True, capture_output=True)


def build_tree(scratch, files, links=None, query=True):
    """Configures and builds files with Ninja; the faults of the build's record."""
    root = Path(scratch).resolve() / "src"
    write_tree(root, files, links)
    configure(root, root / "build", query=query)
    subprocess.run(["cmake", "--build", str(root / "build")], check=True, capture_output=True)
    rules, concerns = check_layers.read_rules(root / "docs" / "ARCHITECTURE.md")
    return check_layers.check_build(root, root / "build", rules, concerns)[0]


def unfinished_tree(scratch):
    """What the check says of a tree built only in part and configured without
    the code model's query, and then of the same tree once its configure fails."""
    root = Path(scratch).resolve() / "src"
    write_tree(root, TREE)
    rules, concerns = check_layers.read_rules(root / "docs" / "ARCHITECTURE.md")
    configure(root, root / "build", query=False)
    subprocess.run(["cmake", "--build", str(root / "build"), "--target", "base"], check=True, capture_output=True)
    unbuilt = check_layers.check_build(root, root / "build", rules, concerns)[0]
    shutil.rmtree(root / "build" / ".cmake" / "api" / "v1" / "reply")
    with open(root / "CMakeLists.txt", "a") as lists:
        lists.write('message(FATAL_ERROR "no configure")\n')
    try:
        check_layers.check_build(root, root / "build", rules, concerns)
        broken = "passed"
    except check_layers.BuildError as error:
        broken = str(error)
    return unbuilt, broken


class BuildRecord(unittest.TestCase):
    """The faults of trees built at once: one that follows the rules (configured
    without the code model's query), one with each way round a text reading,
    one with the edges it skips, one with uses only symbols show, one with
    paths that are not what they say, one with a cycle, and one left unfinished."""

    @classmethod
    def setUpClass(cls):
        trees = [(TREE, None, False), (WALK_TREE, None, True), (EDGE_TREE, None, True), (SYMBOL_TREE, None, True),
                 (PLACE_TREE, PLACE_LINKS, True), (CYCLE_TREE, None, True)]
        cls.scratch = [tempfile.TemporaryDirectory() for _ in range(len(trees) + 1)]
        with ThreadPoolExecutor(len(cls.scratch)) as pool:
            built = [pool.submit(build_tree, cls.scratch[i].name, *tree) for i, tree in enumerate(trees)]
            unfinished = pool.submit(unfinished_tree, cls.scratch[-1].name)
            cls.clean, cls.walks, cls.edges, cls.symbols, cls.places, cls.cycle = (t.result() for t in built)
            cls.unfinished = unfinished.result()

    def assertFound(self, faults, start, rule):
        found = [f for f in faults if f.startswith(start)]
        self.assertTrue(found, f"no fault starts with {start!r}:\n" + "\n".join(faults))
        self.assertTrue(any(rule in f for f in found), found)

    def test_the_rules_kept(self):
        self.assertEqual(self.clean, [])

    def test_every_spelling_of_an_include(self):
        for _, start, rule in WALKS:
            with self.subTest(start):
                self.assertFound(self.walks, start, rule)

    def test_every_link_edge(self):
        for _, start, rule in EDGES:
            with self.subTest(start):
                self.assertFound(self.edges, start, rule)

    def test_symbols_used(self):
        for start, rule in SYMBOLS:
            with self.subTest(start):
                self.assertFound(self.symbols, start, rule)
        for start in SYMBOLS_KEPT:
            self.assertEqual([f for f in self.symbols if f.startswith(start)], [])

    def test_files_placed_by_what_they_are(self):
        for start, rule in PLACES:
            with self.subTest(start):
                self.assertFound(self.places, start, rule)

    def test_a_wrong_edge_is_told_once_where_it_was_written(self):
        self.assertFound(self.cycle, "platform/CMakeLists.txt:2 (the folder's link_libraries): `platform` links `client`",
                         UP)
        self.assertEqual(len(self.cycle), 1, self.cycle)

    def test_a_build_without_its_record_fails(self):
        unbuilt, broken = self.unfinished
        self.assertFound(unbuilt, "client/HandlerIni.cpp: compiled in `client`, but Ninja's dependency log has no record",
                         "build the tree")
        self.assertIn("configuring the tree again for one failed", broken)
        self.assertIn("no configure", broken)
        with tempfile.TemporaryDirectory() as scratch:
            root = Path(scratch).resolve()
            write_tree(root, TREE)
            (root / "make" / "Makefile").parent.mkdir()
            (root / "make" / "Makefile").touch()
            with self.assertRaisesRegex(check_layers.BuildError, "no build.ninja"):
                check_layers.check_build(root, root / "make", *check_layers.read_rules(root / "docs" / "ARCHITECTURE.md"))


if __name__ == "__main__":
    unittest.main()
