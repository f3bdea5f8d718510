// Where the download button sends the files, without the main window.
#include "client/DownloadFolder.h"
#include "client/HandlerIni.h"
#include "platform/CommandLine.h"
#include "platform/NetworkMounts.h"
#include "support/EnvGuard.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct FolderCase {
    const char* name;
    bool dir;         // DIR on the command line
    bool remembered;  // a remembered folder
    bool network;     // the program on a network mount
    const char* temp; // TEMP, TMPDIR or nothing
    bool exists;      // the chosen folder is there
    std::string expected; // relative to the sandbox; a trailing "/" when it is missing
    std::string launchBase; // relative to the sandbox; empty for none
};

class FolderPolicyTest : public SandboxedTest, public ::testing::WithParamInterface<FolderCase> {
protected:
    void SetUp() override
    {
        fs::create_directories(sandbox.Path() / "prog");
        SetCommandLine({(sandbox.Path() / "prog/gestor-descargas").string()});
        sandbox.Write("mountinfo", "");
        SetMountInfoFile(sandbox.File("mountinfo"));
    }
    void TearDown() override
    {
        SetMountInfoFile("");
        SetCommandLine({"test_downloadrun"});
        fs::current_path(cwd);
    }

    fs::path cwd = fs::current_path();
    // Empty counts as unset; each case sets what it needs.
    EnvGuard temp{"TEMP", ""};
    EnvGuard tmpdir{"TMPDIR", ""};
};

TEST_P(FolderPolicyTest, ChoosesTheFolderOfTheRules)
{
    const FolderCase& c = GetParam();
    const std::string root = sandbox.Path().string();
    if (c.dir)
        SetCommandLine({root + "/prog/gestor-descargas", "SN=1", "dir=" + root + "/dir"});
    if (c.network)
        sandbox.Write("mountinfo", "36 25 0:32 / " + root + "/prog rw,relatime shared:1 - nfs4 servidor:/programas rw\n");
    std::unique_ptr<EnvGuard> env;
    if (std::string(c.temp) == "TEMP")
        env = std::make_unique<EnvGuard>("TEMP", root + "/temporal");
    if (std::string(c.temp) == "TMPDIR")
        env = std::make_unique<EnvGuard>("TMPDIR", root + "/tmpdir");
    if (c.exists)
        for (const char* folder : {"dir", "recordada", "DESCARGAS", "temporal", "tmpdir"})
            fs::create_directories(sandbox.Path() / folder);

    const TDownloadFolder folder = DownloadDestination(c.remembered ? root + "/recordada/" : "");
    if (c.expected.empty()) {
        EXPECT_EQ(folder.Destination, "");
    } else if (c.exists) {
        EXPECT_EQ(folder.Destination, fs::canonical(sandbox.Path() / c.expected).string());
        // The folder also becomes the process's current folder.
        EXPECT_EQ(fs::current_path().string(), folder.Destination);
    } else {
        EXPECT_EQ(folder.Destination, root + "/" + c.expected);
        EXPECT_EQ(fs::current_path(), cwd);
    }
    EXPECT_EQ(folder.LaunchBase, c.launchBase.empty() ? "" : root + "/" + c.launchBase);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FolderPolicyTest,
    ::testing::Values(FolderCase{"DirGiven", true, true, true, "TEMP", true, "dir", "dir"},
                      FolderCase{"DirMissing", true, false, false, "", false, "dir/", "dir"},
                      FolderCase{"Remembered", false, true, true, "TEMP", true, "recordada", ""},
                      FolderCase{"RememberedMissing", false, true, false, "TEMP", false, "recordada/", ""},
                      FolderCase{"BesideTheProgramOnANetworkMount", false, false, true, "TEMP", true, "DESCARGAS",
                                 "prog/../DESCARGAS"},
                      FolderCase{"BesideTheProgramMissing", false, false, true, "", false, "prog/../DESCARGAS/",
                                 "prog/../DESCARGAS"},
                      // The folder beside the program stays the launch base when it is not used.
                      FolderCase{"LocalDiskUsesTemp", false, false, false, "TEMP", true, "temporal",
                                 "prog/../DESCARGAS"},
                      FolderCase{"ThenTmpdir", false, false, false, "TMPDIR", true, "tmpdir", "prog/../DESCARGAS"},
                      FolderCase{"NoFolderAtAll", false, false, false, "", false, "", "prog/../DESCARGAS"}),
    [](const auto& info) { return std::string(info.param.name); });

class OfferTest : public SandboxedTest {
protected:
    void Add(const std::string& location)
    {
        items.push_back(std::make_unique<TFileItem>("T", location, "", 0));
        files.AddObject("T", items.back().get());
    }
    std::vector<std::unique_ptr<TFileItem>> items;
    TStringList files;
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
