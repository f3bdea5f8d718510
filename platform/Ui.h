#pragma once

#include <string>

// Kinds of message box, with the captions "Aviso", "Error", "Información"
// and "Confirmación"; Custom has no caption of its own.
enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message box, combined as a set.
enum MsgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};

// What a modal window or box ended with.
enum class ModalResult { None, OK, Cancel, Abort, Retry, Ignore, Yes, No };

enum class ScreenCursorShape { Default, HourGlass };

// The user-interface service that all non-window code goes through, so that
// tests can answer every box from a script. The Qt implementation lives in
// platform/ui; a scripted one in tests. It is handed to whoever asks
// questions; nothing reaches for it any other way.
class Ui {
public:
    virtual ~Ui() = default;

    // Modal message box of the given type with the given buttons.
    virtual ModalResult MessageDlg(const std::string& text, MsgType type, unsigned buttons) = 0;
    // Plain message box with the application's title and "Aceptar".
    virtual void ShowMessage(const std::string& text) = 0;
    // Folder picker; the empty text when the user cancels.
    virtual std::string BrowseForDirectory(const std::string& title, const std::string& startDir) = 0;
    // Non-modal information window without buttons; Hide removes it.
    virtual void ShowInfoWindow(const std::string& text) = 0;
    virtual void HideInfoWindow() = 0;
    // Lets the window system deliver pending events (paint, clicks, keys).
    virtual void ProcessMessages() = 0;
    virtual void SetScreenCursor(ScreenCursorShape shape) = 0;
    virtual ScreenCursorShape GetScreenCursor() const = 0;
};

// Sets the screen cursor for a scope and restores the default on every exit.
class CursorGuard {
public:
    explicit CursorGuard(Ui& ui, ScreenCursorShape shape = ScreenCursorShape::HourGlass) : ui_(ui)
    {
        ui_.SetScreenCursor(shape);
    }
    ~CursorGuard() { ui_.SetScreenCursor(ScreenCursorShape::Default); }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    Ui& ui_;
};
