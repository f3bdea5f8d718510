#include "client/DownloadControl.h"

#include "client/DownloadRun.h"

TRunPhase RunPhaseOf(const TDownloadRun& run)
{
    if (run.RunTag() == 0)
        return TRunPhase::Idle;
    if (!run.Running())
        return run.Cancelled() ? TRunPhase::Cancelled : TRunPhase::Ended;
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
        // question of leaving.
        if (input == TRunInput::SessionEnd)
            return TRunAction::Close;
        return input == TRunInput::Enter ? TRunAction::None : TRunAction::AskCancel;
    case TRunPhase::Cancelled:
        // The cancel was confirmed already: nothing is asked again.
        return input == TRunInput::SessionEnd ? TRunAction::Close : TRunAction::None;
    }
    return TRunAction::None;
}
