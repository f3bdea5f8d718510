#include "platform/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string UserTempDir()
{
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir) {
        std::string dir = tmpdir;
        if (dir.back() != '/')
            dir += '/';
        return dir;
    }

    // A fixed name in the shared /tmp: another user could have made it first
    // (or a link in its place), so only a folder of our own is used.
    return OwnPrivateFolder("/tmp/gestor-descargas-" + std::to_string(::geteuid()));
}

std::string OwnPrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return {};
    return path + '/';
}

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}
