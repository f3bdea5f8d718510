// shell_probe regread hkcr|hkcu KEY  -> prints the key's default value
// shell_probe browse URL              -> OpenInBrowser; prints the boxes shown
#include "base/LibUtils.h"
#include "support/HeadlessUi.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Prints every box instead of showing it.
class PrintingUi final : public HeadlessUi {
public:
    ModalResult MessageDlg(const std::string& text, MsgType, unsigned) override
    {
        std::printf("box: %s\n", text.c_str());
        return ModalResult::Cancel;
    }
    void ShowMessage(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }
};

} // namespace

int main(int argc, char** argv)
{
    PrintingUi ui;
    if (argc == 4 && std::strcmp(argv[1], "regread") == 0) {
        std::string value =
            std::strcmp(argv[2], "hkcu") == 0 ? RegReadCurrentUser(argv[3]) : RegReadClassesRoot(argv[3]);
        std::printf("%s", value.c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "browse") == 0) {
        OpenInBrowser(ui, argv[2]);
        return 0;
    }
    std::fprintf(stderr, "usage: shell_probe regread hkcr|hkcu KEY | browse URL\n");
    return 2;
}
