/*
 * Turns the sections of group files into a catalogue of programs and their files. THandlerList
 * picks the sections and hands the lines of each to a TItemIni, which reads its fields by key and
 * collects its files under numbered keys. When a program's FtpBase equals the file server's
 * address, its constructor also queries the server for missing digests and sizes, so building a
 * catalogue can take time, show message boxes and process window messages. A missing key reads as
 * empty text or a default number.
 */
#include "client/HandlerIni.h"

#include "base/UIniFileRes.h"
#include "base/aplicacion.h"
#include "base/cadenas.h"
#include "client/ClientContext.h"
#include "client/UCGIFileIo.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/text/DateTime.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/TextCodec.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kCompletingText = "Conectando al sistema de descargas a través de internet,\r\n"
                                        "descargando programas disponibles, un momento por favor...";
constexpr int kMaxNumberedFiles = 99;

// The value of the first line whose text before its first "=" is key, ignoring
// case; blanks around the "=" are part of the name and of the value.
std::optional<std::string> lineValue(const TStringList& lines, std::string_view key)
{
    for (const TStringList::Entry& line : lines) {
        // Only the first "=" splits: "urlmain=a?b=c" has the key "urlmain" and the value "a?b=c".
        const std::size_t eq = line.Text.find('=');
        if (eq != std::string::npos && SameText(std::string_view(line.Text).substr(0, eq), key))
            return line.Text.substr(eq + 1);
    }
    return std::nullopt;
}

std::string textValue(const TStringList& lines, std::string_view key)
{
    return lineValue(lines, key).value_or(std::string());
}

std::int32_t numberValue(const TStringList& lines, std::string_view key, std::int32_t defaultValue)
{
    // A missing key arrives here as empty text, which is no number, so it takes defaultValue too.
    return StrToIntDef(textValue(lines, key), defaultValue);
}

TDateTime dateValue(const TStringList& lines, std::string_view key)
{
    const std::string text = Trim(textValue(lines, key));
    TDateTime date = 0;
    if (text.empty() || !TryStrToDate(text, FormatSettings(), date))
        return 0;
    return date;
}

// Appends the file of the keys fichero<suffix>, size<suffix>, firmaMD5<suffix>
// and titfichero<suffix>; false when the location is empty or missing.
bool addFile(TOwnedList<TFileItem>& files, const TStringList& lines, const std::string& suffix)
{
    std::string location = textValue(lines, "fichero" + suffix);
    if (location.empty())
        return false;
    auto item =
        std::make_unique<TFileItem>(textValue(lines, "titfichero" + suffix), location,
                                    textValue(lines, "firmaMD5" + suffix), numberValue(lines, "size" + suffix, 0));
    // location is moved only now, after the item has been built from it.
    files.Add(std::move(location), std::move(item));
    return true;
}

// The size reply's digits as a count, 0 when they do not fit.
std::int32_t sizeFromDigits(const std::string& digits)
{
    std::int32_t value = 0;
    // 2147483648 is one more than the 32-bit value holds, so it gives 0, the mark of an unknown
    // size.
    return TryStrToInt(digits, value) ? value : 0;
}

} // namespace

TFileItem::TFileItem(std::string title, const std::string& filePath, std::string md5, std::int32_t size)
    : Title(std::move(title)), Size(size), MD5(std::move(md5))
{
    const std::unique_ptr<TStringList> parts = SplitToList(filePath, "/");
    const int count = parts->Count();
    if (count == 0)
        return;
    FileName = (*parts)[count - 1];
    // A single folder before the name is not kept: "dir/name" has no path.
    if (count >= 3) {
        std::string path = (*parts)[0];
        // Stops short of the last part, which is the name: "a/b/c.zip" has three parts and gives
        // the Path "a/b".
        for (int i = 1; i < count - 1; ++i)
            path += "/" + (*parts)[i];
        Path = Trim(path);
    }
}

bool TFileItem::IsHttp() const
{
    // substr cuts a count that runs past the end, so a Path shorter than four characters, even an
    // empty one, simply compares unequal.
    return LowerCase(Path.substr(0, 4)) == "http";
}

TItemIni::TItemIni(ClientContext& Context, const TStringList& values)
{
    Titulo = textValue(values, "titulo");
    Version = textValue(values, "version");
    Descripcion = textValue(values, "descripcion");
    FtpBase = textValue(values, "ftpbase");
    Documentacion = textValue(values, "documentacion");
    SizeDoc = numberValue(values, "sizedoc", 0);
    Fecha = dateValue(values, "fecha");
    Codigo = numberValue(values, "codigo", 0);
    FtpPort = numberValue(values, "port", 21);
    CodigoN = Trim(textValue(values, "codigon"));
    UrlMain = textValue(values, "urlmain");
    UrlCambios = textValue(values, "urlcambios");

    addFile(Files, values, "");
    // The unnumbered file above is optional, but the numbers must run without a gap: with fichero1
    // and fichero3 and no fichero2, the loop stops at 2 and the third file is not read.
    for (int n = 1; n <= kMaxNumberedFiles; ++n) {
        if (!addFile(Files, values, std::to_string(n)))
            break;
    }

    // CompleteFiles walks Files, so it has to come after the files have been added.
    if (FtpBase == Context.Servers.FileUrl)
        CompleteFiles(Context);
}

