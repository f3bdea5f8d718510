#pragma once

#include "platform/UniqueFd.h"
#include "platform/crypto/Md5.h"
#include "platform/net/NetEvents.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

// What a transfer left behind, for its verification.
struct DownloadOutcome {
    // The transfer completed and its file was put in place.
    bool Committed = false;
    // Its digest, taken while writing; empty when the file must be hashed
    // from disk.
    std::string StreamMd5;
    // The size the destination would have had if the transfer had written
    // there: the bytes written before the disk refused more, else every byte
    // that arrived.
    std::int64_t Size = 0;
};

// The file a transfer is written into. The bytes go to a temporary file of
// its own in the destination folder (created new, no link followed, mode of
// a normal file), written in whole blocks, and their MD5 is taken on a
// hashing thread fed with the written blocks, so the digest costs no second
// read and overlaps the receiving. Commit renames the temporary file over the
// final name; a writer dropped without Commit removes it and leaves the
// earlier file as it was. One writer per transfer attempt: a retry makes a
// new one. Not shared between threads.
class DownloadWriter {
public:
    // Big enough that the kernel sees few writes, small enough that the ring
    // of blocks stays in the CPU cache; 256 KiB blocks made the copies into
    // the page cache slower, and whole runs on disk up to 50% longer.
    static constexpr std::size_t DefaultBlockSize = std::size_t{64} * 1024;
    static constexpr std::size_t MinBlockSize = std::size_t{64} * 1024;

    struct Options {
        // Raised to MinBlockSize when smaller.
        std::size_t BlockSize = DefaultBlockSize;
        // The temporary file's name, tried until one is free; random when unset.
        std::function<std::string()> TempName;
        // Makes the digest the written bytes are fed to; MD5 when unset.
        std::function<std::unique_ptr<Digest>()> MakeDigest;
    };

    // Creates the temporary file beside path (the final name). Raises
    // EFCreateError with a Spanish text when it cannot, EMd5Error when the
    // digest cannot be set up (the temporary file is then removed).
    explicit DownloadWriter(std::string path);
    DownloadWriter(std::string path, const Options& options);
    ~DownloadWriter();
    DownloadWriter(const DownloadWriter&) = delete;
    DownloadWriter& operator=(const DownloadWriter&) = delete;

    // Appends a piece of the transfer. A write that fails raises EInOutError
    // with a Spanish text; so does every later call (nothing more is written).
    void Write(const char* data, std::size_t size);
    // A sink for HttpClient/FtpClient that writes here.
    DataSink Sink();

    // Writes what is left, waits for the digest and puts the file in place of
    // the final name (no fsync). Only for a transfer that completed. Raises
    // EInOutError when a write failed or the rename is refused, EMd5Error
    // when the digest could not be taken; the temporary file is then removed
    // and the earlier file stays.
    void Commit();
    // Drops the temporary file; the final name is left untouched.
    void Abort() noexcept;

    const std::string& Path() const { return path_; }
    const std::string& TempPath() const { return tempPath_; }
    // Bytes received so far.
    std::int64_t Size() const { return received_; }
    // Bytes that reached the file or would have: every byte received, unless
    // a write failed; then those written before it.
    std::int64_t OnDisk() const { return failure_.empty() ? received_ : written_; }
    bool Committed() const { return committed_; }
    // Nothing more can be written or committed: after Commit, Abort, or a
    // Commit that failed.
    bool Closed() const { return closed_; }
    // The file was committed having been written in one sequential pass from
    // its first byte, every byte through this writer: StreamMd5 is its digest.
    bool Sequential() const { return committed_ && sequential_; }
    // MD5 of the committed file's bytes, 32 lower-case hex digits, taken while
    // writing; empty unless Sequential().
    const std::string& StreamMd5() const { return streamMd5_; }
    DownloadOutcome Outcome() const { return {committed_, streamMd5_, OnDisk()}; }

private:
    struct Hasher;

    void Flush();
    [[noreturn]] void Fail(const std::string& what, int code);
    [[noreturn]] void DigestFailed(const std::exception_ptr& failure);
    void Discard() noexcept;

    std::string path_;
    std::string tempName_;
    std::string tempPath_;
    UniqueFd folder_;
    UniqueFd fd_;
    std::size_t blockSize_;
    std::unique_ptr<Hasher> hasher_;
    char* block_ = nullptr; // the block being filled, owned by the hasher's ring
    std::size_t filled_ = 0;
    std::int64_t received_ = 0;
    std::int64_t written_ = 0;
    std::string failure_;
    bool committed_ = false;
    bool closed_ = false;
    bool sequential_ = false;
    std::string streamMd5_;
};
