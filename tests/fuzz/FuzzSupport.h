#pragma once

// Shared pieces of the fuzz targets. Every target is one libFuzzer entry
// point; an Exception of our own is the program's answer to bad input and
// is caught where the program catches it, anything else escapes and counts
// as a finding (a std::out_of_range, a failed check, a sanitizer report).

#include "platform/text/FormatSettings.h"
#include "support/FormatSettingsScope.h"
#include "support/HeadlessUi.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define GD_FUZZ_ENTRY extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#define GD_FUZZ_INIT extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)

// A broken promise of the code under test: reported and stopped, so the
// input is stored like a crash.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace fuzz {

// Answers nothing and shows nothing: the programs under test here ask no
// question, and a message is only the program's answer to bad input.
class SilentUi final : public HeadlessUi {
public:
    ModalResult MessageDlg(const std::string&, MsgType, unsigned) override { return ModalResult::Cancel; }
    void ShowMessage(const std::string&) override {}
};

inline std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The conventions the program meets: the Spanish defaults, English ones,
// and a locale writing dates with "-" and times with ".", so texts that
// must not follow the locale show it.
inline TFormatSettings Locale(std::uint8_t pick)
{
    switch (pick % 3) {
    case 1:
        return FormatSettingsScope::English();
    case 2: {
        TFormatSettings settings;
        settings.ShortDateFormat = "yyyy-mm-dd";
        settings.LongTimeFormat = "hh.nn.ss";
        settings.DateSeparator = '-';
        settings.TimeSeparator = '.';
        settings.DecimalSeparator = '.';
        settings.ThousandSeparator = ' ';
        return settings;
    }
    default:
        return FormatSettingsScope::Spanish();
    }
}

// A folder of our own for the targets that need files; made once per process.
std::string ScratchDir();

// Writes bytes to path, replacing it.
void WriteFile(const std::string& path, std::string_view bytes);

} // namespace fuzz
