// Where the download button sends the files and the self-update its
// installer, without a window.
#include "client/DownloadFolder.h"
#include "client/HandlerIni.h"
#include "support/DownloadFolderCases.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FolderPolicyTest : public SandboxedTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderPolicyTest, ChoosesTheFolderOfTheRules)
{
    const FolderScene scene(sandbox, GetParam());
    const TDownloadFolder folder = EnterDownloadFolder(scene.Remembered());
    scene.ExpectChosen(folder.Destination);
    EXPECT_EQ(folder.LaunchBase, scene.LaunchBase());
}

INSTANTIATE_TEST_SUITE_P(Rules, FolderPolicyTest, ::testing::ValuesIn(FolderCases()), FolderCaseName);

// The self-update's rule: the folder handed in, else the one beside DIR or
// the program; the user picks unless a folder handed in is there.
struct UpdateFolderCase {
    const char* name;
    const char* given = "";    // relative to the sandbox; "" for none
    bool dirParam = false;     // DIR on the command line (the sandbox's "dir")
    bool foldersExist = false; // the folder handed in and the one beside are there
    const char* expected;      // relative to the sandbox, as written
    bool askUser;
};

void PrintTo(const UpdateFolderCase& c, std::ostream* out)
{
    *out << c.name << " {given \"" << c.given << "\", dirParam " << c.dirParam << ", foldersExist " << c.foldersExist
         << ", expected \"" << c.expected << "\", askUser " << c.askUser << "}";
}

class UpdateFolderTest : public SandboxedTest, public ::testing::WithParamInterface<UpdateFolderCase> {};

TEST_P(UpdateFolderTest, ChoosesTheFolderOfTheRule)
{
    const UpdateFolderCase& c = GetParam();
    const fs::path before = fs::current_path();
    const FolderCase setting{.name = c.name, .dirParam = c.dirParam, .foldersExist = c.foldersExist};
    const FolderScene scene(sandbox, setting);
    const std::string root = sandbox.Path().string();
    const std::string given = *c.given ? root + "/" + c.given : "";

    const TUpdateFolder target = EnterUpdateFolder(given);
    EXPECT_EQ(target.Folder, root + "/" + c.expected);
    EXPECT_EQ(target.AskUser, c.askUser);
    // An existing folder is entered; it is still handed on as written.
    EXPECT_EQ(fs::current_path(), c.foldersExist ? fs::canonical(target.Folder) : before);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, UpdateFolderTest,
    ::testing::Values(
        UpdateFolderCase{.name = "GivenAndThere",
                         .given = "elegida",
                         .dirParam = true,
                         .foldersExist = true,
                         .expected = "elegida",
                         .askUser = false},
        UpdateFolderCase{.name = "GivenButMissing", .given = "elegida", .expected = "elegida", .askUser = true},
        UpdateFolderCase{
            .name = "BesideTheProgram", .foldersExist = true, .expected = "prog/../DESCARGAS", .askUser = true},
        UpdateFolderCase{.name = "BesideDir",
                         .dirParam = true,
                         .foldersExist = true,
                         .expected = "dir/../DESCARGAS",
                         .askUser = true},
        UpdateFolderCase{
            .name = "BesideDirMissing", .dirParam = true, .expected = "dir/../DESCARGAS", .askUser = true}),
    [](const auto& info) { return std::string(info.param.name); });

class OfferTest : public SandboxedTest {
protected:
    void Add(const std::string& location)
    {
        items.push_back(std::make_unique<TFileItem>("T", location, "", 0));
        files.push_back(items.back().get());
    }
    std::vector<std::unique_ptr<TFileItem>> items;
    TFileList files;
};

TEST_F(OfferTest, WebWindowWhenTickedOrForADirectAddress)
{
    EXPECT_FALSE(UsesWebDownload(files, false));
    EXPECT_TRUE(UsesWebDownload(files, true));
    Add("/a/b/x.zip");
    EXPECT_FALSE(UsesWebDownload(files, false));
    Add("HTTP://h/d/y.zip");
    EXPECT_TRUE(UsesWebDownload(files, false));
}

TEST_F(OfferTest, OnlyTheLastFileOfACompletedVerifiedRunThatIsThere)
{
    const std::string folder = sandbox.Path().string();
    EXPECT_EQ(FileToOffer(files, folder, true, true), "");
    Add("/a/b/primero.zip");
    Add("/a/b/ultimo.exe");
    EXPECT_EQ(FileToOffer(files, folder, true, true), "");
    sandbox.Write("ultimo.exe", "x");
    EXPECT_EQ(FileToOffer(files, folder, true, true), sandbox.File("ultimo.exe"));
    EXPECT_EQ(FileToOffer(files, folder, false, true), "");
    EXPECT_EQ(FileToOffer(files, folder, true, false), "");
}

// Names a server gives for a file of the folder: only one plain name is taken.
TEST(LocalNameTest, TakesOnlyOnePlainNameInsideTheFolder)
{
    using namespace std::string_view_literals;
    const struct {
        std::string_view name;
        bool safe;
    } cases[] = {
        {"conta_setup.exe", true},
        {"léame.txt", true},
        {"a b.zip", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"gestor\"_setup.exe", false},
        {"a\x01b", false},
        {"a\nb", false},
        {"a\x7f", false},
        {"a\0b"sv, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeLocalName(c.name), c.safe) << c.name;
}

} // namespace
