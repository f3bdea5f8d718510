#pragma once

#include "platform/Ui.h"

#include <string>

// A Ui with no screen: no folder picker, no information window, no message
// loop, the default cursor. A subclass says how boxes are answered.
class HeadlessUi : public Ui {
public:
    std::string BrowseForDirectory(const std::string&, const std::string&) override { return {}; }
    void ShowInfoWindow(const std::string&) override {}
    void HideInfoWindow() override {}
    void ProcessMessages() override {}
    void SetScreenCursor(ScreenCursorShape) override {}
    ScreenCursorShape GetScreenCursor() const override { return ScreenCursorShape::Default; }
};
