/*
 * Finds the desktop's default application through GIO and either describes it as a command line or
 * starts it. Both uses pass the application's Exec line through ExpandDesktopExec: the description
 * fills the field codes with a placeholder, the launch with the real file and URI. Opening a file
 * first derives its content type, while opening a URI goes by its scheme. GIO objects and strings
 * are held in owning pointers, so early returns release them.
 */
#include "platform/system/Shell.h"

#include "platform/system/Process.h"

#include <gio/gio.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GAppInfo, GObjectDeleter>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// A missing application and one without a command line both give empty text, which callers need
// not tell apart.
std::string ExecOf(GAppInfo* app)
{
    const char* exec = app ? g_app_info_get_commandline(app) : nullptr;
    return exec ? exec : "";
}

std::string CommandFor(GAppInfo* app)
{
    std::string exec = ExecOf(app);
    if (exec.empty())
        return {};
    // Passing "%1" as both file and URI turns whichever field code the entry uses into the
    // placeholder: "viewer %u" yields the arguments viewer and %1. An argument that merely
    // contains it, such as --url=%1, takes the ordinary quoting below.
    std::vector<std::string> arguments = ExpandDesktopExec(exec, "%1", "%1");
    if (arguments.empty())
        return {};
    std::string line = QuoteProgram(arguments[0]);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        line += ' ';
        // Like a registered Windows command, the lone placeholder is quoted.
        line += arguments[i] == "%1" ? std::string("\"%1\"") : QuoteArgument(arguments[i]);
    }
    return line;
}

// Content type of a file as GIO's local files have it: from the name, and
// from the first bytes when the name leaves doubt.
std::string ContentTypeOf(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return "inode/directory";
    std::string name = std::filesystem::path(path).filename().string();
    gboolean uncertain = FALSE;
    GCharPtr type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    // The name alone settles most types without opening the file. If the file cannot be read,
    // gcount is 0 and the second guess has no bytes to go on.
    if (uncertain) {
        char head[4096];
        std::ifstream in(path, std::ios::binary);
        in.read(head, sizeof head);
        auto size = static_cast<gsize>(in.gcount());
        type.reset(g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(head), size, &uncertain));
    }
    return type ? type.get() : "";
}

int Launch(GAppInfo* app, const std::string& file, const std::string& uri, const std::string& params)
{
    std::string exec = ExecOf(app);
    int fileToken = -1;
    std::vector<std::string> arguments = ExpandDesktopExec(exec, file, uri, &fileToken);
    // Empty means the Exec line was blank, could not be parsed, or held nothing but dropped codes;
    // there is no program to start.
    if (arguments.empty())
        return ENOEXEC;
    if (!params.empty()) {
        // With arguments {app, file, --x}, fileToken is 1 and params goes in at index 2, before
        // --x. Without a file token it goes last. It is inserted whole as one argument, with no
        // splitting at spaces.
        auto at = fileToken >= 0 ? arguments.begin() + fileToken + 1 : arguments.end();
        arguments.insert(at, params);
    }
    return StartProcess(arguments);
}

} // namespace

std::vector<std::string> ExpandDesktopExec(const std::string& exec, const std::string& file, const std::string& uri,
                                           int* fileToken)
{
    if (fileToken)
        *fileToken = -1;
    std::vector<std::string> arguments;
    gint argc = 0;
    gchar** argv = nullptr;
    // On a parse failure GLib allocates no argv, so returning here leaks nothing.
    if (!g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr))
        return arguments;
    for (gint i = 0; i < argc; ++i) {
        std::string token = argv[i];
        std::string expanded;
        bool hadCode = false;
        bool tookFile = false;
        // Codes are expanded after the shell-style split, so a file name with spaces stays inside
        // one argument. Inserted text is not scanned again, which keeps a "%" in a file name
        // literal.
        for (std::size_t pos = 0; pos < token.size(); ++pos) {
            if (token[pos] != '%' || pos + 1 >= token.size()) {
                expanded += token[pos];
                continue;
            }
            char code = token[++pos];
            switch (code) {
            case '%':
                expanded += '%';
                break;
            case 'f':
            case 'F':
                expanded += file;
                tookFile = true;
                break;
            case 'u':
            case 'U':
                expanded += uri;
                tookFile = true;
                break;
            default:
                // %i, %c, %k and the deprecated codes carry nothing we pass.
                hadCode = true;
                break;
            }
        }
        // Only a token emptied by dropped codes disappears. An explicit "" in the Exec line has no
        // code and stays as an empty argument, and a token that took an empty file or URI stays
        // too.
        if (hadCode && !tookFile && expanded.empty())
            continue;
        // The size before the push is this token's index in the result, which can be lower than i
        // once tokens have been dropped.
        if (tookFile && fileToken && *fileToken < 0)
            *fileToken = static_cast<int>(arguments.size());
        arguments.push_back(std::move(expanded));
    }
    g_strfreev(argv);
    return arguments;
}

std::string DefaultHandlerCommandForScheme(const std::string& scheme)
{
    AppInfoPtr app(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    return CommandFor(app.get());
}

std::string DefaultHandlerCommandForType(const std::string& contentType)
{
    AppInfoPtr app(g_app_info_get_default_for_type(contentType.c_str(), FALSE));
    return CommandFor(app.get());
}

int ShellOpen(const std::string& fileName, const std::string& params)
{
    std::string type = ContentTypeOf(fileName);
    AppInfoPtr app(type.empty() ? nullptr : g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (!app)
        return NoAssociation;
    std::error_code error;
    // g_filename_to_uri accepts only absolute paths, so the name is made absolute first; where no
    // URI results, the path itself stands in for it.
    std::string path = std::filesystem::absolute(fileName, error).string();
    if (error)
        path = fileName;
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return Launch(app.get(), path, uri ? uri.get() : path, params);
}

int ShellOpenUri(const std::string& uri)
{
    GCharPtr scheme(g_uri_parse_scheme(uri.c_str()));
    AppInfoPtr app(scheme ? g_app_info_get_default_for_uri_scheme(scheme.get()) : nullptr);
    if (!app)
        return NoAssociation;
    // The URI fills the file codes as well, so a handler whose Exec line has %f receives the URI
    // text.
    return Launch(app.get(), uri, uri, "");
}
