/*
 * Pins down the basic text, path and file helpers. The text tests fix that case handling concerns
 * ASCII letters alone and that other bytes pass through untouched, so results do not vary with the
 * locale. The path tests take names apart purely as text, with no file involved. The file tests
 * work inside a sandbox and check that failures come back as false, with errno telling why in the
 * case of WriteAll.
 */
#include "platform/SysUtils.h"

#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(SysUtils, CaseChangesTouchAsciiLettersOnly)
{
    EXPECT_EQ(UpperCase("abc-Ñx\xff"), "ABC-Ñ"
                                       "X\xff");
    EXPECT_EQ(LowerCase("ABC-Ñ"
                        "X"),
              "abc-Ñx");
    EXPECT_TRUE(SameText("Conf.INI", "conf.ini"));
    EXPECT_FALSE(SameText("año", "AÑO")); // not ASCII: bytes differ
    EXPECT_FALSE(SameText("abc", "abcd"));
}

// Every byte: the 26 ASCII letters change case, nothing else does (a Latin-1
// or UTF-8 byte stays as it is, whatever the process locale says).
TEST(SysUtils, AsciiCaseOfEveryByte)
{
    for (int i = 0; i < 256; ++i) {
        // Where char is signed, values from 128 up become negative; they fall outside both letter
        // ranges either way.
        const char c = static_cast<char>(i);
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        EXPECT_EQ(AsciiLower(c), upper ? static_cast<char>(c + 32) : c) << i;
        EXPECT_EQ(AsciiUpper(c), lower ? static_cast<char>(c - 32) : c) << i;
    }
}