std::string TItemIni::GetFechaText() const
{
    return DateToStr(Fecha, FormatSettings());
}

TFileList TItemIni::FileList() const
{
    TFileList files;
    files.reserve(static_cast<std::size_t>(Files.Count()));
    for (int i = 0; i < Files.Count(); ++i)
        files.push_back(File(i));
    return files;
}

// Asks the file server for the digests and sizes the group file leaves out,
// from the last file to the first; a file the server cannot answer for is
// dropped with a warning.
void TItemIni::CompleteFiles(ClientContext& Context)
{
    Ui& ui = Context.ui;
    CursorGuard cursor(ui);
    ui.ShowInfoWindow(kCompletingText);
    // Hides the window on every way out, also when an exception leaves the function.
    const ScopeGuard window([&ui] { ui.HideInfoWindow(); });

    TCGIFileIo cgi(Context, nullptr, TConnectionErrors::Show);
    cgi.ConfigScript = DownloadCheckScript;

    // Counts down because a failing file is deleted at i: only entries already handled change
    // their place.
    for (int i = Files.Count() - 1; i >= 0; --i) {
        TFileItem* file = File(i);
        try {
            ui.ProcessMessages();
            if (file->MD5.empty()) {
                // MakeSID is given other text than FICHERO: here the path and name joined without
                // adding a slash, in the size request below the name alone.
                const std::string reply =
                    cgi.Query(UrlQuery{{"ACTION", "5"}, {"FICHERO", IncludeSlash(file->Path) + file->FileName}},
                              cgi.MakeSID(file->Path + file->FileName));
                // Blanks and line ends around the digest are dropped first. A reply that does not
                // leave exactly 32 characters is ignored without a warning, and MD5 stays empty.
                const std::string digest = KeepChars(reply, AlphaNumChars());
                if (digest.size() == 32)
                    file->MD5 = digest;
            }
            ui.ProcessMessages();
            if (file->Size == 0) {
                const std::string reply =
                    cgi.Query(UrlQuery{{"ACTION", "6"}, {"FICHERO", IncludeSlash(file->Path) + file->FileName}},
                              cgi.MakeSID(file->FileName));
                const std::string digits = KeepChars(reply, DigitChars());
                if (!digits.empty())
                    file->Size = sizeFromDigits(digits);
            }
        } catch (const std::exception& error) {
            // The name is read before the deletion, which destroys the item that file points to.
            ui.MessageDlg(FormatText("%s %s", {error.what(), DisplayText(file->FileName)}), MsgType::Warning, mbOK);
            Files.Delete(i);
        }
    }
}

void THandlerList::AddItem(std::unique_ptr<TItemIni> item)
{
    Items.Add(std::string(), std::move(item));
}

void THandlerList::AddGroup(const std::string& caption, const TIniFileRes& ini)
{
    Items.Add(caption);
    LoadAll(ini);
}

void THandlerList::LoadAll(const TIniFileRes& ini)
{
    // With three wildcards the length of the name alone decides, so a section such as "comun"
    // becomes an entry as well; having no titulo, it goes again in DropUnlistedEntries.
    LoadSections("", "***", ini);
}

void THandlerList::LoadSections(const std::string& prefix, const std::string& mask, const TIniFileRes& ini)
{
    if (mask.size() != 3)
        return;
    TStringList names;
    ini.GetSectionNames(names);
    for (const TStringList::Entry& entry : names) {
        const std::string& name = entry.Text;
        if (!prefix.empty() && name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // With an empty prefix drop is 1: "ABCD" is matched as "BCD", while "ABC" leaves "BC", too
        // short, and is skipped.
        const std::size_t drop = prefix.size() + 1;
        const std::string rest = name.size() > drop ? Trim(name.substr(drop)) : std::string();
        if (rest.size() < 3)
            continue;
        bool matches = true;
        // A "*" in the section name matches just as one in the mask does. Only the first three
        // characters count, and their letter case matters.
        for (std::size_t i = 0; i < 3; ++i) {
            if (mask[i] != '*' && rest[i] != '*' && mask[i] != rest[i])
                matches = false;
        }
        if (!matches)
            continue;
        TStringList lines;
        ini.GetSectionLines(name, lines);
        // The item copies its values out during construction, so lines may end with this pass. The
        // server queries of CompleteFiles also run inside this call.
        AddItem(std::make_unique<TItemIni>(context_, lines));
    }
}

TItemIni* THandlerList::Program(int index) const
{
    if (index < 0 || index >= Items.Count())
        return nullptr;
    return Items.Object(index);
}

void THandlerList::DropUnlistedEntries()
{
    // Runs backwards so that a deletion does not shift entries still to be checked.
    for (int i = Items.Count() - 1; i >= 0; --i) {
        if (!Items[i].empty())
            continue;
        const TItemIni* item = Items.Object(i);
        if (!item || item->Titulo.empty())
            Items.Delete(i);
    }
}
