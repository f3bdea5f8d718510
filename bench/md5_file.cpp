// Prints Md5File of a file, in md5sum's layout, to compare with md5sum.
#include "platform/Md5.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: md5_file FILE\n");
        return 2;
    }
    try {
        std::printf("%s  %s\n", Md5File(argv[1]).c_str(), argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "md5_file: %s\n", error.what());
        return 1;
    }
    return 0;
}
