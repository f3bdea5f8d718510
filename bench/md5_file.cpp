// Prints Md5File of a file, in md5sum's layout, to compare with md5sum; -b
// reads through a buffer of that many KiB instead of Md5FileBufferSize.
#include "platform/crypto/Md5.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    std::size_t buffer = Md5FileBufferSize;
    if (argc == 4 && std::strcmp(argv[1], "-b") == 0) {
        buffer = static_cast<std::size_t>(std::atoi(argv[2])) * 1024;
        argc -= 2;
        argv += 2;
    }
    if (argc != 2 || buffer == 0) {
        std::fprintf(stderr, "usage: md5_file [-b KIB] FILE\n");
        return 2;
    }
    try {
        std::printf("%s  %s\n", Md5File(argv[1], {}, buffer).c_str(), argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "md5_file: %s\n", error.what());
        return 1;
    }
    return 0;
}
