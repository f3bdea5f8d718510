#pragma once

#include <string>
#include <string_view>
#include <vector>

// The network file systems mounted on this machine: what stands in for the
// mapped network drives of the system.
struct NetworkMount {
    std::string MountPoint;
    std::string Source;
};

// The network mounts of a mount table in the form of /proc/self/mountinfo,
// in its order; mount points and sources have their octal escapes undone.
std::vector<NetworkMount> ParseNetworkMounts(std::string_view mountInfo);

// The network mounts of this process's mount table.
std::vector<NetworkMount> NetworkMounts();

// Where NetworkMounts reads the table ("/proc/self/mountinfo"); tests give
// a table of their own, "" puts the system's back.
void SetMountInfoFile(const std::string& path);
