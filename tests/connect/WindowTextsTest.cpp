/*
 * Checks that the main window's texts fit their widgets while disconnected, connected as a
 * customer and showing the demonstration list, and that the login group keeps its geometry
 * throughout. Long values are typed or set directly, then the misfits are collected from the form.
 */
#include "ConnectFixture.h"

#include "base/aplicacion.h"
#include "support_qt/TextFit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A long login: serial, a 30-character e-mail and a 20-character password.
const char* const kSerial = "KPX-2024-0001-0042";
const char* const kEmail = "contabilidad.norte@kpx-soft.es";
const char* const kPassword = "Clave-Segura-2024-XY";

class MainWindowTextsTest : public ConnectTest {
protected:
    void ExpectFits() const
    {
        // ADD_FAILURE does not stop the test, so one run reports every misfit found.
        for (const std::string& misfit : TextMisfits(*form))
            ADD_FAILURE() << misfit;
    }
    // Where the login group puts its edits.
    std::vector<QRect> LoginLayout() const
    {
        // Geometry is relative to the parent widget, so moving the window does not change it.
        return {controls->Label1->geometry(), controls->edNumSerie->geometry(), controls->edUsername->geometry(),
                controls->edPassword->geometry(), controls->btnConect->geometry()};
    }
    // The detail of the selected program with the largest values it shows.
    void LargestDetail() const
    {
        // Call this after selecting a row, because the selection writes the detail edits itself.
        controls->ednombrefile->setText("kpxconta_setup.bin");
        controls->edsizefile->setText("999.999.999 bytes");
        controls->edverfile->setText("24.10.3.1500");
        controls->edfechafile->setText("31/12/2024");
    }
};

TEST_F(MainWindowTextsTest, EveryTextFitsDisconnectedAndConnectedAndTheLoginKeepsItsPlace)
{
    Create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The caption alone: nothing after it.
    EXPECT_EQ(form->windowTitle().toStdString(), "NORVEX Gestor de Descargas " + GetProgramVersionText());
    TypeLogin(kSerial, kEmail, kPassword);

    // Notices an edit that cuts the text, which would make the fit check too easy.
    ASSERT_EQ(controls->edUsername->text().size(), 30);
    ASSERT_EQ(controls->edPassword->text().size(), 20);
    ExpectFits();
    // "Número de serie del programa:" takes two lines, as drawn.
    const QFontMetrics label(controls->Label1->font());
    const int height =
        label.boundingRect(controls->Label1->contentsRect(), Qt::TextWordWrap, controls->Label1->text()).height();
    // The text's height can be a little under two full line spacings, hence the rounding: 30 over
    // 16 is 1.875 and gives 2.
    EXPECT_EQ(std::lround(double(height) / label.lineSpacing()), 2);
    const std::vector<QRect> disconnected = LoginLayout();

    // The long login is there for its width; connecting takes the sample customer's data.
    TypeLogin("CONTA-1234-5678-9ABC");
    controls->btnConect->click();
    ExpectCustomerConnected();
    controls->lbProg->setCurrentRow(1);
    ASSERT_FALSE(controls->ednombrefile->text().isEmpty());
    ExpectFits();
    TypeLogin(kSerial, kEmail, kPassword);
    LargestDetail();
    ExpectFits();
    EXPECT_EQ(LoginLayout(), disconnected);

    controls->btnConect->click();
    ExpectNotConnected();
    controls->btnDemos->click();
    ExpectDemoConnected();
    controls->lbProg->setCurrentRow(1);
    LargestDetail();
    ExpectFits();
    EXPECT_EQ(LoginLayout(), disconnected);
}

} // namespace

namespace {

// Run by scripts/screenshots: the main window connected, a program selected.
TEST_F(MainWindowTextsTest, DISABLED_Screenshot)
{
    Create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TypeLogin("CONTA-1234-5678-9ABC");
    controls->btnConect->click();
    ExpectCustomerConnected();
    controls->lbProg->setCurrentRow(1);
    // Runs the event loop so that pending repaints are done before the picture is taken.
    QTest::qWait(50);
    EXPECT_TRUE(SaveScreenshot(*form, "main-window"));
}

} // namespace
