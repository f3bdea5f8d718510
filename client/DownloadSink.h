#pragma once

#include "platform/NetTransfer.h"

#include <cstddef>
#include <string>

// The local file a download's bytes go into: the one place where a transfer
// of either window reaches the disk. The file step makes it for the
// destination; the transfer opens it before its first byte (created anew,
// an earlier file truncated) and writes every block whole. Closed on every
// path.
class TDownloadSink {
public:
    explicit TDownloadSink(std::string path);
    ~TDownloadSink();
    TDownloadSink(const TDownloadSink&) = delete;
    TDownloadSink& operator=(const TDownloadSink&) = delete;

    // Raises EFCreateError when the file cannot be made.
    void Open();
    // Raises EInOutError when the block cannot be written whole.
    void Write(const char* data, std::size_t size);
    // The writer the network layer takes; it writes through Write.
    DataSink Writer();
    // False when the file was never opened or its end could not be written.
    bool Close();

    const std::string& Path() const { return path_; }
    bool IsOpen() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
    bool opened_ = false;
    bool failed_ = false;
};
