/*
 * Exercises the protection of short texts with a key kept in a file under the user's config
 * folder. Each fixture test points XDG_CONFIG_HOME into its own sandbox, and ProtectText makes the
 * key there when it is first needed. The tests then damage the stored text, the key file or its
 * folder and check the outcome. Failures are reported as an empty string, not as an exception, so
 * callers have to look at the result.
 */
#include "platform/crypto/Protect.h"

#include "support/EnvGuard.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Each test has its own config folder, so its own key.
class ProtectTest : public SandboxedTest {
protected:
    // The base class is built first, so its sandbox already exists when this initializer asks it
    // for a path.
    EnvGuard xdg{"XDG_CONFIG_HOME", sandbox.File("config")};
    std::string keyPath() const { return sandbox.File("config/gestor-descargas/protect.key"); }
};

TEST_F(ProtectTest, RoundTripMakesTheKeyOnFirstUse)
{
    EXPECT_EQ(ProtectKeyPath(), keyPath());
    // Asking for the path must not make the key. This also shows that the file examined at the end
    // came from ProtectText.
    EXPECT_FALSE(std::filesystem::exists(keyPath()));
    // The length of 3 keeps the NUL and the "b" after it; without it the string would end at "a".
    const std::string secrets[] = {"clave", "contraseña con blancos ", std::string("a\0b", 3), std::string(5000, 'x')};
    for (const std::string& plain : secrets) {
        std::string stored = ProtectText(plain);
        ASSERT_FALSE(stored.empty());
        EXPECT_TRUE(IsProtectedText(stored));
        EXPECT_EQ(stored.find(plain), std::string::npos);
        // One ini line: the prefix, then Base64 only.
        EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=",
                                           stored.find(':') + 1),
                  std::string::npos);
        EXPECT_EQ(UnprotectText(stored), plain);
    }
    struct stat st {};
    ASSERT_EQ(::stat(keyPath().c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits, including set-user-ID and
    // the like, so the comparison is exact.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ::stat(sandbox.File("config/gestor-descargas").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(ProtectTest, TheSameTextProtectsDifferentlyEachTime)
{
    EXPECT_NE(ProtectText("clave"), ProtectText("clave"));
    EXPECT_EQ(ProtectText(""), "");
}

TEST_F(ProtectTest, WhatCannotBeUnprotectedReadsEmpty)
{
    const std::string stored = ProtectText("clave");
    const std::string body = stored.substr(stored.find(':') + 1);
    std::string flipped = stored;
    // Picks a letter that differs from the one already there, so the text changes whatever the
    // protection produced.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        "",
        "clave",                             // plain text
        stored.substr(0, stored.size() - 4), // cut
        flipped,                             // tampered
        stored.substr(0, stored.find(':') + 1) + "!!!!",
        stored.substr(0, stored.find(':') + 1) + "AAAA", // too short to hold a tag
        "x" + stored,
    };
    // A wrong input must give an empty result, never a partly decoded one.
    for (const std::string& c : cases)
        EXPECT_EQ(UnprotectText(c), "") << c;
    EXPECT_FALSE(IsProtectedText("clave"));
    EXPECT_FALSE(IsProtectedText(body));
}

TEST_F(ProtectTest, AnotherUsersKeyCannotReadIt)
{
    const std::string stored = ProtectText("clave");
    // Moves the config folder, so the key that made the stored text is no longer the one looked
    // up.
    EnvGuard other("XDG_CONFIG_HOME", sandbox.File("other"));
    EXPECT_EQ(UnprotectText(stored), "");
    EXPECT_FALSE(std::filesystem::exists(sandbox.File("other/gestor-descargas/protect.key")))
        << "reading never makes a key";
}

TEST_F(ProtectTest, ADamagedKeyIsNeitherUsedNorReplaced)
{
    const std::string stored = ProtectText("clave");
    // Five bytes instead of 32. Replacing such a file with a new key would make texts stored under
    // the old one unreadable for good, so it has to stay as found.
    sandbox.Write("config/gestor-descargas/protect.key", "short");
    EXPECT_EQ(ProtectText("clave"), "");
    EXPECT_EQ(UnprotectText(stored), "");
    EXPECT_EQ(sandbox.Read("config/gestor-descargas/protect.key"), "short");
}

TEST_F(ProtectTest, ALinkInPlaceOfTheKeyIsRefused)
{
    std::filesystem::create_directories(sandbox.Path() / "config/gestor-descargas");
    // The target has the right length for a key, so the refusal can only come from the link.
    sandbox.Write("elsewhere", std::string(32, 'k'));
    std::filesystem::create_symlink(sandbox.File("elsewhere"), keyPath());
    EXPECT_EQ(ProtectText("clave"), "");
}

TEST_F(ProtectTest, WhenNoKeyCanBeMadeNothingIsProtected)
{
    // With a plain file at this path the key's folder cannot be created.
    sandbox.Write("config", "a file where the config folder should be");
    EXPECT_EQ(ProtectText("clave"), "");
}

TEST_F(ProtectTest, AKeyOpenToOthersIsClosedAgain)
{
    const std::string stored = ProtectText("clave");
    ASSERT_EQ(::chmod(keyPath().c_str(), 0644), 0);
    // The key is still used, and reading alone is enough to tighten its permissions.
    EXPECT_EQ(UnprotectText(stored), "clave");
    struct stat st {};
    ::stat(keyPath().c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ProtectKeyFolder, FallsBackToTheHomeConfigFolder)
{
    EnvGuard xdg("XDG_CONFIG_HOME", std::nullopt);
    EnvGuard home("HOME", std::string("/home/someone"));
    EXPECT_EQ(ProtectKeyPath(), "/home/someone/.config/gestor-descargas/protect.key");
    // A relative folder is ignored in favour of HOME, so the key's place does not depend on the
    // working directory.
    EnvGuard relative("XDG_CONFIG_HOME", std::string("relative/path"));
    EXPECT_EQ(ProtectKeyPath(), "/home/someone/.config/gestor-descargas/protect.key");
}

} // namespace
