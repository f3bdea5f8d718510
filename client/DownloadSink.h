#pragma once

#include "platform/files/DownloadWriter.h"
#include "platform/net/NetEvents.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The local file a download's bytes go into: the one place where a transfer
// of either window reaches the disk. The file step makes it for the
// destination; the transfer opens it before its first byte. The bytes go to
// a temporary file of its own beside the destination (a DownloadWriter:
// written in blocks, hashed while written). The transfer never commits it:
// the download run does, once it knows the transfer completed and was not
// cancelled. Anything else (a failure, a cancel, a reply that is no file)
// leaves the earlier file as it was.
class TDownloadSink {
public:
    explicit TDownloadSink(std::string path);
    // Drops a file that was not put in place.
    ~TDownloadSink();
    TDownloadSink(const TDownloadSink&) = delete;
    TDownloadSink& operator=(const TDownloadSink&) = delete;

    // Raises EFCreateError when the file cannot be made, EMd5Error when its
    // digest cannot be set up; opening again starts over.
    void Open();
    // Raises EInOutError when the block cannot be written.
    void Write(const char* data, std::size_t size);
    // The writer the network layer takes; it writes through Write.
    DataSink Writer();
    // Puts the file in the destination's place; raises EInOutError when a
    // write or the rename failed, EMd5Error when the digest failed.
    void Commit();
    // Drops what was written; the destination is left as it was.
    void Abort();
    // The reply was no file (empty, or a two-byte status): dropped like
    // Abort, and none of its bytes count as received.
    void Discard();

    // What the transfer left, for its verification and end report; all
    // empty when no file was made or the reply was no file.
    DownloadOutcome Outcome() const;
    // Bytes received since Open; 0 after Discard.
    std::int64_t Size() const;
    const std::string& Path() const { return path_; }
    // Opened, neither dropped nor committed: a file waits to be put in place.
    bool HasFile() const { return writer_ && !writer_->Closed(); }

private:
    std::string path_;
    std::unique_ptr<DownloadWriter> writer_;
    bool discarded_ = false;
};