TEST(SysUtils, CompareTextOrdersIgnoringAsciiCase)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0}, {"abc", "abd", -1}, {"B", "a", 1}, {"ab", "abc", -1},
        {"", "", 0},       {"", "a", -1},      {"_", "a", 1}, // "a" is compared as "A", which sorts before "_"
    };
    for (const auto& c : cases) {
        int got = CompareText(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign is promised and not its size.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(SysUtils, TrimRemovesBlanksAndControlCharacters)
{
    // The explicit lengths matter for the tail: it begins with a NUL, which would otherwise end
    // the literal and leave nothing to trim.
    const std::string raw = std::string(" \t\r\n\x01", 5) + "a b" + std::string("\0 \x1f", 3);
    EXPECT_EQ(Trim(raw), "a b");
    EXPECT_EQ(TrimLeft(raw), "a b" + std::string("\0 \x1f", 3));
    EXPECT_EQ(TrimRight(raw), std::string(" \t\r\n\x01", 5) + "a b");
    EXPECT_EQ(Trim("  "), "");
    // With a signed char these bytes are negative, so a plain "not above a blank" comparison would
    // wrongly trim them.
    EXPECT_EQ(Trim("\xa0x\xa0"), "\xa0x\xa0"); // bytes above 127 are text
}

TEST(SysUtils, PathPieces)
{
    // The extension starts at the last dot of the last component, so the dot in "/a.d/file" does
    // not count. A name that is all extension, such as ".profile", is replaced whole. The folder
    // keeps its final slash, so folder plus name gives back the path.
    const struct {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
        const char* changed; // extension changed to ".md5"
    } cases[] = {
        {"/a/b/file.tar.gz", "file.tar.gz", "/a/b/", ".gz", "/a/b/file.tar.md5"},
        {"file", "file", "", "", "file.md5"},
        {"/a.d/file", "file", "/a.d/", "", "/a.d/file.md5"},
        {"/a/b/", "", "/a/b/", "", "/a/b/.md5"},
        {".profile", ".profile", "", ".profile", ".md5"},
        {"", "", "", "", ".md5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".md5"), c.changed) << c.path;
    }
}

TEST(SysUtils, IntToStrAndFormatText)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
    EXPECT_EQ(IntToStr(5000000000LL), "5000000000");
    EXPECT_EQ(FormatText("Error al abrir el fichero %s: %s", {"a.exe", "no existe"}),
              "Error al abrir el fichero a.exe: no existe");
    EXPECT_EQ(FormatText("Tamaño %d de %s", {"12", "x"}), "Tamaño 12 de x");
    EXPECT_EQ(FormatText("100%% de %s", {"x"}), "100% de x");
    // A placeholder with no argument left stays as written, and so does a lone % at the end, so a
    // mismatched call still yields readable text.
    EXPECT_EQ(FormatText("%s y %s", {"uno"}), "uno y %s");
    EXPECT_EQ(FormatText("fin %", {"x"}), "fin %");
    // An argument's own "%s" is not expanded again.
    EXPECT_EQ(FormatText("%s-%s", {"%s", "b"}), "%s-b");
}

class SysUtilsFiles : public SandboxedTest {};

TEST_F(SysUtilsFiles, ExistsTellsFilesFromFolders)
{
    sandbox.Write("f.txt", "x");
    std::filesystem::create_directory(sandbox.Path() / "d");
    std::filesystem::create_symlink(sandbox.File("f.txt"), sandbox.File("link"));
    EXPECT_TRUE(FileExists(sandbox.File("f.txt")));
    // Links are followed, so what counts is the file at the other end.
    EXPECT_TRUE(FileExists(sandbox.File("link")));
    EXPECT_FALSE(FileExists(sandbox.File("d")));
    EXPECT_FALSE(FileExists(sandbox.File("missing")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(sandbox.File("d")));
    // A trailing slash makes no difference to the answer.
    EXPECT_TRUE(DirectoryExists(sandbox.File("d") + "/"));
    EXPECT_FALSE(DirectoryExists(sandbox.File("f.txt")));
}

TEST_F(SysUtilsFiles, ForceDirectoriesMakesParentsAndReportsWhatItCannot)
{
    EXPECT_TRUE(ForceDirectories(sandbox.File("a/b/c/")));
    EXPECT_TRUE(DirectoryExists(sandbox.File("a/b/c")));
    EXPECT_TRUE(ForceDirectories(sandbox.File("a/b"))); // already there
    sandbox.Write("file", "x");
    // A plain file stands where a parent folder is needed. In the next check it stands at the path
    // itself, and being there is not enough: it must be a folder.
    EXPECT_FALSE(ForceDirectories(sandbox.File("file/sub")));
    EXPECT_FALSE(ForceDirectories(sandbox.File("file")));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(SysUtilsFiles, DeleteFileRemovesFilesButNotFolders)
{
    sandbox.Write("f", "x");
    std::filesystem::create_directory(sandbox.Path() / "d");
    EXPECT_TRUE(DeleteFile(sandbox.File("f")));
    EXPECT_FALSE(FileExists(sandbox.File("f")));
    // A file that is already gone counts as a failure, so a caller who does not mind must ignore
    // the result.
    EXPECT_FALSE(DeleteFile(sandbox.File("f")));
    EXPECT_FALSE(DeleteFile(sandbox.File("d")));
    EXPECT_TRUE(DirectoryExists(sandbox.File("d")));
}

TEST_F(SysUtilsFiles, WriteAllWritesEveryByteOrTellsWhy)
{
    // One MiB gives a write a chance to be split. As 7 is odd, the pattern runs through all 256
    // byte values before repeating, so a lost or shifted piece would show in the comparison.
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    const int fd = ::open(sandbox.File("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WriteAll(fd, bytes.data(), bytes.size()));
    ::close(fd);
    EXPECT_EQ(sandbox.Read("out"), bytes);

    // On Linux each write to this device fails for lack of space, which gives a write error
    // without filling a disk.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // Cleared so that a value left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_FALSE(WriteAll(full, bytes.data(), 10));
    EXPECT_EQ(errno, ENOSPC);
    ::close(full);
    EXPECT_FALSE(WriteAll(-1, bytes.data(), 10));
    EXPECT_EQ(errno, EBADF);
}

} // namespace
