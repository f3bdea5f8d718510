// Downloads one file through HttpClient or FtpClient into a DownloadWriter,
// as the download windows do, with a work handler attached, and prints the
// digest taken while writing: the figure to compare with curl fetching the
// same file from the same server followed by md5sum.
//
//   net_get [-b BLOCK_KIB] http URL OUTPUT
//   net_get [-b BLOCK_KIB] ftp HOST PORT USER PASSWORD FOLDER NAME OUTPUT
#include "platform/files/DownloadWriter.h"
#include "platform/net/FtpClient.h"
#include "platform/net/HttpClient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    DownloadWriter::Options options;
    if (argc > 2 && std::strcmp(argv[1], "-b") == 0) {
        options.BlockSize = static_cast<std::size_t>(std::atoi(argv[2])) * 1024;
        argc -= 2;
        argv += 2;
    }
    const std::string kind = argc > 1 ? argv[1] : "";
    std::int64_t last = 0;
    std::string digest;
    try {
        if (kind == "http" && argc == 4) {
            DownloadWriter out(argv[3], options);
            HttpClient http;
            Watch(http, last);
            http.Get(argv[2], out.Sink());
            out.Commit();
            digest = out.StreamMd5();
        } else if (kind == "ftp" && argc == 9) {
            DownloadWriter out(argv[8], options);
            FtpClient ftp;
            Watch(ftp, last);
            ftp.Host = argv[2];
            ftp.Port = std::atoi(argv[3]);
            ftp.Username = argv[4];
            ftp.Password = argv[5];
            ftp.Connect();
            ftp.ChangeDir(argv[6]);
            ftp.Get(argv[7], out.Sink());
            ftp.Disconnect();
            out.Commit();
            digest = out.StreamMd5();
        } else {
            std::fprintf(stderr, "usage: net_get [-b BLOCK_KIB] http URL OUTPUT | ftp HOST PORT USER PASSWORD "
                                 "FOLDER NAME OUTPUT\n");
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "net_get: %s\n", error.what());
        return 1;
    }
    std::printf("%s %lld\n", digest.c_str(), static_cast<long long>(last));
    return 0;
}
