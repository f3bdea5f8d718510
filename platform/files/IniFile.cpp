/*
 * Holds a configuration file as a list of raw lines and classifies them again on each lookup, so
 * there is no parsed copy to keep in step with edits. Reads and edits go from section header to
 * section end to key line; an edit changes only the lines concerned and sets modified_. UpdateFile
 * does nothing without that flag; otherwise it writes a temporary file and renames it over the
 * target, rewriting in place only after certain failures. Line indexes from the finders hold only
 * until lines_ changes.
 */
#include "platform/files/IniFile.h"

#include "platform/SysUtils.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a line of the file is, as the Windows ini API reads it.
struct LineKind {
    // Both flags stay false for blank lines, comments and text that is neither header nor key;
    // such lines are skipped by lookups but kept.
    bool header = false;
    bool key = false;
    std::string name;  // section name or key name, trimmed
    std::string value; // key value, trimmed
};

LineKind classify(const std::string& line)
{
    LineKind kind;
    std::string text = TrimLeft(line);
    if (text.empty() || text[0] == ';')
        return kind;
    // Tested before "=", so "[a=b]" is a section. Text after the bracket is ignored, and without a
    // closing bracket the line is neither header nor key.
    if (text[0] == '[') {
        std::size_t close = text.find(']');
        if (close != std::string::npos) {
            kind.header = true;
            kind.name = Trim(std::string_view(text).substr(1, close - 1));
        }
        return kind;
    }
    // The first "=" splits the line: "a = b=c" gives the name "a" and the value "b=c".
    std::size_t eq = text.find('=');
    if (eq == std::string::npos)
        return kind;
    kind.key = true;
    kind.name = TrimRight(std::string_view(text).substr(0, eq));
    kind.value = Trim(std::string_view(text).substr(eq + 1));
    return kind;
}

bool isBlankLine(const std::string& line)
{
    return Trim(line).empty();
}

// A value is one line of the file: a line break in it would start a new key.
std::string oneLine(const std::string& value)
{
    std::string text = value;
    for (char& c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

mode_t processUmask()
{
    // Read from /proc because umask() can report the mask only by setting a new one, which would
    // briefly change the mode of files other threads create.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// Closes a written file: true when the writing went well and so did the
// close, whose error can be the write's last; errno tells the first failure.
bool closeAfter(UniqueFd& file, bool written)
{
    // Closing may overwrite errno, so the error of an earlier failed write is put back for the
    // message UpdateFile builds.
    const int saved = errno;
    if (file.Close() != 0 && written)
        return false;
    errno = saved;
    return written;
}

// Rewrites the file itself, for folders that refuse a new file.
bool writeInPlace(const std::string& path, const std::string& bytes, mode_t mode)
{
    // O_TRUNC empties the old file at once, which is why this is the second choice. The mode
    // counts only if the file has to be created.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!file.Valid())
        return false;
    return closeAfter(file, WriteAll(file.Get(), bytes.data(), bytes.size()) && ::fsync(file.Get()) == 0);
}

// Writes a temporary file beside path and renames it over path. Sets
// `tryInPlace` when the failure leaves the old file untouched and a
// rewrite in place may still work.
bool writeReplacing(const std::string& path, const std::string& bytes, mode_t mode, bool& tryInPlace)
{
    tryInPlace = false;
    // The temporary file sits in the same folder because rename cannot cross file systems;
    // "conf/app.ini" gives "conf/.app.ini." plus six characters filled in by mkostemp.
    std::string temp = ExtractFilePath(path) + "." + ExtractFileName(path) + ".XXXXXX";
    UniqueFd file(::mkostemp(temp.data(), O_CLOEXEC));
    if (!file.Valid()) {
        tryInPlace = true;
        return false;
    }
    const int fd = file.Get();
    // mkostemp creates the file readable by its owner only, so the mode is set explicitly. The
    // fsync comes before the rename so the final name does not get to point at data not yet on
    // disk.
    const bool ok =
        closeAfter(file, WriteAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0);
    int saved = errno;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    // If the writing itself failed, for instance on a full disk, tryInPlace stays false:
    // truncating the old file then could lose its contents too.
    if (ok) {
        saved = errno;
        // A file that is a mount point, or a folder where renaming is not
        // allowed, can still be written in place.
        tryInPlace = saved == EBUSY || saved == EXDEV || saved == EPERM || saved == EACCES;
    }
    ::unlink(temp.c_str());
    errno = saved;
    return false;
}

} // namespace

TIniFile::TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName))
{
    std::ifstream in(FileName(), std::ios::binary);
    if (!in)
        return;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    std::string line;
    bool sawBreak = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // "\r\n" counts as one break and a lone "\r" or "\n" as one each. The first break found
        // sets the style Text uses for the whole file.
        bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (!sawBreak) {
            lineBreak_ = crlf ? "\r\n" : "\n";
            sawBreak = true;
        }
        if (crlf)
            ++i;
        lines_.push_back(std::move(line));
        line.clear();
    }
    // A last line without a break is kept too; Text will add a break after it.
    if (!line.empty())
        lines_.push_back(std::move(line));
}

