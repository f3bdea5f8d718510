#include "platform/Ui.h"

namespace {

// Used until the program or a test installs its own service: answers every
// box with Cancel and shows nothing.
class SilentUi final : public Ui {
public:
    ModalResult MessageDlg(const std::string&, MsgType, unsigned) override { return ModalResult::Cancel; }
    void ShowMessage(const std::string&) override {}
    std::string BrowseForDirectory(const std::string&, const std::string&) override { return {}; }
    void ShowInfoWindow(const std::string&) override {}
    void HideInfoWindow() override {}
    void ProcessMessages() override {}
    void SetScreenCursor(ScreenCursorShape shape) override { cursor_ = shape; }
    ScreenCursorShape GetScreenCursor() const override { return cursor_; }

private:
    ScreenCursorShape cursor_ = ScreenCursorShape::Default;
};

SilentUi silentUi;
Ui* installed = nullptr;

} // namespace

Ui& GetUi()
{
    return installed ? *installed : silentUi;
}

void SetUi(Ui* ui)
{
    installed = ui;
}
