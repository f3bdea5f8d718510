#include "base/LibUtils.h"

#include "base/aplicacion.h"
#include "base/nxlogger.h"
#include "platform/SysUtils.h"
#include "platform/TempDir.h"
#include "platform/Ui.h"
#include "platform/UniqueFd.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"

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

// A program name whose opening quote is never closed would take in everything
// after it, the address too. The quote is closed where the program plainly
// ends: before the blank that leads to the first "%1", else at the end.
std::string CloseProgramQuote(const std::string& browser)
{
    if (browser.empty())
        return browser;
    // The last byte belongs to the program, and leaves its quote open.
    const QuoteState last = QuoteStates(browser)[browser.size() - 1];
    const bool quoteChar = browser.back() == '"';
    if (!(last == QuoteState::ProgramQuoted && !quoteChar) && !(last == QuoteState::ProgramPlain && quoteChar))
        return browser;
    std::size_t placeholder = browser.find("%1");
    std::size_t blank = placeholder == std::string::npos ? std::string::npos : browser.find_last_of(" \t", placeholder);
    if (blank == std::string::npos || blank < browser.find('"'))
        return browser + '"';
    return browser.substr(0, blank) + '"' + browser.substr(blank);
}

bool IsWebAddress(const std::string& url)
{
    std::size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    return SameText(scheme, "http") || SameText(scheme, "https");
}

// Logs a start and tells its failure, with the system's text. A start
// refused at the session's end is neither: nothing was started, and the
// program is ending without a question.
void TellStart(Ui& ui, const std::string& shown, int code)
{
    if (code == StartRefusedAtSessionEnd)
        return;
    WriteLog(1, "Ejecuta comando: cpsw " + shown);
    if (code != 0)
        ui.ShowMessage("CreateProcess. Error: " + IntToStr(code) + " " + SystemErrorText(code));
}

} // namespace

void RunCommand(Ui& ui, const std::string& CommandLine)
{
    TellStart(ui, CommandLine, StartProcess(SplitCommandLine(CommandLine)));
}

void RunCommand(Ui& ui, const std::string& Shown, const TProgramFile& Program,
                const std::vector<std::string>& Arguments)
{
    TellStart(ui, Shown, StartProcess(Program, Arguments));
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
    const std::string browser = CloseProgramQuote(Browser);
    std::vector<QuoteState> states = QuoteStates(browser);
    std::string line;
    if (browser.find("%1") == std::string::npos) {
        line = browser;
        if (states.back() == QuoteState::Quoted)
            line = DoubleTrailingBackslashes(line) + '"';
        return line + " \"" + DoubleTrailingBackslashes(url) + '"';
    }
    for (std::size_t i = 0; i < browser.size();) {
        if (browser.compare(i, 2, "%1") != 0) {
            line += browser[i++];
            continue;
        }
        switch (states[i]) {
        case QuoteState::Quoted:
            // Before a quote, every backslash that ends the text is doubled:
            // those of the address, and those of an address placed just
            // before it, or of the command, which were plain text.
            line += url;
            if (QuoteFollows(browser, i + 2))
                line = DoubleTrailingBackslashes(line);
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
    if (result == StartRefusedAtSessionEnd)
        return;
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
        ui.MessageDlg(std::string("Error en la selección del directorio ") + e.what(), MsgType::Error, mbCancel);
    }
    return result;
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
    const UniqueFd file(::mkostemps(name.data(), 4, O_CLOEXEC));
    return file.Valid() ? name : std::string();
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
