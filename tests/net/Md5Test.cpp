#include "platform/Md5.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

namespace {

// The digests of RFC 1321's test suite.
const std::vector<std::pair<std::string, std::string>> kDigests = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, StringDigestsAreLowerCaseHex)
{
    for (const auto& [text, digest] : kDigests)
        EXPECT_EQ(Md5String(text), digest) << text;
}

TEST_F(SandboxedTest, Md5FileGivesTheDigestOfTheFilesBytes)
{
    for (const auto& [text, digest] : kDigests) {
        sandbox.Write("f", text);
        EXPECT_EQ(Md5File(sandbox.File("f")), digest) << text;
    }
    // More than one read buffer, with a NUL inside.
    std::string big(3 * 1024 * 1024 + 7, 'x');
    big[10] = '\0';
    sandbox.Write("big", big);
    EXPECT_EQ(Md5File(sandbox.File("big")), Md5String(big));
}

TEST_F(SandboxedTest, Md5FileOfAMissingFileOrAFolderRaises)
{
    EXPECT_THROW(Md5File(sandbox.File("no-existe")), EMd5Error);
    EXPECT_THROW(Md5File(sandbox.Path().string()), EMd5Error);
}

} // namespace
