#pragma once

#include "platform/Ui.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The Ui service for tests. It records every box, cursor change, message
// pump, information window and folder question, and answers boxes and
// folder questions from queues the test fills beforehand. It never throws
// (exceptions must not cross Qt's event dispatch): a box that was not
// expected, or that differs from the next expected one, fails the test and
// is answered Cancel.
//
// The code under test is handed it (directly or through a client context);
// destruction fails the test for expectations left unused.
class ScriptedUi final : public Ui {
public:
    // One box as the code under test showed it.
    struct Box {
        MsgType Type = MsgType::Custom;
        std::string Text;
        unsigned Buttons = 0;
        bool Plain = false;                                    // ShowMessage
        ScreenCursorShape Cursor = ScreenCursorShape::Default; // cursor while it showed
    };

    // A box the test expects next. Buttons 0 accepts any set of buttons.
    struct Expected {
        MsgType Type = MsgType::Custom;
        std::string Text;
        ModalResult Answer = ModalResult::Cancel;
        unsigned Buttons = 0;
        bool Plain = false;
        // Text is only the box's beginning (for texts that end with a
        // system's error message).
        bool Prefix = false;
        // Runs while the box "is shown", before it answers.
        std::function<void()> OnShow;
    };

    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // Queues the next expected message box and its answer. The answer must be
    // one of the box's buttons.
    ScriptedUi& Expect(MsgType type, std::string text, ModalResult answer, unsigned buttons = 0);
    ScriptedUi& Expect(Expected expected);
    // Queues the next expected ShowMessage text.
    ScriptedUi& ExpectMessage(std::string text);
    // Queues the answer of the next folder question ("" = the user cancels).
    ScriptedUi& QueueFolder(std::string folder);

    // Runs on every ProcessMessages (window tests pump Qt's events here).
    void SetProcessMessagesHook(std::function<void()> hook) { processHook_ = std::move(hook); }

    size_t PendingBoxes() const { return expected_.size(); }
    const std::vector<Box>& Boxes() const { return boxes_; }
    // Every shape set, in order, repeats included.
    const std::vector<ScreenCursorShape>& CursorChanges() const { return cursorChanges_; }
    int ProcessMessagesCalls() const { return processCalls_; }
    // Texts of every information window shown, and whether one is up now.
    const std::vector<std::string>& InfoWindows() const { return infoWindows_; }
    bool InfoWindowVisible() const { return infoVisible_; }
    struct FolderQuestion {
        std::string Title;
        std::string StartDir;
    };
    const std::vector<FolderQuestion>& FolderQuestions() const { return folderQuestions_; }

    ModalResult MessageDlg(const std::string& text, MsgType type, unsigned buttons) override;
    void ShowMessage(const std::string& text) override;
    std::string BrowseForDirectory(const std::string& title, const std::string& startDir) override;
    void ShowInfoWindow(const std::string& text) override;
    void HideInfoWindow() override;
    void ProcessMessages() override;
    void SetScreenCursor(ScreenCursorShape shape) override;
    ScreenCursorShape GetScreenCursor() const override { return cursor_; }

private:
    ModalResult answer(Box box);

    std::deque<Expected> expected_;
    std::deque<std::string> folders_;
    std::vector<Box> boxes_;
    std::vector<ScreenCursorShape> cursorChanges_;
    std::vector<std::string> infoWindows_;
    std::vector<FolderQuestion> folderQuestions_;
    std::function<void()> processHook_;
    ScreenCursorShape cursor_ = ScreenCursorShape::Default;
    int processCalls_ = 0;
    bool infoVisible_ = false;
};

// Readable names for failure messages.
std::string ToString(MsgType type);
std::string ToString(ModalResult result);
std::string ButtonsToString(unsigned buttons);
