#pragma once

#include "client/ui/DownloadFrame.h"
#include "support_download/DownloadServers.h"
#include "support_qt/ModalDriver.h"

#include <functional>
#include <string>

// The download tests' servers and program, with the windows shown as the
// main window shows them.
class DownloadTest : public DownloadServerTest {
protected:
    void SetUp() override;

    // Shows the window modally, presses "&Iniciar", then runs further steps;
    // returns when the window has closed.
    void Run(TDownloadFrame& window, const std::function<void(ModalDriver&)>& steps = {});

    // Runs the window and, once when holds during the run, presses "&Cancelar"
    // and confirms the question.
    void RunAndCancel(TDownloadFrame& window, const std::string& what,
                      const std::function<bool(TDownloadFrame&)>& when);
    // What a run cancelled during its first file's transfer leaves.
    void ExpectCancelledInFirstFile(TDownloadFrame& window);

    static std::string Cell(TDownloadFrame& window, int row, int column);
    static std::string Verified(TDownloadFrame& window, int row) { return Cell(window, row, 3); }
};
