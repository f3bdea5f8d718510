#include "base/LibUtils.h"

#include "base/aplicacion.h"
#include "base/nxlogger.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SysUtils.h"
#include "platform/TempDir.h"
#include "platform/Ui.h"

#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

// How a Windows program's start-up code reads each byte of a command line.
enum class QuoteState : char { Plain, Quoted, ProgramPlain, ProgramQuoted };

std::vector<QuoteState> QuoteStates(const std::string& line)
{
    std::vector<QuoteState> states(line.size() + 1, QuoteState::Plain);
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        if (!quoted && (line[i] == ' ' || line[i] == '\t'))
            break;
        states[i] = quoted ? QuoteState::ProgramQuoted : QuoteState::ProgramPlain;
        if (line[i] == '"')
            quoted = !quoted;
    }
    quoted = false;
    std::size_t slashes = 0;
    for (; i < line.size(); ++i) {
        states[i] = quoted ? QuoteState::Quoted : QuoteState::Plain;
        char c = line[i];
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"' && slashes % 2 == 0) {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                states[++i] = QuoteState::Quoted;
            else
                quoted = !quoted;
        }
        slashes = 0;
    }
    states[line.size()] = quoted ? QuoteState::Quoted : QuoteState::Plain;
    return states;
}

std::size_t TrailingBackslashes(const std::string& text)
{
    std::size_t count = 0;
    while (count < text.size() && text[text.size() - 1 - count] == '\\')
        ++count;
    return count;
}

// Backslashes that end a text are doubled, so that a quote right after them
// still ends the quoted argument.
std::string DoubleTrailingBackslashes(std::string text)
{
    text.append(TrailingBackslashes(text), '\\');
    return text;
}

bool QuoteFollows(const std::string& line, std::size_t pos)
{
    while (pos < line.size() && line[pos] == '\\')
        ++pos;
    return pos < line.size() && line[pos] == '"';
}

bool IsWebAddress(const std::string& url)
{
    std::size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    return SameText(scheme, "http") || SameText(scheme, "https");
}

} // namespace

void RunCommand(Ui& ui, const std::string& CommandLine)
{
    WriteLog(1, "Ejecuta comando: cpsw " + CommandLine);
    int code = StartProcess(SplitCommandLine(CommandLine));
    if (code != 0)
        ui.ShowMessage("CreateProcess. Error: " + IntToStr(code) + " " + SystemErrorText(code));
}

std::string RegReadClassesRoot(const std::string& Key)
{
    return RegistryDefaultValue(TRegistryRoot::ClassesRoot, Key);
}

std::string RegReadCurrentUser(const std::string& Key)
{
    return RegistryDefaultValue(TRegistryRoot::CurrentUser, Key);
}

std::string BrowserCommandLine(const std::string& Browser, const std::string& Url)
{
    // A quote inside the address could end its argument.
    std::string url;
    for (char c : Url) {
        if (c == '"')
            url += "%22";
        else
            url += c;
    }
    std::vector<QuoteState> states = QuoteStates(Browser);
    std::string line;
    if (Browser.find("%1") == std::string::npos) {
        line = Browser;
        if (states.back() == QuoteState::Quoted)
            line = DoubleTrailingBackslashes(line) + '"';
        return line + " \"" + DoubleTrailingBackslashes(url) + '"';
    }
    for (std::size_t i = 0; i < Browser.size();) {
        if (Browser.compare(i, 2, "%1") != 0) {
            line += Browser[i++];
            continue;
        }
        switch (states[i]) {
        case QuoteState::Quoted:
            line += QuoteFollows(Browser, i + 2) ? DoubleTrailingBackslashes(url) : url;
            break;
        case QuoteState::Plain:
            // Backslashes just before our opening quote must stay plain.
            line = DoubleTrailingBackslashes(line) + '"' + DoubleTrailingBackslashes(url) + '"';
            break;
        case QuoteState::ProgramQuoted:
            line += url;
            break;
        case QuoteState::ProgramPlain:
            line += '"' + url + '"';
            break;
        }
        i += 2;
    }
    return line;
}

