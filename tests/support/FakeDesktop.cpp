/*
 * Builds a throwaway XDG desktop on disk and records what its handlers are started with. The
 * constructor writes one .desktop file per handler and a mimeapps.list that makes each the default
 * for its type. A handler whose Exec names the recorder runs a shell script that saves its
 * arguments to $GD_RECORD. A test then waits for that file and reads the arguments back.
 */
#include "support/FakeDesktop.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

FakeDesktop::FakeDesktop(const std::vector<Handler>& handlers)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "gddesk-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a desktop folder");
    root_ = pattern;
    for (const char* folder : {"data/applications", "config", "sysdata", "sysconfig"})
        std::filesystem::create_directories(root_ / folder);
    WriteRecorderScript(Recorder());
    std::string defaults = "[Default Applications]\n";
    for (const Handler& handler : handlers) {
        std::string exec = handler.Exec;
        // Replaces each occurrence in the Exec line; 10 is the length of "@RECORDER@".
        for (std::size_t at; (at = exec.find("@RECORDER@")) != std::string::npos;)
            exec.replace(at, 10, Recorder());
        WriteFile(root_ / "data/applications" / (handler.Id + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=" + handler.Id + "\nExec=" + exec +
                      "\nMimeType=" + handler.MimeType + ";\n");
        defaults += handler.MimeType + "=" + handler.Id + ".desktop\n";
    }
    WriteFile(root_ / "config/mimeapps.list", defaults);
}

FakeDesktop::~FakeDesktop()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> FakeDesktop::Environment() const
{
    // The system-wide folders are named too, and left empty, so lookups don't fall back to the
    // machine's own handlers.
    return {"XDG_DATA_HOME=" + (root_ / "data").string(), "XDG_DATA_DIRS=" + (root_ / "sysdata").string(),
            "XDG_CONFIG_HOME=" + (root_ / "config").string(), "XDG_CONFIG_DIRS=" + (root_ / "sysconfig").string(),
            "XDG_CURRENT_DESKTOP="};
}

void FakeDesktop::Install() const
{
    for (const std::string& entry : Environment()) {
        std::size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    // GIO must not pick a desktop of the machine's own.
    unsetenv("XDG_CURRENT_DESKTOP");
}

std::string WriteRecorderScript(const std::filesystem::path& path)
{
    // The rename makes the record appear complete, so a waiter that sees the file can read it at
    // once. Started without arguments, printf still writes one NUL, which reads back as a single
    // empty argument.
    WriteFile(path, "#!/bin/sh\n"
                    "printf '%s\\0' \"$@\" > \"$GD_RECORD.part\" && mv \"$GD_RECORD.part\" \"$GD_RECORD\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

bool WaitForFile(const std::string& path, int timeoutMilliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    // Existence is tested before the deadline, so a file already there counts even with a timeout
    // of 0.
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> ReadRecordedArguments(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    // Splitting at NUL keeps spaces and newlines inside an argument. The last NUL adds no empty
    // entry, and a missing file gives an empty list.
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}
