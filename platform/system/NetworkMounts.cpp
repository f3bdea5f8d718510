/*
 * Picks the network file systems out of a mount table. NetworkMounts reads the whole table from
 * the path held in MountInfoPath and passes it to ParseNetworkMounts, which splits each line into
 * fields and keeps those whose type IsNetworkType knows.
 */
#include "platform/system/NetworkMounts.h"

#include <array>
#include <fstream>
#include <sstream>

namespace {

std::string& MountInfoPath()
{
    static std::string path = "/proc/self/mountinfo";
    return path;
}

// File system types whose files live on another machine.
bool IsNetworkType(std::string_view type)
{
    static constexpr std::array<std::string_view, 14> types = {
        "nfs", "nfs4", "cifs",      "smb3",       "smbfs",          "ncpfs",      "9p",
        "afs", "ceph", "glusterfs", "fuse.sshfs", "fuse.glusterfs", "fuse.davfs", "davfs"};
    for (std::string_view known : types)
        if (type == known)
            return true;
    return false;
}

// Undoes the "\ooo" escapes the kernel writes for blanks and the like.
std::string Unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1], b = text[i + 2], c = text[i + 3];
            // The first digit stops at 3 so that the value fits a byte. "\040" gives 0 * 64 + 4 *
            // 8 + 0 = 32, a blank; anything else keeps its backslash.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::vector<NetworkMount> ParseNetworkMounts(std::string_view mountInfo)
{
    std::vector<NetworkMount> mounts;
    std::istringstream lines{std::string(mountInfo)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string field; fields >> field;)
            parts.push_back(field);
        // id parent dev root mountpoint options [optional...] - type source superoptions
        std::size_t dash = 6;
        // The number of optional fields varies, so the dash is searched for. In "40 25 0:50 /
        // /data rw shared:7 - nfs srv:/d rw" it is at 7, the type at 8 and the source at 9.
        while (dash < parts.size() && parts[dash] != "-")
            ++dash;
        if (parts.size() < 5 || dash + 2 >= parts.size())
            continue;
        // Unescaping waits until after the split, since a decoded blank would cut a path in two.
        if (IsNetworkType(parts[dash + 1]))
            mounts.push_back({Unescape(parts[4]), Unescape(parts[dash + 2])});
    }
    return mounts;
}

std::vector<NetworkMount> NetworkMounts()
{
    std::ifstream in(MountInfoPath());
    std::ostringstream text;
    // A table that cannot be opened gives empty text, and so no mounts.
    text << in.rdbuf();
    return ParseNetworkMounts(text.str());
}

void SetMountInfoFile(const std::string& path)
{
    MountInfoPath() = path.empty() ? "/proc/self/mountinfo" : path;
}
