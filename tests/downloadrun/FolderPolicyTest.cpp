// Where the download button sends the files, without the main window.
#include "client/DownloadFolder.h"
#include "client/HandlerIni.h"
#include "support/DownloadFolderCases.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class FolderPolicyTest : public SandboxedTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderPolicyTest, ChoosesTheFolderOfTheRules)
{
    const FolderScene scene(sandbox, GetParam());
    const TDownloadFolder folder = DownloadDestination(scene.Remembered());
    scene.ExpectChosen(folder.Destination);
    EXPECT_EQ(folder.LaunchBase, scene.LaunchBase());
}

INSTANTIATE_TEST_SUITE_P(Rules, FolderPolicyTest, ::testing::ValuesIn(FolderCases()), FolderCaseName);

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
