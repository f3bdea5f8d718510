// argv_recorder: writes every argument it was given, its own name first, each
// ended by NUL, to the file named by $GD_RECORD (appearing whole, through a
// rename). A script cannot tell its own name: the kernel puts the script's
// path in its place.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* record = std::getenv("GD_RECORD");
    if (record == nullptr)
        return 2;
    const std::string part = std::string(record) + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr)
        return 1;
    for (int i = 0; i < argc; ++i) {
        std::fputs(argv[i], out);
        std::fputc('\0', out);
    }
    if (std::fclose(out) != 0)
        return 1;
    return std::rename(part.c_str(), record) == 0 ? 0 : 1;
}
