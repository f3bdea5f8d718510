#!/usr/bin/env python3
"""The layer check on small trees under the project's own layer table: each
case is one source with one include, and whether the check must refuse it."""
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_layers  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]

# (source, include line, refused)
CASES = [
    ("platform/files/IniFile.cpp", '#include "base/cadenas.h"', True),
    ("platform/net/HttpClient.cpp", '#include "platform/files/IniFile.h"', False),
    ("platform/net/HttpClient.cpp", '#include "platform/ui/QtUi.h"', True),
    ("platform/net/HttpClient.cpp", "#include <QString>", True),
    ("platform/ui/QtUi.cpp", '#include "platform/net/HttpClient.h"', False),
    ("platform/ui/QtUi.cpp", "#include <QWidget>", False),
    ("platform/ui/QtUi.cpp", '#include "base/cadenas.h"', True),
    ("base/cadenas.cpp", "#include <QString>", True),
    ("typedfields/uodat.cpp", '#include "base/cadenas.h"', False),
    ("client/DownloadRun.cpp", '#include "typedfields/uodat.h"', True),
    ("client/DownloadRun.cpp", '#include "client/ui/Main.h"', True),
    ("client/DownloadRun.cpp", '#include "ui_Main.h"', True),
    ("client/ui/Main.cpp", '#include "base/cadenas.h"', False),
    ("client/ui/Main.cpp", '#include "ui_Main.h"', False),
    ("client/ui/Main.cpp", '#include "typedfields/uodat.h"', True),
    ("app/main.cpp", '#include "typedfields/uodat.h"', False),
    ("client/DownloadRun.cpp", '#include "support/Sandbox.h"', True),
    ("tests/support/Sandbox.h", '#include "client/ServerSettings.h"', True),
    ("tests/support/Sandbox.h", '#include "support_typedfields/TypedFieldFakes.h"', True),
    ("tests/support_client/SampleServerSettings.h", '#include "client/ServerSettings.h"', False),
    ("tests/support_client/SampleServerSettings.h", '#include "support/Sandbox.h"', False),
    ("tests/support_typedfields/TypedFieldFakes.h", '#include "client/ServerSettings.h"', True),
    ("tests/support_qt/ModalDriver.h", '#include "client/ui/Main.h"', True),
    ("tests/support_qt/MainWindowTest.h", '#include "client/ui/Main.h"', False),
]
HEADERS = ["base/cadenas.h", "platform/files/IniFile.h", "platform/ui/QtUi.h", "platform/net/HttpClient.h",
           "typedfields/uodat.h", "client/ui/Main.h", "client/ServerSettings.h", "tests/support/Sandbox.h",
           "tests/support_typedfields/TypedFieldFakes.h", "forms/Main.ui"]


class LayerTable(unittest.TestCase):
    def test_cases(self):
        for source, line, refused in CASES:
            with self.subTest(source=source, include=line), tempfile.TemporaryDirectory() as scratch:
                root = Path(scratch).resolve()
                (root / "docs").mkdir()
                shutil.copy(ROOT / "docs" / "ARCHITECTURE.md", root / "docs")
                for path in HEADERS + [source]:
                    (root / path).parent.mkdir(parents=True, exist_ok=True)
                    (root / path).touch()
                (root / source).write_text(line + "\n")
                faults, _, _ = check_layers.check(root)
                self.assertEqual(bool(faults), refused, faults)
                if refused:
                    self.assertTrue(faults[0].startswith(f"{source}:1: {line}: "), faults[0])


if __name__ == "__main__":
    unittest.main()
