/*
 * Opens real message boxes, folder dialogs and an info window through QtUi and checks what they
 * show and what answer comes back. Box and folder calls return once the window is answered, so a
 * test first gives ModalDriver a handler and then makes the call; the handler runs while the
 * window is up, reads it and presses a button or key. Tables of parameters cover the button sets,
 * the keys, and choosing or cancelling a folder. The override cursor and the top-level windows
 * belong to the whole application, so the tests leave no cursor or info window behind.
 */
#include "platform/ui/QtUi.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"
#include "support_qt/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Texts of a shown box's buttons, left to right.
QStringList visibleButtonTexts(QMessageBox& box)
{
    QList<QAbstractButton*> buttons = box.buttons();
    // The list does not have to follow the layout, so the buttons are sorted by position. That
    // works once the box is laid out, which is why the tests call this from inside a handler.
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    QStringList texts;
    for (QAbstractButton* b : buttons)
        texts << b->text();
    return texts;
}

class QtUiTest : public ::testing::Test {
protected:
    QtUi ui;
};

// Texts are written with Qt's "&" shortcut mark, and click uses the same form, as in "&No".
struct BoxCase {
    MsgType type;
    unsigned buttons;
    QString caption;
    QMessageBox::Icon icon;
    QStringList texts; // left to right
    QString click;     // the button the user presses
    ModalResult result;
};

// GoogleTest finds this function through the parameter's namespace and uses it to describe a
// failing case, so it must stay in the same namespace as BoxCase.
void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << ToString(c.type) << " " << ButtonsToString(c.buttons) << ", clicks " << c.click.toStdString();
}

class QtUiBoxTest : public QtUiTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(QtUiBoxTest, ShowsSpanishCaptionAndButtonsAndAnswersWithTheClickedOne)
{
    const BoxCase& c = GetParam();
    ModalDriver driver;
    // The handler must be set before MessageDlg is called, as that call does not return until a
    // button has been pressed. It may capture locals by reference because it runs inside the call.
    driver.When<QMessageBox>("answer the box", [&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), c.caption);
        EXPECT_EQ(box.icon(), c.icon);
        EXPECT_EQ(box.text(), QString::fromUtf8("¿ Seguro ?"));
        EXPECT_EQ(visibleButtonTexts(box), c.texts);
        ClickButton(box, c.click);
    });
    EXPECT_EQ(ui.MessageDlg("¿ Seguro ?", c.type, c.buttons), c.result);
    EXPECT_TRUE(driver.Done());
}

// The button sets are flags, so their order in the code does not matter: the last row names Ignore
// first, yet Abort stays on the left. The caption and the icon follow the message type, not the
// buttons.
INSTANTIATE_TEST_SUITE_P(
    Boxes, QtUiBoxTest,
    ::testing::Values(
        BoxCase{MsgType::Confirmation,
                mbYes | mbNo,
                "Confirmación",
                QMessageBox::Question,
                {"&Sí", "&No"},
                "&No",
                ModalResult::No},
        BoxCase{MsgType::Confirmation,
                mbOK | mbCancel,
                "Confirmación",
                QMessageBox::Question,
                {"Aceptar", "Cancelar"},
                "Aceptar",
                ModalResult::OK},
        BoxCase{MsgType::Confirmation,
                mbAbort | mbRetry | mbIgnore,
                "Confirmación",
                QMessageBox::Question,
                {"&Abortar", "&Reintentar", "&Ignorar"},
                "&Reintentar",
                ModalResult::Retry},
        BoxCase{
            MsgType::Error, mbCancel, "Error", QMessageBox::Critical, {"Cancelar"}, "Cancelar", ModalResult::Cancel},
        BoxCase{MsgType::Warning, mbOK, "Aviso", QMessageBox::Warning, {"Aceptar"}, "Aceptar", ModalResult::OK},
        BoxCase{MsgType::Information,
                mbOK,
                "Información",
                QMessageBox::Information,
                {"Aceptar"},
                "Aceptar",
                ModalResult::OK},
        BoxCase{MsgType::Confirmation,
                mbIgnore | mbAbort,
                "Confirmación",
                QMessageBox::Question,
                {"&Abortar", "&Ignorar"},
                "&Abortar",
                ModalResult::Abort}));

struct KeyCase {
    unsigned buttons;
    Qt::Key key;
    ModalResult result;
};

// Shows the key by its name in failure messages, where the bare value would be just a number.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << ButtonsToString(c.buttons) << ", presses " << QKeySequence(c.key).toString().toStdString();
}

