// The catalogue loader: a group file of any bytes made into programs and
// their files, under each prefix and mask the main window asks for.

#include "FuzzSupport.h"

#include "base/UIniFileRes.h"
#include "client/ClientContext.h"
#include "client/HandlerIni.h"

namespace {

fuzz::SilentUi silent;
ClientContext context(silent);

} // namespace

GD_FUZZ_INIT
{
    // No program names the file server: asking it for digests and sizes is
    // network work (the server replies have a target of their own).
    context.Servers.FileUrl = "\n";
    return 0;
}

GD_FUZZ_ENTRY
{
    FuzzedDataProvider input(data, size);
    FormatSettings() = fuzz::Locale(input.ConsumeIntegral<std::uint8_t>());
    const std::string prefix = input.ConsumeRandomLengthString(8);
    const std::string mask = input.ConsumeRandomLengthString(4);
    TStringList lines;
    lines.SetText(input.ConsumeRemainingBytesAsString());
    const TIniFileRes ini(lines);

    THandlerList list(context);
    list.AddGroup("Grupo", ini);
    list.LoadSections(prefix, mask, ini);
    for (int i = -1; i <= list.Count(); ++i) {
        TItemIni* program = list.Program(i);
        if (!program)
            continue;
        (void)program->GetFechaText();
        for (int f = 0; f < program->Files.Count(); ++f) {
            const TFileItem* file = program->File(f);
            FUZZ_CHECK(file != nullptr);
            FUZZ_CHECK(file->FileName.find('/') == std::string::npos);
            (void)file->IsHttp();
        }
    }
    return 0;
}
