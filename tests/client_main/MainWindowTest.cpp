/*
 * Checks the main window from the outside: captions, button states, sizes, tab order, the connect
 * button's two looks and the ways to close it. Each test calls Create() first and then reads the
 * live widgets, by object name or through the fixture's controls. Settings a test depends on are
 * written before Create(), and the window is shown before visibility, focus or closing is checked.
 * Tests that need a connection build on a fixture that runs a local sample site and points the
 * server settings at it.
 */
#include "MainFormFixture.h"

#include "platform/ui/QtText.h"
#include "support/MakerSite.h"
#include "support_qt/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <ostream>

namespace {

TEST_F(MainFormTest, CaptionIsTheTitleABlankAndTheProgramVersion)
{
    TMainForm& window = Create();
    // The test program carries no version section, so the caption ends with the blank.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("NORVEX Gestor de Descargas "));
    EXPECT_EQ(window.objectName(), QStringLiteral("MainForm"));
}

// One row of the button table. The name serves twice, as the object name to look up and as the
// suffix of the generated test's name, so it must be unique and hold only characters GoogleTest
// accepts there.
struct ButtonCase {
    const char* name;
    const char* text;
    const char* hint;
    bool enabled;
    bool bold;
};

// GoogleTest finds this overload by argument type and uses it in failure messages, where it would
// otherwise dump the struct's raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.name << " '" << c.text << "'";
}

class MainButtonsTest : public MainFormTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MainButtonsTest, FlatHandButtonsWithTheirCaptionsHintsAndStartStates)
{
    const ButtonCase& c = GetParam();
    TMainForm& window = Create();
    auto* button = window.findChild<QToolButton*>(c.name);
    // findChild returns null when no QToolButton has that object name, so the test must stop here
    // before the pointer is used.
    ASSERT_NE(button, nullptr) << c.name;
    // The comparison is exact: the "&" that marks the mnemonic is part of text(), and so are both
    // blanks in "Descargar  &fichero".
    EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.hint));
    EXPECT_EQ(button->isEnabled(), c.enabled);
    EXPECT_EQ(button->font().bold(), c.bold);
    EXPECT_TRUE(button->autoRaise());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->icon().isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, MainButtonsTest,
    ::testing::Values(ButtonCase{"btnConect", "&Conectar", "Conectar / Desconectar", true, false},
                      // The header shows no hint for the demonstration button.
                      ButtonCase{"btnDemos", "&Versiones de demostración", "", true, true},
                      ButtonCase{"btnSalir", "&Salir", "Salir del programa", true, false},
                      ButtonCase{"btmasinfo", "+ &Info", "Información de la descarga", false, true},
                      ButtonCase{"btcambios", "Ca&mbios", "Información sobre cambios realizados", false, true},
                      ButtonCase{"btnDownload", "Descargar  &fichero", "Descargar ficheros", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, NotConnectedStateAtStart)
{
    // Written before Create() so that the window finds these values when it starts; the user and
    // serial number are expected in the edits below.
    sandbox.Write("nxinicio.ini", "[DATOSDEF]\nUSUARIO=ana@example.com\nNUMSERIE=12-34-56-78\nHTTPPROTOCOL=S\n");
    TMainForm& window = Create();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_FALSE(Session().Connected());
    EXPECT_FALSE(Session().DemoMode());
    EXPECT_TRUE(controls->gbUser->isEnabled());
    for (QLineEdit* edit : {controls->edNumSerie, controls->edUsername, controls->edPassword})
        EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(controls->edUsername->text(), "ana@example.com");
    EXPECT_EQ(controls->edNumSerie->text(), "12-34-56-78");
    EXPECT_EQ(controls->lbProg->count(), 0);
    EXPECT_TRUE(controls->mmConex->toPlainText().isEmpty());
    // isVisible() is false for any child of a hidden window, so this check says something only
    // because the window has been shown.
    EXPECT_FALSE(controls->cbhttp->isVisible());
    // The window's own focusWidget() works without the window being active, so waiting for
    // exposure is enough here.
    EXPECT_EQ(window.focusWidget(), controls->lbProg);
    // The connect glyph is the one "&Conectar" shows.
    const qint64 startGlyph = controls->btnConect->icon().cacheKey();
    window.SetConnectButton(true);
    // Copies of one QIcon share a cache key, while an icon built anew gets another even from the
    // same picture. Equal keys therefore mean the same icon object was set again.
    EXPECT_EQ(controls->btnConect->icon().cacheKey(), startGlyph);
    EXPECT_EQ(Stored("DATOSDEF", "HTTPPROTOCOL"), "S");
}

TEST_F(MainFormTest, LayoutSizesAndFieldSettings)
{
    TMainForm& window = Create();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(728, 542));
    EXPECT_EQ(window.font().pointSize(), 8);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Within the width of the window frame, which is not known before it shows.
    EXPECT_LE((window.geometry().center() - screen.center()).manhattanLength(), 8) << "centred on the screen";
    EXPECT_EQ(controls->pnhead->height(), 102);
    EXPECT_EQ(controls->pninfofile->width(), 206);
    EXPECT_EQ(controls->GroupBox1->height(), 79);
    EXPECT_EQ(controls->gbUser->title(),
              QString::fromUtf8("Autentificacion (sólo usuarios registrados, descarga de actualizaciones)"));
    EXPECT_EQ(controls->gbficheros->title(), QString::fromUtf8(" Descargas disponibles "));
    EXPECT_EQ(controls->gbinfofile->title(), QString::fromUtf8(" Detalle del fichero seleccionado: "));
    EXPECT_EQ(controls->GroupBox1->title(), QString::fromUtf8(" Descripción "));
    EXPECT_EQ(controls->Label1->text(), QString::fromUtf8("Número de serie del programa:"));
    EXPECT_TRUE(controls->Label1->wordWrap());
    // Tests the one flag only, leaving the vertical alignment open.
    EXPECT_TRUE(controls->Label1->alignment() & Qt::AlignRight);
    EXPECT_EQ(controls->cbhttp->text(), QString::fromUtf8("Usar protocolo &web"));
    EXPECT_TRUE(controls->edNumSerie->font().bold());

    // Every typed character shows as "*".
    controls->edPassword->setText("clave");
    EXPECT_EQ(controls->edPassword->displayText(), QStringLiteral("*****"));

    for (QLineEdit* detail :
         {controls->ednombrefile, controls->edsizefile, controls->edverfile, controls->edfechafile}) {
        EXPECT_TRUE(detail->isReadOnly());
        EXPECT_FALSE(detail->hasFrame());
        // The TabFocus bit is also contained in StrongFocus and WheelFocus, so those fail too;
        // ClickFocus and NoFocus pass.
        EXPECT_FALSE(detail->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_TRUE(controls->mmConex->isReadOnly());
    EXPECT_EQ(controls->mmConex->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(MainFormTest, TabGoesFromSerialToUserToPassword)
{
    TMainForm& window = Create();
    window.show();
    // Being exposed is not enough here: QApplication::focusWidget() reports a widget only while
    // its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    controls->edNumSerie->setFocus();
    // The key goes to the window, and Qt passes it to whichever widget has focus, so the second
    // Tab starts from where the first one landed.
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), controls->edUsername);
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), controls->edPassword);
}

