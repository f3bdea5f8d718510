/*
 * Answers the dialogs of the code under test from queues and records what was shown. Message boxes
 * and plain messages both become a Box that passes through answer(), which notes it, compares it
 * with the front of expected_ and removes that entry only on a match. Folder questions have a
 * queue of their own. Each disagreement is a non-fatal gtest failure, so the code under test still
 * gets a reply and runs on; the destructor then reports whatever is left in the queues.
 */
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Gives the button bit that belongs to an answer, so an answer can be tested against a box's
// button set. None has no bit: its 0 never passes that test.
unsigned buttonOf(ModalResult result)
{
    switch (result) {
    case ModalResult::Yes:
        return mbYes;
    case ModalResult::No:
        return mbNo;
    case ModalResult::OK:
        return mbOK;
    case ModalResult::Cancel:
        return mbCancel;
    case ModalResult::Abort:
        return mbAbort;
    case ModalResult::Retry:
        return mbRetry;
    case ModalResult::Ignore:
        return mbIgnore;
    case ModalResult::None:
        break;
    }
    return 0;
}

std::string describe(const ScriptedUi::Box& box)
{
    if (box.Plain)
        return "message \"" + box.Text + "\"";
    return ToString(box.Type) + " box \"" + box.Text + "\" " + ButtonsToString(box.Buttons);
}

std::string describe(const ScriptedUi::Expected& e)
{
    if (e.Plain)
        return "message \"" + e.Text + "\"";
    // A prefix is marked by dots inside the quotes and an open button set by [any], as in: error
    // box "Cannot open..." [any] answered OK.
    return ToString(e.Type) + " box \"" + e.Text + (e.Prefix ? "...\" " : "\" ") +
           (e.Buttons ? ButtonsToString(e.Buttons) : "[any]") + " answered " + ToString(e.Answer);
}

} // namespace

std::string ToString(MsgType type)
{
    switch (type) {
    case MsgType::Warning:
        return "warning";
    case MsgType::Error:
        return "error";
    case MsgType::Information:
        return "information";
    case MsgType::Confirmation:
        return "confirmation";
    case MsgType::Custom:
        break;
    }
    return "custom";
}

std::string ToString(ModalResult result)
{
    switch (result) {
    case ModalResult::None:
        return "None";
    case ModalResult::OK:
        return "OK";
    case ModalResult::Cancel:
        return "Cancel";
    case ModalResult::Abort:
        return "Abort";
    case ModalResult::Retry:
        return "Retry";
    case ModalResult::Ignore:
        return "Ignore";
    case ModalResult::Yes:
        return "Yes";
    case ModalResult::No:
        return "No";
    }
    return "?";
}

std::string ButtonsToString(unsigned buttons)
{
    std::string text = "[";
    // The names follow the order of this list, whatever order the caller combined the bits in:
    // mbCancel | mbYes gives "[Yes,Cancel]", and 0 gives "[]".
    for (ModalResult r : {ModalResult::Yes, ModalResult::No, ModalResult::OK, ModalResult::Cancel, ModalResult::Abort,
                          ModalResult::Retry, ModalResult::Ignore}) {
        if (buttons & buttonOf(r)) {
            if (text.size() > 1)
                text += ",";
            text += ToString(r);
        }
    }
    return text + "]";
}

ScriptedUi::ScriptedUi() = default;

ScriptedUi::~ScriptedUi()
{
    // A box that differed from its expectation left it in the queue, so one mismatch can be
    // reported twice: when it was shown and again here.
    for (const Expected& e : expected_)
        ADD_FAILURE() << "expected " << describe(e) << " was never shown";
    if (!folders_.empty())
        ADD_FAILURE() << folders_.size() << " queued folder answer(s) never asked for";
}

ScriptedUi& ScriptedUi::Expect(MsgType type, std::string text, ModalResult answer, unsigned buttons)
{
    Expected e;
    e.Type = type;
    e.Text = std::move(text);
    e.Answer = answer;
    e.Buttons = buttons;
    return Expect(std::move(e));
}

