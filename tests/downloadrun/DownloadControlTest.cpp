// The download window's key and button table, and where a run stands, without
// a window.
#include "FakeView.h"

#include "client/DownloadControl.h"
#include "client/DownloadRun.h"
#include "support_download/DownloadServers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

const char* name(TRunPhase phase)
{
    switch (phase) {
    case TRunPhase::Idle:
        return "Idle";
    case TRunPhase::Running:
        return "Running";
    case TRunPhase::Cancelling:
        return "Cancelling";
    case TRunPhase::Ended:
        return "Ended";
    case TRunPhase::Cancelled:
        return "Cancelled";
    }
    return "?";
}

const char* name(TRunInput input)
{
    switch (input) {
    case TRunInput::StartStop:
        return "StartStop";
    case TRunInput::Escape:
        return "Escape";
    case TRunInput::Enter:
        return "Enter";
    case TRunInput::SessionEnd:
        return "SessionEnd";
    }
    return "?";
}

const char* name(TRunAction action)
{
    switch (action) {
    case TRunAction::None:
        return "None";
    case TRunAction::Start:
        return "Start";
    case TRunAction::AskCancel:
        return "AskCancel";
    case TRunAction::Cancel:
        return "Cancel";
    case TRunAction::Close:
        return "Close";
    }
    return "?";
}

struct KeyCase {
    TRunPhase phase;
    TRunInput input;
    TRunAction action;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << name(c.phase) << " + " << name(c.input) << " -> " << name(c.action);
}

class KeyTableTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTableTest, EachInputDoesWhatItsPhaseAllows)
{
    EXPECT_STREQ(name(RunActionFor(GetParam().phase, GetParam().input)), name(GetParam().action));
}

using P = TRunPhase;
using I = TRunInput;
using A = TRunAction;

INSTANTIATE_TEST_SUITE_P(Table, KeyTableTest,
                         ::testing::Values(
                             // Idle: the button and Enter start, Esc and the session's end leave.
                             KeyCase{P::Idle, I::StartStop, A::Start}, KeyCase{P::Idle, I::Enter, A::Start},
                             KeyCase{P::Idle, I::Escape, A::Close}, KeyCase{P::Idle, I::SessionEnd, A::Close},
                             // Running: the button and Esc ask; Enter does nothing; the session's end cancels unasked.
                             KeyCase{P::Running, I::StartStop, A::AskCancel},
                             KeyCase{P::Running, I::Escape, A::AskCancel}, KeyCase{P::Running, I::Enter, A::None},
                             KeyCase{P::Running, I::SessionEnd, A::Cancel},
                             // A cancel under way: nothing more, not even a second cancel.
                             KeyCase{P::Cancelling, I::StartStop, A::None}, KeyCase{P::Cancelling, I::Escape, A::None},
                             KeyCase{P::Cancelling, I::Enter, A::None}, KeyCase{P::Cancelling, I::SessionEnd, A::None},
                             // Returned: a window still open asks before it goes; the session's end closes it.
                             KeyCase{P::Ended, I::StartStop, A::AskCancel}, KeyCase{P::Ended, I::Escape, A::AskCancel},
                             KeyCase{P::Ended, I::Enter, A::None}, KeyCase{P::Ended, I::SessionEnd, A::Close},
                             // Returned after a cancel: nothing more is asked; the session's end closes it.
                             KeyCase{P::Cancelled, I::StartStop, A::None}, KeyCase{P::Cancelled, I::Escape, A::None},
                             KeyCase{P::Cancelled, I::Enter, A::None}, KeyCase{P::Cancelled, I::SessionEnd, A::Close}),
                         [](const auto& info) { return std::string(name(info.param.phase)) + name(info.param.input); });

class RunPhaseTest : public DownloadServerTest {
protected:
    FakeView view;
};

// A run goes from idle to running, to cancelling once cancelled in a
// progress event, and returns cancelled; a run that is never cancelled ends.
TEST_F(RunPhaseTest, FollowsTheRunFromItsStartToItsEnd)
{
    for (const bool cancel : {false, true}) {
        FtpProgram({PrgFile("conta/2024/conta_datos.zip")});
        view.folder = sandbox.Path().string() + (cancel ? "/cancelado" : "");
        std::filesystem::create_directories(view.folder);
        TFtpDownloadRun run(ctx, view, Inputs(), files);
        EXPECT_STREQ(name(RunPhaseOf(run)), "Idle");
        std::vector<TRunPhase> seen;
        ui.SetProcessMessagesHook([&] {
            if (seen.empty() || seen.back() != RunPhaseOf(run))
                seen.push_back(RunPhaseOf(run));
            if (cancel && !run.Cancelled()) {
                run.CancelRun();
                seen.push_back(RunPhaseOf(run));
            }
        });
        run.DownloadAll();
        ui.SetProcessMessagesHook({});
        seen.push_back(RunPhaseOf(run));
        std::vector<std::string> names;
        names.reserve(seen.size());
        for (const TRunPhase phase : seen)
            names.emplace_back(name(phase));
        EXPECT_EQ(names, cancel ? (std::vector<std::string>{"Running", "Cancelling", "Cancelled"})
                                : (std::vector<std::string>{"Running", "Ended"}))
            << (cancel ? "cancelled" : "whole");
    }
}

} // namespace
