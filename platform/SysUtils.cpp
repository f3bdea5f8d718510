/*
 * Supplies text helpers that ignore the locale and thin wrappers over POSIX file calls. Case
 * changes, comparison and trimming work byte by byte, so UTF-8 sequences pass through whole. The
 * path functions cut at the positions found by nameStart and extensionStart without touching the
 * disk, while the existence checks share one stat helper. File operations report failure through
 * their result, and ErrorText turns an errno value into text for the user.
 */
#include "platform/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and count as
// blank.
bool isBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Start of the file name: just past the last "/".
std::size_t nameStart(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the extension's "." within path, npos when the name has none.
std::size_t extensionStart(std::string_view path)
{
    std::size_t dot = path.rfind('.');
    // A dot before the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts at
    // 4, so there is no extension. In ".profile" both are 0 and the whole name is the extension.
    if (dot == std::string_view::npos || dot < nameStart(path))
        return std::string_view::npos;
    return dot;
}

bool statIs(const std::string& path, mode_t kind)
{
    struct stat st {};
    // stat follows links, so a link is judged by its target and a broken one matches nothing.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

} // namespace

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), AsciiUpper);
    return result;
}

std::string LowerCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), AsciiLower);
    return result;
}

bool SameText(std::string_view a, std::string_view b)
{
    return CompareText(a, b) == 0;
}

int CompareText(std::string_view a, std::string_view b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Upper-casing decides the order of the signs between "Z" and "a": "_" (95) sorts after
        // "a", which compares as 65.
        auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string Trim(std::string_view text)
{
    return TrimRight(TrimLeft(text));
}

std::string TrimLeft(std::string_view text)
{
    const auto* first = std::find_if_not(text.begin(), text.end(), isBlankOrControl);
    return std::string(first, text.end());
}

std::string TrimRight(std::string_view text)
{
    auto last = std::find_if_not(text.rbegin(), text.rend(), isBlankOrControl);
    // base() points just past the last kept byte; for an all-blank text it is begin(), giving an
    // empty result.
    return std::string(text.begin(), last.base());
}

std::string ExtractFileName(std::string_view path)
{
    return std::string(path.substr(nameStart(path)));
}

std::string ExtractFilePath(std::string_view path)
{
    return std::string(path.substr(0, nameStart(path)));
}

std::string ExtractFileExt(std::string_view path)
{
    std::size_t dot = extensionStart(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension)
{
    std::size_t dot = extensionStart(path);
    // Only the last extension goes: "a.tar.gz" with ".zip" gives "a.tar.zip". The new one must
    // bring its own dot.
    std::string result(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
    result += extension;
    return result;
}

bool FileExists(const std::string& path)
{
    return statIs(path, S_IFREG);
}

bool DirectoryExists(const std::string& path)
{
    return statIs(path, S_IFDIR);
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    std::string dir = path;
    // The trailing "/" must go, or ExtractFilePath would return the same folder as its own parent.
    // A lone "/" is kept.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (DirectoryExists(dir))
        return true;
    std::string parent = ExtractFilePath(dir);
    // Recursion makes the outermost missing folder first; it stops at an existing one, at "/" (its
    // own parent) or at a relative name without a parent.
    if (!parent.empty() && parent != dir && !ForceDirectories(parent))
        return false;
    if (::mkdir(dir.c_str(), 0777) == 0)
        return true;
    // Another process may have made it in between.
    return errno == EEXIST && DirectoryExists(dir);
}

bool DeleteFile(const std::string& path)
{
    struct stat st {};
    // lstat looks at a link itself, so a link to a folder can be removed and its target stays.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

bool WriteAll(int fd, const char* data, std::size_t size, std::size_t* written)
{
    std::size_t taken = 0;
    const auto done = [&](bool ok) {
        if (written)
            *written = taken;
        return ok;
    };
    while (taken < size) {
        const ssize_t got = ::write(fd, data + taken, size - taken);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done(false);
        // A zero result sets no errno and retrying could loop forever, so it is reported as EIO.
        if (got == 0) {
            errno = EIO;
            return done(false);
        }
        taken += static_cast<std::size_t>(got);
    }
    return done(true);
}

std::string ErrorText(int code)
{
    switch (code) {
    case ENOSPC:
        return "No queda espacio en el dispositivo";
    case EDQUOT:
        return "Cuota de disco excedida";
    case EFBIG:
        return "Fichero demasiado grande";
    case EIO:
        return "Error de entrada/salida";
    case EROFS:
        return "Sistema de ficheros de sólo lectura";
    case EACCES:
        return "Permiso denegado";
    case EPERM:
        return "Operación no permitida";
    case ENOENT:
        return "No existe el fichero o el directorio";
    case ENOTDIR:
        return "No es un directorio";
    case EISDIR:
        return "Es un directorio";
    case ENAMETOOLONG:
        return "Nombre de fichero demasiado largo";
    case EEXIST:
        return "El fichero ya existe";
    case EBUSY:
        return "Dispositivo o recurso ocupado";
    case EMFILE:
    case ENFILE:
        return "Demasiados ficheros abiertos";
    case ENOMEM:
        return "No hay memoria suficiente";
    case ELOOP:
        return "Demasiados niveles de enlaces simbólicos";
    case ENXIO:
        return "No existe el dispositivo o la dirección";
    default:
        return "Error del sistema " + std::to_string(code);
    }
}

std::string IntToStr(std::int64_t value)
{
    // The longest value, the int64 minimum, takes 20 characters, so to_chars has room and ec needs
    // no check.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args)
{
    std::string result;
    result.reserve(pattern.size());
    const auto* next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            char spec = pattern[i + 1];
            if (spec == '%') {
                result += '%';
                ++i;
                continue;
            }
            // A placeholder without an argument is copied as it stands: "%s de %d" with only "3"
            // gives "3 de %d". Inserted arguments are not scanned again, so a "%s" inside one
            // stays text.
            if ((spec == 's' || spec == 'd') && next != args.end()) {
                result += *next++;
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}
