#pragma once

#include "platform/net/NetErrors.h"
#include "platform/net/NetEvents.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class NetTransfer;

// FTP client: connect with log-in, change folder, retrieve a file into a
// stream (no resume), abort, disconnect. Active mode and binary transfer by
// default. One control connection per object; an abort or a dropped
// connection leaves it disconnected until Connect is called again.
class FtpClient : public NetEvents {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    std::string Host; // a plain host name or address
    int Port = 21;
    std::string Username;
    std::string Password;
    bool Passive = false;
    // Milliseconds; 0 waits without limit. The connect time-out covers the
    // server's greeting and the log-in too.
    int ConnectTimeout = 0;
    int ReadTimeout = 0;
    // Milliseconds the server may take to answer a command, also during a
    // transfer that has no read time-out (its folder, its start, its end);
    // whole seconds, rounded up. 0 leaves libcurl's own (one to two minutes).
    int ReplyTimeout = 0;

    // Connects and logs in; raises EFtpLoginError when refused.
    void Connect();
    // Absolute ("/a/b") or relative to the current folder; raises
    // EFtpFolderError when the server has no such folder (still connected).
    void ChangeDir(const std::string& folder);
    // Retrieves a file of the current folder; EFtpFileError when missing.
    void Get(const std::string& fileName, std::ostream& out);
    void Get(const std::string& fileName, const DataSink& sink);
    // Stops the transfer at work (from one of its events); the transfer then
    // fails with ENetClosed and the connection is closed.
    void Abort();
    void Disconnect();
    bool Connected() const;
    // The clock of the read time-out and the work events (NetTransfer::SetClock).
    void SetClock(NetClock now);

private:
    std::string BaseUrl() const;
    std::string FolderUrl(const std::vector<std::string>& folder, bool absolute) const;
    void RunRequest(const std::string& url, bool withBody, const DataSink& sink);

    std::unique_ptr<NetTransfer> transfer_;
    bool loggedIn_ = false;
    bool absolute_ = false;
    std::vector<std::string> folder_;
};
