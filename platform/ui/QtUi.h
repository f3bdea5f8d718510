#pragma once

#include "platform/Ui.h"

#include <QPointer>
#include <QWidget>

#include <string>

class QMessageBox;

// The Ui service on Qt Widgets: Spanish message boxes, the folder picker, the
// non-modal information window, message pumping and the screen cursor. The
// program's application object holds one for the whole run. While the
// session ends, no box or folder picker waits on the user.
class QtUi final : public Ui {
public:
    QtUi() = default;
    ~QtUi() override;

    ModalResult MessageDlg(const std::string& text, MsgType type, unsigned buttons) override;
    void ShowMessage(const std::string& text) override;
    std::string BrowseForDirectory(const std::string& title, const std::string& startDir) override;
    void ShowInfoWindow(const std::string& text) override;
    void HideInfoWindow() override;
    void ProcessMessages() override;
    // The one place that sets Qt's override cursor: at most one entry of
    // Qt's cursor stack is ours, so nested guards cannot leave it behind.
    void SetScreenCursor(ScreenCursorShape shape) override;
    ScreenCursorShape GetScreenCursor() const override { return cursor_; }

    // The box MessageDlg would show, not yet shown (the caller owns it).
    // Buttons keep the order Yes, No, OK, Cancel, Abort, Retry, Ignore.
    static QMessageBox* CreateMessageBox(const std::string& text, MsgType type, unsigned buttons,
                                         QWidget* parent = nullptr);
    // The answer a button of such a box stands for.
    static ModalResult ResultOf(const QMessageBox& box);
    // While the session ends (SessionEnd) boxes are not shown: a box with
    // these buttons answers Cancel, else No, else Abort, else OK.
    static ModalResult SessionEndAnswer(unsigned buttons);

private:
    ScreenCursorShape cursor_ = ScreenCursorShape::Default;
    QPointer<QWidget> infoWindow_;
};

// The caption of a box of the given type; the application's title for Custom.
QString MessageCaption(MsgType type);
