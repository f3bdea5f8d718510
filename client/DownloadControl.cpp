#include "client/DownloadControl.h"

#include "client/DownloadRun.h"

TRunPhase RunPhaseOf(const TDownloadRun& run)
{
    if (run.RunTag() == 0)
        return TRunPhase::Idle;
    if (!run.Running())
        return TRunPhase::Ended;
    return run.Cancelled() ? TRunPhase::Cancelling : TRunPhase::Running;
}

TRunAction RunActionFor(TRunPhase phase, TRunInput input)
{
    switch (phase) {
    case TRunPhase::Idle:
        return input == TRunInput::StartStop || input == TRunInput::Enter ? TRunAction::Start : TRunAction::Close;
    case TRunPhase::Running:
        if (input == TRunInput::SessionEnd)
            return TRunAction::Cancel;
        return input == TRunInput::Enter ? TRunAction::None : TRunAction::AskCancel;
    case TRunPhase::Cancelling:
        return TRunAction::None;
    case TRunPhase::Ended:
        // The run's end closes the window; a close it refused leaves the
        // question of leaving, which a cancelled run no longer asks.
        if (input == TRunInput::SessionEnd)
            return TRunAction::Close;
        return input == TRunInput::Enter ? TRunAction::None : TRunAction::AskCancel;
    }
    return TRunAction::None;
}
