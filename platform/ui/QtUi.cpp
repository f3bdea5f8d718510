/*
 * Carries out the program's dialogs, information window and cursor changes with Qt widgets.
 * MessageDlg builds a box with CreateMessageBox, runs it and lets ResultOf read the answer from a
 * property set on the clicked button. Once the session's end is requested, the methods that ask or
 * show something open no new window, and questions get the answer of SessionEndAnswer, so callers
 * don't wait for a user. Texts pass through ToQString and ToStdString, while the fixed button
 * captions are UTF-8.
 */
#include "platform/ui/QtUi.h"

#include "platform/SessionStop.h"
#include "platform/ui/QtText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <array>
#include <memory>

namespace {

struct ButtonText {
    MsgButton button;
    ModalResult result;
    const char* text;
};

// In the order the boxes show them.
constexpr std::array<ButtonText, 7> buttonTexts{{
    {mbYes, ModalResult::Yes, "&Sí"},
    {mbNo, ModalResult::No, "&No"},
    {mbOK, ModalResult::OK, "Aceptar"},
    {mbCancel, ModalResult::Cancel, "Cancelar"},
    {mbAbort, ModalResult::Abort, "&Abortar"},
    {mbRetry, ModalResult::Retry, "&Reintentar"},
    {mbIgnore, ModalResult::Ignore, "&Ignorar"},
}};

const char* const resultProperty = "gdModalResult";

// Texts are written with CR LF line breaks; a label wants LF alone.
QString fromLines(const std::string& text)
{
    return ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QMessageBox::Icon iconOf(MsgType type)
{
    switch (type) {
    case MsgType::Warning:
        return QMessageBox::Warning;
    case MsgType::Error:
        return QMessageBox::Critical;
    case MsgType::Information:
        return QMessageBox::Information;
    case MsgType::Confirmation:
        return QMessageBox::Question;
    case MsgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Boxes belong to the window the user is working in.
QWidget* ownerWindow(const QWidget* infoWindow = nullptr)
{
    QWidget* active = QApplication::activeWindow();
    // The information window goes away on its own; nothing may hang on it.
    if (active && active == infoWindow)
        return active->parentWidget();
    return active;
}

} // namespace

// Custom has no caption of its own and takes the application's name, which is what ShowMessage
// boxes show.
QString MessageCaption(MsgType type)
{
    switch (type) {
    case MsgType::Warning:
        return QStringLiteral("Aviso");
    case MsgType::Error:
        return QStringLiteral("Error");
    case MsgType::Information:
        return QStringLiteral("Información");
    case MsgType::Confirmation:
        return QStringLiteral("Confirmación");
    case MsgType::Custom:
        break;
    }
    return QCoreApplication::applicationName();
}

QtUi::~QtUi()
{
    delete infoWindow_.data();
    SetScreenCursor(ScreenCursorShape::Default);
}

// The caller owns the box; MessageDlg and ShowMessage hold it in a unique_ptr, so it goes at once
// and does not wait for its parent to be destroyed.
QMessageBox* QtUi::CreateMessageBox(const std::string& text, MsgType type, unsigned buttons, QWidget* parent)
{
    // A box needs a way out.
    if ((buttons & (mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore)) == 0)
        buttons = mbOK;
    auto* box = new QMessageBox(parent);
    box->setIcon(iconOf(type));
    box->setWindowTitle(MessageCaption(type));
    box->setText(fromLines(text));
    box->setTextFormat(Qt::PlainText);
    // One role for all keeps the buttons in the order given above.
    for (const ButtonText& b : buttonTexts) {
        if (!(buttons & b.button))
            continue;
        QPushButton* button = box->addButton(QString::fromUtf8(b.text), QMessageBox::ActionRole);
        button->setProperty(resultProperty, static_cast<int>(b.result));
    }
    // Finds a button by the result stored on it, or null when the box lacks that one, so the loops
    // below can try candidates in turn.
    auto buttonFor = [box](ModalResult result) -> QAbstractButton* {
        for (QAbstractButton* button : box->buttons())
            if (button->property(resultProperty).toInt() == static_cast<int>(result))
                return button;
        return nullptr;
    };
    // Enter answers OK, else Yes, else Retry; Esc and the close button
    // answer Cancel, else No, else OK.
    for (ModalResult r : {ModalResult::OK, ModalResult::Yes, ModalResult::Retry}) {
        if (auto* button = qobject_cast<QPushButton*>(buttonFor(r))) {
            box->setDefaultButton(button);
            break;
        }
    }
    // A Yes and No box takes Yes on Enter and No on Esc; with Cancel added, Esc gives Cancel.
    for (ModalResult r : {ModalResult::Cancel, ModalResult::No, ModalResult::OK}) {
        if (QAbstractButton* button = buttonFor(r)) {
            box->setEscapeButton(button);
            break;
        }
    }
    return box;
}

// Without a clicked button the answer is Cancel, even for a box that offers no such button.
ModalResult QtUi::ResultOf(const QMessageBox& box)
{
    const QAbstractButton* clicked = box.clickedButton();
    if (!clicked || !clicked->property(resultProperty).isValid())
        return ModalResult::Cancel;
    return static_cast<ModalResult>(clicked->property(resultProperty).toInt());
}

// Walks a fixed preference and returns the first button the box offers: Yes with No gives No, and
// Abort with Retry and Ignore gives Abort.
ModalResult QtUi::SessionEndAnswer(unsigned buttons)
{
    // Retry last: a loop that asks again would get it again.
    for (MsgButton b : {mbCancel, mbNo, mbAbort, mbOK, mbIgnore, mbYes, mbRetry}) {
        if (buttons & b) {
            for (const ButtonText& t : buttonTexts)
                if (t.button == b)
                    return t.result;
        }
    }
    return ModalResult::OK; // a box without buttons gets "Aceptar"
}

ModalResult QtUi::MessageDlg(const std::string& text, MsgType type, unsigned buttons)
{
    if (SessionStopRequested())
        return SessionEndAnswer(buttons);
    std::unique_ptr<QMessageBox> box(CreateMessageBox(text, type, buttons, ownerWindow(infoWindow_)));
    // The stop request is tested again after exec, since the session's end can begin while the box
    // is open; a button the user did click still counts.
    box->exec();
    // Closed by the session's end rather than by the user.
    if (!box->clickedButton() && SessionStopRequested())
        return SessionEndAnswer(buttons);
    return ResultOf(*box);
}

void QtUi::ShowMessage(const std::string& text)
{
    if (SessionStopRequested())
        return;
    std::unique_ptr<QMessageBox> box(CreateMessageBox(text, MsgType::Custom, mbOK, ownerWindow(infoWindow_)));
    box->exec();
}

std::string QtUi::BrowseForDirectory(const std::string& title, const std::string& startDir)
{
    if (SessionStopRequested())
        return {};
    // A cancelled dialog gives an empty string too, so callers cannot tell it from the session's
    // end.
    return ToStdString(QFileDialog::getExistingDirectory(ownerWindow(infoWindow_), ToQString(title),
                                                         ToQString(startDir), QFileDialog::ShowDirsOnly));
}

void QtUi::ShowInfoWindow(const std::string& text)
{
    // Nothing new shows once the session's end has begun, as with the boxes.
    if (SessionStopRequested())
        return;
    // The window is built once; later calls while it is up only change its text and size.
    if (!infoWindow_) {
        auto* window = new QDialog(ownerWindow());
        window->setObjectName(QStringLiteral("infoWindow"));
        window->setWindowTitle(MessageCaption(MsgType::Information));
        auto* layout = new QHBoxLayout(window);
        auto* icon = new QLabel(window);
        const int size = window->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, window);
        icon->setPixmap(window->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        auto* label = new QLabel(window);
        label->setObjectName(QStringLiteral("infoText"));
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(icon);
        layout->addWidget(label, 1);
        infoWindow_ = window;
    }
    infoWindow_->findChild<QLabel*>(QStringLiteral("infoText"))->setText(fromLines(text));
    infoWindow_->adjustSize();
    // Unlike exec, show returns at once; the window gets painted when events are next processed,
    // for instance by ProcessMessages.
    infoWindow_->show();
}

void QtUi::HideInfoWindow()
{
    // Destroys the window with its labels; with none up this deletes a null pointer, which does
    // nothing.
    delete infoWindow_.data();
}

void QtUi::ProcessMessages()
{
    // Handles pending events and returns, so event handlers can run in the middle of the caller's
    // work.
    QCoreApplication::processEvents();
}

void QtUi::SetScreenCursor(ScreenCursorShape shape)
{
    // Qt keeps override cursors on a stack. Skipping an unchanged shape keeps pushes and pops
    // paired: two HourGlass calls push once, and a single Default takes it off.
    if (shape == cursor_)
        return;
    if (shape == ScreenCursorShape::HourGlass)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    cursor_ = shape;
}
