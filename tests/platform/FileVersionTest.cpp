/*
 * Checks that four 32-bit version numbers are read from the .gd_version section of an ELF file,
 * and that any other input gives an empty result. Most tests describe a file with an ElfBuilder,
 * perhaps spoil one field, write its bytes into the sandbox and read them back by path. The last
 * ones work on the running test program itself, once with a section added by objcopy.
 */
#include "platform/system/FileVersion.h"

#include "support/ElfBuilder.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

class FileVersionTest : public SandboxedTest {
protected:
    // Every call writes to the same name, so a result belongs to the builder just passed and not
    // to an earlier case.
    std::optional<std::array<std::uint32_t, 4>> Read(const ElfBuilder& elf)
    {
        sandbox.Write("prog", elf.Bytes());
        return ReadFileVersion(sandbox.File("prog"));
    }
};

ElfBuilder withVersion(bool is64, bool big, std::array<std::uint32_t, 4> numbers)
{
    ElfBuilder elf;
    elf.is64 = is64;
    elf.bigEndian = big;
    elf.sections.push_back({".text", std::string(40, '\x90')});
    // The version section must stay last, because the damage cases change or remove
    // sections.back(). The .text section before it makes the reader search by name.
    elf.sections.push_back({".gd_version", elf.Version(numbers)});
    return elf;
}

TEST_F(FileVersionTest, ReadsTheVersionSectionOfEveryWordSizeAndByteOrder)
{
    // 4294967295 is the largest 32-bit value and 65536 needs more than 16 bits, so a signed or
    // narrower reading would show.
    const struct {
        bool is64, big;
        std::array<std::uint32_t, 4> numbers;
    } cases[] = {
        {true, false, {2, 4, 8, 11}},
        {false, false, {1, 0, 0, 0}},
        {true, true, {2, 2, 0, 0}},
        {false, true, {4294967295u, 65536, 1, 2}},
    };
    for (const auto& c : cases) {
        auto version = Read(withVersion(c.is64, c.big, c.numbers));
        // ASSERT is needed here, since the next line reads the optional's value.
        ASSERT_TRUE(version) << c.is64 << c.big;
        EXPECT_EQ(*version, c.numbers);
    }
    // ELF can keep the number of sections in the first section header instead of the file header;
    // the version must be found in that form too.
    ElfBuilder extended = withVersion(true, false, {3, 1, 4, 1});
    extended.extendedCount = true;
    EXPECT_EQ(Read(extended), (std::array<std::uint32_t, 4>{3, 1, 4, 1}));
}

TEST_F(FileVersionTest, DamagedOrForeignFilesHaveNoVersion)
{
    // Each row spoils one thing. Twelve bytes hold three numbers where four need 16. An offset of
    // ~0ull - 10 wraps to a small number once a size is added, so a bounds check must not rely on
    // that sum. Data starting 8 bytes before the end begins inside the file but runs past it.
    const struct {
        const char* what;
        std::function<void(ElfBuilder&)> damage;
    } cases[] = {
        {"no such section", [](ElfBuilder& e) { e.sections.pop_back(); }},
        {"longer name", [](ElfBuilder& e) { e.sections.back().name = ".gd_version2"; }},
        {"section too small", [](ElfBuilder& e) { e.sections.back().data.resize(12); }},
        {"no bits", [](ElfBuilder& e) { e.sections.back().type = 8; }},
        {"table beyond the file", [](ElfBuilder& e) { e.shoff = 1u << 30; }},
        {"table offset wraps", [](ElfBuilder& e) { e.shoff = ~0ull - 10; }},
        {"no table", [](ElfBuilder& e) { e.shoff = 0; }},
        {"huge count", [](ElfBuilder& e) { e.shnum = 0xFFFF; }},
        {"names index out of range", [](ElfBuilder& e) { e.shstrndx = 40; }},
        {"entry too small", [](ElfBuilder& e) { e.shentsize = 8; }},
        {"name beyond the names", [](ElfBuilder& e) { e.lastNameOffset = 100000; }},
        {"data beyond the file", [](ElfBuilder& e) { e.lastDataOffset = 1u << 30; }},
        {"data ends beyond the file", [](ElfBuilder& e) { e.lastDataOffset = e.Bytes().size() - 8; }},
        {"name cut by the table's end", [](ElfBuilder& e) { e.stringTableSize = 12; }},
        {"names size huge", [](ElfBuilder& e) { e.stringTableSize = 1ull << 40; }},
    };
    for (const auto& c : cases) {
        for (bool is64 : {true, false}) {
            // A fresh builder for each run keeps damages from adding up. Both word sizes are tried
            // because their headers have different layouts.
            ElfBuilder elf = withVersion(is64, false, {1, 2, 3, 4});
            c.damage(elf);
            EXPECT_FALSE(Read(elf)) << c.what << (is64 ? " 64" : " 32");
        }
    }
}

TEST_F(FileVersionTest, TruncatedFilesAndOtherFiles)
{
    const std::string whole = withVersion(true, false, {1, 2, 3, 4}).Bytes();
    // The cuts leave nothing, the four magic bytes, part of the header, one byte less than the
    // 64-byte header, and all but the last byte.
    for (std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{20}, std::size_t{63}, whole.size() - 1}) {
        sandbox.Write("cut", whole.substr(0, cut));
        EXPECT_FALSE(ReadFileVersion(sandbox.File("cut"))) << cut;
    }
    // The length is given because the text contains a NUL, which would otherwise end it after
    // three characters.
    sandbox.Write("mz", std::string("MZ\x90\x00 a Windows program", 22));
    std::filesystem::create_directory(sandbox.Path() / "folder");
    for (const std::string& path :
         {sandbox.File("mz"), sandbox.File("folder"), sandbox.File("missing"), std::string("/dev/null"), std::string()})
        EXPECT_FALSE(ReadFileVersion(path)) << path;
}

TEST_F(FileVersionTest, ASectionAddedByTheToolchainIsFound)
{
    if (std::system("command -v objcopy >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "objcopy is not installed";
    ElfBuilder numbers;
    // These are the bare section bytes, so their byte order must be that of the test program they
    // are added to.
    sandbox.Write("version.bin", numbers.Version({7, 6, 5, 4}));
    std::filesystem::copy_file(ProgramFilePath(), sandbox.File("copy"));
    std::string command = "objcopy --add-section .gd_version=" + sandbox.File("version.bin") + " " +
                          sandbox.File("copy") + " " + sandbox.File("marked");
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The unmarked copy is the control: it shows that the numbers come from the added section and
    // not from the program.
    EXPECT_FALSE(ReadFileVersion(sandbox.File("copy")));
    EXPECT_EQ(ReadFileVersion(sandbox.File("marked")), (std::array<std::uint32_t, 4>{7, 6, 5, 4}));
}

TEST(ProgramFile, IsTheRunningExecutable)
{
    EXPECT_EQ(ProgramFilePath(), std::filesystem::canonical("/proc/self/exe").string());
}

} // namespace
