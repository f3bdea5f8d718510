#!/usr/bin/env python3
"""The layer check on small trees under the project's own layer table: each
case adds a source with one include, or a few files, to a fixture tree, and
says which file the check must refuse and by which rule."""
import shutil
import sys
import tempfile
import unittest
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
            files = {"build/CMakeCache.txt": "", "build/gen/moc_Thing.cpp": '#include "client/ui/Main.h"\n',
                     ".git/hook.h": '#include "client/ui/Main.h"\n', "client/ui/Main.h": ""}
            faults, _, sources = check_layers.check(fixture(scratch, files))
            self.assertEqual((faults, sources), ([], 1))


if __name__ == "__main__":
    unittest.main()
