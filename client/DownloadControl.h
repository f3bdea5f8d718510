#pragma once

class TDownloadRun;

// Where a download window's run stands, as the window's keys and buttons
// see it.
enum class TRunPhase {
    Idle,       // not started: the window may start it or leave
    Running,    // at work and not cancelled
    Cancelling, // cancelled, still at work: it returns at its next event
    Ended,      // returned without a cancel; the window is closing
    Cancelled,  // returned after a cancel; the window is closing
};

// What reaches the download window from the user or the session.
enum class TRunInput { StartStop, Escape, Enter, SessionEnd };

// What the download window does about an input.
enum class TRunAction {
    None,
    Start,     // checks the folder, runs the download, then closes
    AskCancel, // the run's cancel question; when confirmed it cancels and closes
    Cancel,    // cancels as a confirmed cancel does, without a question
    Close,     // closes the window (its close query still decides)
};

TRunPhase RunPhaseOf(const TDownloadRun& run);

// The download window's key and button table: Esc leaves an idle window
// and asks to cancel a run, Enter only starts, the start/stop button starts
// or asks. Nothing acts while a cancel is under way, and once the cancelled
// run returned only the session's end does. The window's Esc and Enter are
// always taken by the table.
TRunAction RunActionFor(TRunPhase phase, TRunInput input);