TEST_F(MainFormTest, ConnectButtonSwapsCaptionAndGlyph)
{
    TMainForm& window = Create();
    const qint64 connectGlyph = controls->btnConect->icon().cacheKey();
    window.SetConnectButton(false);
    EXPECT_EQ(controls->btnConect->text(), "&Desconectar");
    const qint64 disconnectGlyph = controls->btnConect->icon().cacheKey();
    EXPECT_FALSE(controls->btnConect->icon().isNull());
    EXPECT_NE(disconnectGlyph, connectGlyph);
    window.SetConnectButton(true);
    EXPECT_EQ(controls->btnConect->text(), "&Conectar");
    EXPECT_EQ(controls->btnConect->icon().cacheKey(), connectGlyph);
    // Going round a second time shows that the disconnect icon is also reused, not built on each
    // call.
    window.SetConnectButton(false);
    EXPECT_EQ(controls->btnConect->icon().cacheKey(), disconnectGlyph);
}

// One row of the exit table. The answer is used only when asked is true, so the NotConnected row
// carries None.
struct ExitCase {
    const char* name;
    bool connected;
    bool asked;
    ModalResult answer;
    bool closes;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.name;
}

// The main window on the sample maker site, so a test can connect.
class SiteMainFormTest : public MainFormTest {
protected:
    // The site is started once per test suite, and ExitTest, being a suite of its own, starts and
    // stops it separately.
    static void SetUpTestSuite() { SuiteSite::Start(); }
    static void TearDownTestSuite() { SuiteSite::Stop(); }
    void SetUp() override
    {
        // The site outlives the single test, so it is reset before each one. The settings follow
        // here because the test body calls Create() only after SetUp().
        SuiteSite::Reset();
        WriteServerSettings(SuiteSite::Get().BaseUrl());
    }
};

class ExitTest : public SiteMainFormTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, SalirAsksOnlyWhileConnected)
{
    const ExitCase& c = GetParam();
    TMainForm& window = Create();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (c.connected)
        ConnectAsCustomer();
    // The answer has to be registered before the click, since click() runs the button's handler
    // before it returns.
    if (c.asked)
        ui.Expect(MsgType::Confirmation, "Está seguro que desea salir y cerrar la conexión", c.answer, mbOK | mbCancel);
    controls->btnSalir->click();
    EXPECT_EQ(window.isVisible(), !c.closes);
    // Counting the boxes also catches a question that appears when none is expected.
    EXPECT_EQ(ui.Boxes().size(), c.asked ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitTest,
                         ::testing::Values(ExitCase{"NotConnected", false, false, ModalResult::None, true},
                                           ExitCase{"ConnectedOk", true, true, ModalResult::OK, true},
                                           ExitCase{"ConnectedCancel", true, true, ModalResult::Cancel, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SiteMainFormTest, CloseBoxNeverAsksEvenWhileConnected)
{
    TMainForm& window = Create();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ConnectAsCustomer();
    // Connecting must not have raised a box itself, or the last check could not be pinned on
    // closing.
    ASSERT_TRUE(ui.Boxes().empty());
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(MainFormTest, SalirKeyboardShortcutAltS)
{
    TMainForm& window = Create();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Alt+S comes from the "&" in "&Salir". The window is not connected, so no question stands
    // between the key and the closing.
    QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::AltModifier);
    // A mnemonic clicks its button after a short press animation.
    WaitUntil([&] { return !window.isVisible(); }, 5000, "the window to close");
}

} // namespace