class QtUiKeyTest : public QtUiTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(QtUiKeyTest, EscAndEnterAnswerTheCancelAndDefaultButtons)
{
    const KeyCase& c = GetParam();
    ModalDriver driver;
    // The key goes to the box, not to a button, so it is the box that has to find the matching
    // answer.
    driver.When<QMessageBox>("press the key", [&](QMessageBox& box) { QTest::keyClick(&box, c.key); });
    EXPECT_EQ(ui.MessageDlg("texto", MsgType::Confirmation, c.buttons), c.result);
}

// Esc needs no Cancel button: with Yes and No it answers No, and with a lone OK it answers OK.
// Enter picks the default button, which for Abort, Retry and Ignore is Retry, not the first one.
INSTANTIATE_TEST_SUITE_P(Keys, QtUiKeyTest,
                         ::testing::Values(KeyCase{mbOK | mbCancel, Qt::Key_Escape, ModalResult::Cancel},
                                           KeyCase{mbYes | mbNo, Qt::Key_Escape, ModalResult::No},
                                           KeyCase{mbOK, Qt::Key_Escape, ModalResult::OK},
                                           KeyCase{mbOK | mbCancel, Qt::Key_Return, ModalResult::OK},
                                           KeyCase{mbYes | mbNo, Qt::Key_Return, ModalResult::Yes},
                                           KeyCase{mbAbort | mbRetry | mbIgnore, Qt::Key_Return, ModalResult::Retry}));

TEST_F(QtUiTest, EscDoesNotCloseAnAbortRetryIgnoreQuestion)
{
    ModalDriver driver;
    bool stillOpen = false;
    // None of the three answers is a plain way out, so neither Esc nor closing the window may
    // choose one for the user.
    driver.When<QMessageBox>("press Esc, then Ignore", [&](QMessageBox& box) {
        QTest::keyClick(&box, Qt::Key_Escape);
        // This is the way a click on the window's close mark takes. The visibility is read after
        // both attempts, so the one flag covers both.
        box.close();
        stillOpen = box.isVisible();
        // The box has to be answered in the end, or MessageDlg would go on waiting.
        ClickButton(box, "&Ignorar");
    });
    EXPECT_EQ(
        ui.MessageDlg("Error en la descarga del fichero: a.zip", MsgType::Confirmation, mbAbort | mbRetry | mbIgnore),
        ModalResult::Ignore);
    EXPECT_TRUE(stillOpen);
}

TEST_F(QtUiTest, BoxTextsShowCrLfAsOneLineBreak)
{
    ModalDriver driver;
    QString shown;
    driver.When<QMessageBox>("read", [&](QMessageBox& box) {
        shown = box.text();
        // With plain text the "<b>" of a file name stays visible as characters; otherwise Qt could
        // take it for markup.
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        // Ends the box without choosing a button, as the answer does not matter here.
        box.accept();
    });
    ui.MessageDlg("La descarga <b>a.exe</b>\r\n¿ Desea abrir este archivo ahora mismo ?\r\n", MsgType::Confirmation,
                  mbYes | mbNo);
    // The line break at the end is turned into "\n" too, not trimmed.
    EXPECT_EQ(shown, QString::fromUtf8("La descarga <b>a.exe</b>\n¿ Desea abrir este archivo ahora mismo ?\n"));
}

TEST_F(QtUiTest, ShowMessageCarriesTheApplicationTitleAndAceptar)
{
    ModalDriver driver;
    driver.When<QMessageBox>("read and close", [&](QMessageBox& box) {
        // ShowMessage takes no message type, so the title is the application's name and there is
        // no icon.
        EXPECT_EQ(box.windowTitle(), "GESTOR DE DESCARGAS");
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(visibleButtonTexts(box), QStringList{"Aceptar"});
        ClickButton(box, "Aceptar");
    });
    ui.ShowMessage("Hola");
    EXPECT_TRUE(driver.Done());
}

