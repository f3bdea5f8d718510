#include "UpdateWindow.h"

#include "client/ClientContext.h"
#include "client/ui/fudptools.h"
#include "support/ScriptedUi.h"
#include "support_qt/TextFit.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QChar ellipsis(0x2026);

struct PathRow {
    const char* path;
    bool whole; // fits the file line whole
};

// "Actualizando programa" with the largest counts and paths of every length:
// every text whole, a path too long for the line elided in the middle, so
// its start and the installer's name stay, and whole in the tooltip.
TEST(UpdateWindowTexts, EveryTextFitsAndALongPathKeepsItsEnds)
{
    ScriptedUi ui;
    ClientContext context{ui};
    TfudptoolsIo window(context);
    const UpdateControls controls(window);
    ASSERT_NE(controls.lbFile, nullptr);
    ASSERT_NE(controls.lbzeplod, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Actualizando programa");
    window.HTTPWorkBegin(TWorkMode::wmRead, 999999999);
    window.HTTPWork(TWorkMode::wmRead, 999999999);
    EXPECT_EQ(controls.lbzeplot->text(), "999.999.999 bytes");
    EXPECT_EQ(controls.lbzeplod->text(), "999.999.999 bytes");

    const PathRow rows[] = {
        {"/tmp/gestor-descargas-0/kpxconta_setup.bin", true},
        // 60 characters: fits the line.
        {"/home/cliente/Descargas/NORVEX/actualizaciones/gestor2.3.bin", true},
        {"/home/cliente.empresa/Documentos/Programas de gestión/NORVEX/DESCARGAS/"
         "actualizaciones de 2024/gestor_descargas_2.3.0.0_instalacion.bin",
         false},
    };
    for (const PathRow& row : rows) {
        const QString path = QString::fromUtf8(row.path);
        SCOPED_TRACE(row.path);
        window.ShowFile(row.path);
        for (const std::string& misfit : TextMisfits(window))
            ADD_FAILURE() << misfit;
        if (row.whole) {
            EXPECT_EQ(controls.lbFile->text(), path);
            continue;
        }
        const QString shown = controls.lbFile->text();
        ASSERT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
        EXPECT_TRUE(path.startsWith(shown.section(ellipsis, 0, 0)));
        EXPECT_TRUE(shown.endsWith("gestor_descargas_2.3.0.0_instalacion.bin")) << shown.toStdString();
        EXPECT_EQ(controls.lbFile->toolTip(), path);
    }
}

} // namespace
