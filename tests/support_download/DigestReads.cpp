#include "DigestReads.h"

#include "support/ProcessIo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// More than the digest's read buffer, so the reading has surely begun.
constexpr std::int64_t UnderWayBytes = std::int64_t{4} << 20;
// Far less than the digest reads in the time it takes to check its cancel.
constexpr std::int64_t AfterCancelBytes = std::int64_t{1} << 20;

} // namespace

void MakeSparseFile(const std::string& path, std::int64_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}

bool DigestReads::UnderWay()
{
    const std::int64_t read = BytesReadByProcess();
    if (start_ < 0)
        start_ = read;
    return read - start_ >= UnderWayBytes;
}

void DigestReads::Cancelled()
{
    cancel_ = BytesReadByProcess();
}

void DigestReads::ExpectStoppedAtTheCancel(std::int64_t size) const
{
    ASSERT_GE(cancel_, 0) << "no cancel while the digest was read";
    EXPECT_LT(cancel_ - start_, size / 2);
    EXPECT_LT(BytesReadByProcess() - cancel_, AfterCancelBytes) << "the digest went on after the cancel";
}