TEST_F(QtUiTest, ScreenCursorIsOneValueWhateverTheNesting)
{
    // Qt keeps override cursors on a stack for the whole application; one left behind by an
    // earlier test would spoil the checks below.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        CursorGuard outer(ui);
        {
            CursorGuard inner(ui);
            // The third request for the hourglass, after those of the two guards. If each had
            // pushed a cursor on Qt's stack, the inner guard's single step back to the default
            // would leave two there.
            ui.SetScreenCursor(ScreenCursorShape::HourGlass);
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The inner guard sets the default, as every guard does on its way out.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
    }
    // The outer guard sets the default a second time, which must do no harm with nothing left to
    // remove.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtUiTest, CursorGuardRestoresTheDefaultWhenAnExceptionLeaves)
{
    try {
        CursorGuard guard(ui);
        EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::HourGlass);
        // The guard is destroyed while the exception leaves the block, so the default is already
        // back when the checks below run.
        throw std::runtime_error("fallo");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtUiTest, InfoWindowShowsTheTextWithoutButtonsAndWithoutBlocking)
{
    ui.ShowInfoWindow("Conectando al sistema de descargas a través de internet,\r\nun momento por favor...");
    // ShowInfoWindow returns with the window still up and hands out no pointer, so the window is
    // looked up by its object name.
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "infoWindow" && w->isVisible())
            found = w;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->windowTitle(), QString::fromUtf8("Información"));
    EXPECT_FALSE(found->isModal());
    EXPECT_TRUE(found->findChildren<QAbstractButton*>().isEmpty());
    EXPECT_EQ(found->findChild<QLabel*>("infoText")->text(),
              QString::fromUtf8("Conectando al sistema de descargas a través de internet,\nun momento por favor..."));
    // No modal window may be active, or the rest of the program could not be used while the text
    // is shown.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    ui.HideInfoWindow();
    // Tests visibility and not existence, so a window that is hidden and one that is deleted both
    // pass.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "infoWindow" && w->isVisible());
    ui.HideInfoWindow(); // a second release does nothing
}

TEST_F(QtUiTest, BoxAskedWhileTheInfoWindowIsUpSurvivesItsRelease)
{
    ui.ShowInfoWindow("Conectando...");
    // The box has to be opened while the info window is the active one. Were it made a child of
    // the active window, it would be destroyed together with it.
    ASSERT_TRUE(WaitUntil(
        [] { return QApplication::activeWindow() && QApplication::activeWindow()->objectName() == "infoWindow"; }, 5000,
        "the info window to become active"));
    ModalDriver driver;
    driver.When<QMessageBox>("release the info window, then answer", [&](QMessageBox& box) {
        // Releases the info window while MessageDlg is still running; the box must stay usable and
        // give its answer.
        ui.HideInfoWindow();
        ClickButton(box, "Aceptar");
    });
    EXPECT_EQ(ui.MessageDlg("%s %s", MsgType::Warning, mbOK), ModalResult::OK);
}

TEST_F(QtUiTest, BoxWithoutButtonsGetsAceptar)
{
    ModalDriver driver;
    driver.When<QMessageBox>("answer", [&](QMessageBox& box) {
        EXPECT_EQ(visibleButtonTexts(box), QStringList{"Aceptar"});
        ClickButton(box, "Aceptar");
    });
    // An empty set of flags would leave the user nothing to press, so the box falls back to OK and
    // returns it.
    EXPECT_EQ(ui.MessageDlg("Aviso", MsgType::Warning, 0), ModalResult::OK);
}

TEST_F(QtUiTest, ProcessMessagesDeliversPendingEvents)
{
    bool delivered = false;
    // A queued call is just posted, even within the same thread, so the flag stays false until
    // events are processed.
    QMetaObject::invokeMethod(
        qApp, [&] { delivered = true; }, Qt::QueuedConnection);
    ui.ProcessMessages();
    EXPECT_TRUE(delivered);
}

// The parameter tells whether the user chooses the folder (true) or cancels (false).
class QtUiFolderTest : public QtUiTest, public ::testing::WithParamInterface<bool> {
protected:
    Sandbox sandbox;
};

TEST_P(QtUiFolderTest, FolderPickerOffersFoldersAndGivesTheChoiceOrEmpty)
{
    const bool choose = GetParam();
    const std::string folder = sandbox.File("destino");
    // The dialog picks existing folders, so the target must be there before it opens.
    std::filesystem::create_directories(folder);
    ModalDriver driver;
    driver.When<QFileDialog>("pick", [&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(),
                  QString::fromUtf8("Seleccione el directorio donde se descargarán los ficheros"));
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
        if (choose) {
            // Enters the folder without selecting anything in it; accepting then gives the folder
            // itself.
            dialog.setDirectory(QString::fromStdString(folder));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(&dialog, "accept");
        } else {
            dialog.reject();
        }
    });
    const std::string got =
        ui.BrowseForDirectory("Seleccione el directorio donde se descargarán los ficheros", sandbox.Path().string());
    // Cancelling gives an empty string, not the start folder, so a caller can tell the two apart.
    EXPECT_EQ(got, choose ? folder : std::string());
}

INSTANTIATE_TEST_SUITE_P(ChooseOrCancel, QtUiFolderTest, ::testing::Bool());

} // namespace
