/*
 * Checks which folders are taken for temporary files and for the user's home, and that a folder of
 * the program's own is private. TMPDIR and HOME are set or removed through EnvGuard objects, and
 * the accepted and refused folders are built in a sandbox; a refused path is told by the empty
 * string that comes back.
 */
#include "platform/TempDir.h"

#include "support/EnvGuard.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(TempDir, TmpdirWinsWhenSet)
{
    EnvGuard tmp("TMPDIR", std::string("/var/tmp/mine"));
    EXPECT_EQ(UserTempDir(), "/var/tmp/mine/");
    // A folder that already ends in a slash gets no second one.
    EnvGuard slash("TMPDIR", std::string("/var/tmp/mine/"));
    EXPECT_EQ(UserTempDir(), "/var/tmp/mine/");
}

TEST(TempDir, OwnFolderInTmpIsPrivate)
{
    EnvGuard tmp("TMPDIR", std::nullopt);
    const std::string expected = "/tmp/gestor-descargas-" + std::to_string(::geteuid()) + "/";
    EXPECT_EQ(UserTempDir(), expected);
    struct stat st {};
    // lstat does not follow links, so a link at this path would fail the folder check below.
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

class PrivateFolder : public SandboxedTest {};

TEST_F(PrivateFolder, OnlyAFolderOfOurOwnIsUsed)
{
    std::filesystem::create_directory(sandbox.Path() / "target");
    std::filesystem::create_directory_symlink(sandbox.File("target"), sandbox.File("link"));
    sandbox.Write("file", "x");
    // The chmod after this sets 0777 whatever the umask, so the folder really starts open.
    std::filesystem::create_directory(sandbox.Path() / "open");
    ::chmod(sandbox.File("open").c_str(), 0777);
    const struct {
        std::string path;
        bool usable;
    } cases[] = {
        {sandbox.File("new"), true},   {sandbox.File("open"), true}, // ours: closed again
        {sandbox.File("link"), false}, {sandbox.File("file"), false}, {sandbox.File("missing/sub"), false},
    };
    for (const auto& c : cases) {
        std::string got = OwnPrivateFolder(c.path);
        EXPECT_EQ(got, c.usable ? c.path + "/" : "") << c.path;
        if (c.usable) {
            struct stat st {};
            ::lstat(c.path.c_str(), &st);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << c.path;
        }
    }
    // Giving a folder to another user takes root, so other runs leave this case out.
    if (::geteuid() == 0) {
        // A folder that someone else owns.
        std::filesystem::create_directory(sandbox.Path() / "theirs");
        ASSERT_EQ(::chown(sandbox.File("theirs").c_str(), 65534, 65534), 0);
        EXPECT_EQ(OwnPrivateFolder(sandbox.File("theirs")), "");
    }
}

TEST(TempDir, HomeFromTheEnvironmentOrThePasswordDatabase)
{
    {
        EnvGuard home("HOME", std::string("/home/x"));
        EXPECT_EQ(HomeDir(), "/home/x");
    }
    EnvGuard none("HOME", std::nullopt);
    // Without HOME the answer depends on the account, so the test asks just for a non-empty one.
    EXPECT_FALSE(HomeDir().empty());
}

} // namespace