void OpenInBrowser(Ui& ui, const std::string& Url)
{
    if (!IsWebAddress(Url)) {
        ui.MessageDlg("Sólo se pueden abrir en el explorador direcciones web (http o https): " + Url, MsgType::Error,
                     mbOK);
        return;
    }
    std::string browser = RegReadCurrentUser("Software\\classes\\http\\shell\\open\\command");
    if (browser.empty())
        browser = RegReadClassesRoot("http\\shell\\open\\command");
    if (browser.empty())
        browser = RegReadClassesRoot("htmlfile\\shell\\open\\command");
    if (browser.empty()) {
        ui.ShowMessage("No posee explorador de HTML predeterminado");
        return;
    }
    RunCommand(ui, BrowserCommandLine(browser, Url));
}

void OpenWithAssociation(Ui& ui, const std::string& FileName, const std::string& Params)
{
    if (FileName.empty())
        return;
    if (!FileExists(FileName)) {
        ui.MessageDlg("El fichero especificado no existe", MsgType::Error, mbCancel);
        return;
    }
    int result = ShellOpen(FileName, Params);
    if (result == NoAssociation)
        ui.MessageDlg("No hay ningún programa asociado para abrir este fichero", MsgType::Error, mbCancel);
    else if (result != ShellOk)
        ui.MessageDlg("Error al abrir el fichero " + IntToStr(result), MsgType::Error, mbCancel);
}

std::string GetWorkDirectory(const std::string& SubDir)
{
    std::string home = HomeDir();
    std::string fallback = (home.empty() ? std::string("/") : IncludeBackslash(home)) + SubDir;
    std::string dir = fallback;
    std::string temp = UserTempDir();
    if (!temp.empty())
        dir = SameText(temp, ProgramDir()) ? fallback : temp + SubDir;
    if (!dir.empty() && !DirectoryExists(dir) && !ForceDirectories(dir))
        dir.clear();
    return dir.empty() ? SubDir : dir;
}

bool BrowseForDirectory(Ui& ui, std::string& Dir, const void* Owner, const std::string& Title)
{
    bool result = false;
    try {
        std::string chosen = ui.BrowseForDirectory(Title.empty() ? "Seleccione el directorio" : Title, "");
        if (!chosen.empty()) {
            Dir = chosen;
            result = true;
        }
    } catch (const std::exception& e) {
        ui.MessageDlg(std::string("Error en la selección del directorio ") + e.what(), MsgType::Error,
                           mbCancel);
    }
    return result;
}

std::string Base64Encode(const std::string& Text)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((Text.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < Text.size(); i += 3) {
        unsigned group = static_cast<unsigned char>(Text[i]) << 16 | static_cast<unsigned char>(Text[i + 1]) << 8 |
                         static_cast<unsigned char>(Text[i + 2]);
        encoded += alphabet[group >> 18 & 63];
        encoded += alphabet[group >> 12 & 63];
        encoded += alphabet[group >> 6 & 63];
        encoded += alphabet[group & 63];
    }
    std::size_t rest = Text.size() - i;
    if (rest > 0) {
        unsigned group = static_cast<unsigned char>(Text[i]) << 16;
        if (rest == 2)
            group |= static_cast<unsigned char>(Text[i + 1]) << 8;
        encoded += alphabet[group >> 18 & 63];
        encoded += alphabet[group >> 12 & 63];
        encoded += rest == 2 ? alphabet[group >> 6 & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

std::string MakeTempFileName(const std::string& Prefix)
{
    std::string folder = UserTempDir();
    if (folder.empty())
        return {};
    std::string prefix = (Prefix.empty() ? std::string("nxtemp") : Prefix).substr(0, 3);
    for (char& c : prefix)
        if (c == '/')
            c = '_';
    std::string name = IncludeBackslash(folder) + prefix + "XXXXXX.tmp";
    int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

void AppendTextFile(const std::string& Source, const std::string& Target)
{
    if (!FileExists(Source))
        return;
    std::ofstream out(Target, std::ios::binary | std::ios::app);
    std::ifstream in(Source, std::ios::binary);
    if (!out || !in)
        return;
    // A line ends at CR LF, LF or a lone CR; the last one needs no end.
    std::string line;
    bool pending = false;
    char c;
    while (in.get(c)) {
        if (c == '\n' || c == '\r') {
            if (c == '\r' && in.peek() == '\n')
                in.get(c);
            out << line << "\r\n";
            line.clear();
            pending = false;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending)
        out << line << "\r\n";
    out.flush();
}
