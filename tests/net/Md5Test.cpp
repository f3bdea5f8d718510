#include "platform/crypto/Md5.h"
#include "platform/files/DownloadWriter.h"
#include "support/OpenSslSetup.h"
#include "support/ProcessIo.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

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

namespace {

TEST_F(SandboxedTest, Md5FileGivesTheSameDigestWithAnyReadSize)
{
    std::string bytes(5 * 65536 + 13, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7919 >> 3);
    sandbox.Write("f", bytes);
    for (std::size_t size : {509u, 4096u, 65535u, 65536u, 1u << 20})
        EXPECT_EQ(Md5File(sandbox.File("f"), {}, size), Md5String(bytes)) << size;
}

// A file that grows slowly (a pipe fed a byte at a time until the hashing
// has called its handler): the handler runs while the file is still read.
TEST_F(SandboxedTest, Md5FileCallsItsHandlerWhileAFileIsRead)
{
    const std::string fifo = sandbox.File("tubo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<int> calls{0};
    std::string sent;
    std::thread feeder([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        for (int i = 0; i < 10000 && calls == 0; ++i) {
            const char byte = static_cast<char>('a' + i % 26);
            if (::write(fd, &byte, 1) == 1)
                sent += byte;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(fd);
    });
    const std::string digest = Md5File(fifo, [&] {
        ++calls;
        return true;
    });
    feeder.join();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(digest, Md5String(sent));
}

TEST_F(SandboxedTest, AnExceptionFromTheHandlerStopsTheHashing)
{
    const std::string fifo = sandbox.File("tubo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> stopped{false};
    const auto previous = std::signal(SIGPIPE, SIG_IGN); // the reader goes away first
    std::thread feeder([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        while (!stopped && ::write(fd, "x", 1) == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(fd);
    });
    EXPECT_THROW(Md5File(fifo, []() -> bool { throw EMd5Error("cancelado"); }), EMd5Error);
    stopped = true;
    feeder.join();
    std::signal(SIGPIPE, previous);
}

// A handler that says stop ends the reading at once: the digest is empty and
// the rest of a big file is never read (a sparse one, read in no time but
// hashed for seconds).
TEST_F(SandboxedTest, AHandlerThatSaysStopEndsTheReadingAtOnce)
{
    constexpr std::int64_t size = std::int64_t{1} << 30;
    sandbox.Write("grande", "");
    fs::resize_file(sandbox.File("grande"), size);
    int calls = 0;
    std::int64_t readWhenStopped = 0;
    const std::int64_t before = BytesReadByProcess();
    const std::string digest = Md5File(sandbox.File("grande"), [&] {
        if (++calls == 2)
            readWhenStopped = BytesReadByProcess() - before;
        return calls < 2;
    });
    const std::int64_t read = BytesReadByProcess() - before;
    EXPECT_EQ(digest, "");
    EXPECT_EQ(calls, 2);
    EXPECT_LT(readWhenStopped, size / 2);
    // Not one block more after the stop (a little for reading the count).
    EXPECT_LT(read - readWhenStopped, static_cast<std::int64_t>(Md5FileBufferSize));
}

// On a system in FIPS mode the plain fetch of MD5 is refused; this run's
// digests above mean something only if that is so here.
TEST(Md5Library, FipsDefaultsRefuseAPlainFetch)
{
    if (!UnderOpenSsl("fips-defaults"))
        GTEST_SKIP() << "only under openssl-fips-defaults.cnf";
    EVP_MD* plain = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EXPECT_EQ(plain, nullptr);
    EVP_MD_free(plain);
    ERR_clear_error();
}

TEST_F(SandboxedTest, Md5LibraryWithoutMd5GivesSpanishErrors)
{
    if (!UnderOpenSsl("without-md5"))
        GTEST_SKIP() << "only under openssl-without-md5.cnf";
    const std::string expected = "No se puede calcular la firma MD5: la biblioteca de cifrado no ofrece el algoritmo";
    sandbox.Write("f", "abc");
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"Md5String", [] { Md5String("abc"); }},
        {"Md5File", [&] { Md5File(sandbox.File("f")); }},
        {"Md5Context", [] { Md5Context digest; }},
    };
    for (const auto& [name, step] : steps) {
        try {
            step();
            ADD_FAILURE() << name << " gave a digest";
        } catch (const EMd5Error& error) {
            EXPECT_EQ(std::string(error.what()), expected) << name;
        }
    }
}

// A transfer's file is refused before its first byte, and the earlier one stays.
TEST_F(SandboxedTest, Md5LibraryWithoutMd5RefusesTheDownloadWriter)
{
    if (!UnderOpenSsl("without-md5"))
        GTEST_SKIP() << "only under openssl-without-md5.cnf";
    sandbox.Write("léame.txt", "versión anterior");
    try {
        DownloadWriter writer(sandbox.File("léame.txt"));
        ADD_FAILURE() << "made";
    } catch (const EMd5Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "No se puede calcular la firma MD5: la biblioteca de cifrado no ofrece el algoritmo (" +
                      sandbox.File("léame.txt") + ")");
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"léame.txt"});
    EXPECT_EQ(sandbox.Read("léame.txt"), "versión anterior");
}

} // namespace
