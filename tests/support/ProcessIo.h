#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// Bytes this process has read so far, through any descriptor and thread
// (rchar of /proc/self/io): tells how much of a file a routine read without
// a hook inside it. -1 when the count cannot be read.
inline std::int64_t BytesReadByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}
