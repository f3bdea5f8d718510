/*
 * Gives the targets that need files one temporary folder per process and a way to fill a file with
 * input bytes. Failing to make the folder or to write a file aborts.
 */
#include "FuzzSupport.h"

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

std::string ScratchDir()
{
    // Never freed: the clean-up at exit still needs it.
    static const std::string& dir = *new std::string([] {
        // Memory-backed when possible: the settings file is synced on every save.
        const char* base = std::getenv("TMPDIR");
        const std::string parent = base && *base ? base : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = parent + "/gd-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        // Runs at normal exit, once dir is set, so calling ScratchDir here is no recursion; an
        // abort skips it and leaves the folder.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchDir(), ignored);
        });
        return pattern;
    }());
    return dir;
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so go on from done.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(n > 0);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace fuzz
