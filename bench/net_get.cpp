// Downloads one file through HttpClient or FtpClient into a file, as the
// download windows do, with a work handler attached: the figure to compare
// with curl fetching the same file from the same server.
//
//   net_get http URL OUTPUT
//   net_get ftp HOST PORT USER PASSWORD FOLDER NAME OUTPUT
#include "platform/FtpClient.h"
#include "platform/HttpClient.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// What a window's handler costs at least: look at the count.
template <class Client> void Watch(Client& client, std::int64_t& last)
{
    client.OnWork = [&last](TWorkMode, std::int64_t count) { last = count; };
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    std::int64_t last = 0;
    try {
        if (kind == "http" && argc == 4) {
            std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
            HttpClient http;
            Watch(http, last);
            http.Get(argv[2], out);
        } else if (kind == "ftp" && argc == 9) {
            std::ofstream out(argv[8], std::ios::binary | std::ios::trunc);
            FtpClient ftp;
            Watch(ftp, last);
            ftp.Host = argv[2];
            ftp.Port = std::atoi(argv[3]);
            ftp.Username = argv[4];
            ftp.Password = argv[5];
            ftp.Connect();
            ftp.ChangeDir(argv[6]);
            ftp.Get(argv[7], out);
            ftp.Disconnect();
        } else {
            std::fprintf(stderr, "usage: net_get http URL OUTPUT | ftp HOST PORT USER PASSWORD FOLDER NAME OUTPUT\n");
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "net_get: %s\n", error.what());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(last));
    return 0;
}