int TIniFile::findSection(const std::string& name) const
{
    const std::string wanted = Trim(name);
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        LineKind kind = classify(lines_[i]);
        if (kind.header && SameText(kind.name, wanted))
            return i;
    }
    return -1;
}

int TIniFile::sectionEnd(int header) const
{
    // Any header ends the section, even one repeating its name, so keys under a second "[A]" are
    // not found through the first.
    int i = header + 1;
    while (i < static_cast<int>(lines_.size()) && !classify(lines_[i]).header)
        ++i;
    return i;
}

int TIniFile::findKey(int header, const std::string& ident) const
{
    const std::string wanted = Trim(ident);
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        LineKind kind = classify(lines_[i]);
        if (kind.key && SameText(kind.name, wanted))
            return i;
    }
    return -1;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): section, key, default as every ini read
std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const
{
    int header = findSection(section);
    if (header < 0)
        return defaultValue;
    int line = findKey(header, ident);
    // A key present with nothing after "=" returns an empty string, not the default.
    return line < 0 ? defaultValue : classify(lines_[line]).value;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    const std::string key = Trim(ident);
    const std::string text = oneLine(value);
    int header = findSection(section);
    if (header < 0) {
        // A blank line sets the new section apart from the text above it, unless one is already
        // there or the file is empty.
        if (!lines_.empty() && !isBlankLine(lines_.back()))
            lines_.emplace_back();
        lines_.push_back("[" + Trim(section) + "]");
        lines_.push_back(key + "=" + text);
        modified_ = true;
        return;
    }
    int line = findKey(header, key);
    if (line >= 0) {
        // The spelling of the name in the file is kept, but blanks around it go: writing "2" to
        // "Key = 1" gives "Key=2". An identical line does not mark the file as modified.
        std::string rewritten = classify(lines_[line]).name + "=" + text;
        if (rewritten != lines_[line]) {
            lines_[line] = std::move(rewritten);
            modified_ = true;
        }
        return;
    }
    // After the section's last line that is not blank.
    int at = sectionEnd(header);
    // With "[A]", "a=1", a blank line and "[B]", the position goes from 3 back to 2, so the key
    // lands under "a=1" and the blank line still separates the sections.
    while (at - 1 > header && isBlankLine(lines_[at - 1]))
        --at;
    lines_.insert(lines_.begin() + at, key + "=" + text);
    modified_ = true;
}

void TIniFile::listKeys(const std::string& section, bool withValues, TStringList& target) const
{
    target.Clear();
    int header = findSection(section);
    if (header < 0)
        return;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        LineKind kind = classify(lines_[i]);
        // Duplicate keys are all passed on, although ReadString sees only the first.
        if (kind.key)
            target.Add(withValues ? kind.name + "=" + kind.value : kind.name);
    }
}

void TIniFile::ReadSection(const std::string& section, TStringList& target) const
{
    listKeys(section, false, target);
}

void TIniFile::ReadSections(TStringList& target) const
{
    target.Clear();
    for (const std::string& line : lines_) {
        LineKind kind = classify(line);
        if (kind.header && target.IndexOf(kind.name) < 0)
            target.Add(kind.name);
    }
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& target) const
{
    listKeys(section, true, target);
}

void TIniFile::EraseSection(const std::string& section)
{
    // Repeats until no header matches, since removing only the first section would bring a later
    // duplicate into view. The search starts over because erasing shifts the indexes.
    for (int header = findSection(section); header >= 0; header = findSection(section)) {
        lines_.erase(lines_.begin() + header, lines_.begin() + sectionEnd(header));
        modified_ = true;
    }
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    int header = findSection(section);
    if (header < 0)
        return;
    int line = findKey(header, ident);
    if (line < 0)
        return;
    lines_.erase(lines_.begin() + line);
    modified_ = true;
}

std::string TIniFile::Text() const
{
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += lineBreak_;
    }
    return text;
}

void TIniFile::UpdateFile()
{
    if (!modified_)
        return;
    // A link is kept: its target is what gets replaced.
    std::string path = FileName();
    char resolved[PATH_MAX];
    // Resolving fails for a file that does not exist yet; the given path is then used to create
    // it.
    if (::realpath(path.c_str(), resolved))
        path = resolved;

    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // fchmod ignores the umask, so it is applied here for a new file: 0666 with a mask of 022
    // gives 0644.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~processUmask());
    const std::string bytes = Text();

    bool tryInPlace = false;
    bool ok = writeReplacing(path, bytes, mode, tryInPlace);
    if (!ok && tryInPlace)
        ok = writeInPlace(path, bytes, mode);
    if (!ok) {
        throw EIniFileError("No se puede guardar el fichero de configuración " + FileName() + ": " +
                            std::strerror(errno));
    }
    // Reached only after a successful save, so after an exception the changes are still pending
    // and a later call tries again.
    modified_ = false;
}
