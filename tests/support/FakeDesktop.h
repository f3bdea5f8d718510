#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A desktop of our own for tests of the desktop's default handlers: XDG data
// and config folders under a temporary folder, holding only the handlers the
// test describes. GIO reads these folders once per process, so Install runs
// before anything in the process asks GIO; other configurations go to a child
// process through Environment().
class FakeDesktop {
public:
    struct Handler {
        std::string Id;       // desktop file name without ".desktop"
        std::string MimeType; // "text/plain", "x-scheme-handler/http"
        std::string Exec;     // the Exec line; "@RECORDER@" stands for Recorder()
    };

    explicit FakeDesktop(const std::vector<Handler>& handlers);
    ~FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // A recorder script (WriteRecorderScript) inside the desktop's folder.
    std::string Recorder() const { return (root_ / "bin/record").string(); }
    // "NAME=value" entries pointing the XDG variables at this desktop.
    std::vector<std::string> Environment() const;
    // Points this process's XDG variables at this desktop.
    void Install() const;

private:
    std::filesystem::path root_;
};

// A shell script that writes its arguments, each ended by NUL, to the file
// named by $GD_RECORD (appearing whole, through a rename). Returns its path.
std::string WriteRecorderScript(const std::filesystem::path& path);

// Waits for a file to exist; false after timeoutMilliseconds.
bool WaitForFile(const std::string& path, int timeoutMilliseconds = 5000);

// The arguments a recorder script wrote.
std::vector<std::string> ReadRecordedArguments(const std::string& path);
