#pragma once

#include <cstdint>
#include <string>

// A present file big enough that its digest takes seconds: 1 GiB of zeros,
// made sparse at once, and the MD5 of those bytes.
constexpr std::int32_t kBigFileSize = std::int32_t{1} << 30;
constexpr const char* kBigFileMd5 = "cd573cfaace07e7949bc0c46028904ff";
// A file of size zero bytes, made without writing them.
void MakeSparseFile(const std::string& path, std::int64_t size);

// What the run shows while it reads a file's digest from disk.
constexpr const char* kVerifyingStatus = "Verificando firma digital del fichero, un momento ...";

// Follows a digest read from disk by the bytes this process reads (not by
// the time it takes), so a test can cancel it once it is under way and see
// whether any was read after the cancel.
class DigestReads {
public:
    // Called whenever the run processes messages while kVerifyingStatus
    // shows: true once the digest has read a few blocks since it first did.
    bool UnderWay();
    // The cancel was confirmed now.
    void Cancelled();
    // Fails the test unless the cancel came while the digest of a file of
    // size bytes was well under way, and not one block was read after it
    // (a little is: the count itself, a connection's end).
    void ExpectStoppedAtTheCancel(std::int64_t size) const;

private:
    std::int64_t start_ = -1;
    std::int64_t cancel_ = -1;
};