ScriptedUi& ScriptedUi::Expect(Expected expected)
{
    expected_.push_back(std::move(expected));
    return *this;
}

ScriptedUi& ScriptedUi::ExpectMessage(std::string text)
{
    // Type stays Custom because answer() does not compare it for plain messages. OK and mbOK match
    // the box that ShowMessage builds, so the check of the answer against the buttons passes.
    Expected e;
    e.Text = std::move(text);
    e.Answer = ModalResult::OK;
    e.Buttons = mbOK;
    e.Plain = true;
    return Expect(std::move(e));
}

ScriptedUi& ScriptedUi::QueueFolder(std::string folder)
{
    folders_.push_back(std::move(folder));
    return *this;
}

ModalResult ScriptedUi::answer(Box box)
{
    // The cursor is copied now, since later SetScreenCursor calls change cursor_ but must not
    // alter what this box recorded.
    box.Cursor = cursor_;
    // Recorded before any check, so Boxes() also holds the boxes that fail the test.
    boxes_.push_back(box);
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected " << describe(box) << "; answered Cancel";
        return ModalResult::Cancel;
    }
    const Expected& next = expected_.front();
    // rfind with position 0 only tries the very start, so it is a "begins with" test: "Cannot
    // open: denied" matches the prefix "Cannot open: ".
    const bool textMatches = next.Prefix ? box.Text.rfind(next.Text, 0) == 0 : box.Text == next.Text;
    const bool matches = next.Plain == box.Plain && textMatches && (box.Plain || next.Type == box.Type) &&
                         (next.Buttons == 0 || next.Buttons == box.Buttons);
    // The expectation stays at the front here, so the next box is compared with the same one.
    if (!matches) {
        ADD_FAILURE() << "shown " << describe(box) << "\n   expected " << describe(next) << "; answered Cancel";
        return ModalResult::Cancel;
    }
    // Taken out of the queue before OnShow runs: the hook may queue more expectations or cause
    // another box, which must meet the following entry. The reference next is dead once the front
    // is popped.
    Expected taken = std::move(expected_.front());
    expected_.pop_front();
    // An answer the user could not have clicked fails the test. The expectation is already used up
    // by then, and its OnShow does not run.
    if (!(box.Buttons & buttonOf(taken.Answer))) {
        ADD_FAILURE() << "scripted answer " << ToString(taken.Answer) << " is not a button of " << describe(box)
                      << "; answered Cancel";
        return ModalResult::Cancel;
    }
    if (taken.OnShow)
        taken.OnShow();
    return taken.Answer;
}

ModalResult ScriptedUi::MessageDlg(const std::string& text, MsgType type, unsigned buttons)
{
    Box box;
    box.Type = type;
    box.Text = text;
    box.Buttons = buttons;
    return answer(std::move(box));
}

void ScriptedUi::ShowMessage(const std::string& text)
{
    Box box;
    box.Text = text;
    box.Buttons = mbOK;
    box.Plain = true;
    answer(std::move(box));
}

std::string ScriptedUi::BrowseForDirectory(const std::string& title, const std::string& startDir)
{
    // Noted before the queue is looked at, so an unexpected question appears in FolderQuestions()
    // too.
    folderQuestions_.push_back({title, startDir});
    if (folders_.empty()) {
        ADD_FAILURE() << "unexpected folder question \"" << title << "\"; answered as cancelled";
        return {};
    }
    std::string folder = std::move(folders_.front());
    folders_.pop_front();
    return folder;
}

void ScriptedUi::ShowInfoWindow(const std::string& text)
{
    infoWindows_.push_back(text);
    infoVisible_ = true;
}

void ScriptedUi::HideInfoWindow()
{
    infoVisible_ = false;
}

void ScriptedUi::ProcessMessages()
{
    // Counted before the hook runs, so a hook that reads ProcessMessagesCalls() sees the current
    // call included.
    ++processCalls_;
    if (processHook_)
        processHook_();
}

void ScriptedUi::SetScreenCursor(ScreenCursorShape shape)
{
    cursorChanges_.push_back(shape);
    cursor_ = shape;
}
