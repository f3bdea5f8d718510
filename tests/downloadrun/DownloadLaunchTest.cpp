// What the download button decides before and after its window, without it.
#include "client/DownloadLaunch.h"
#include "client/ClientContext.h"
#include "client/HandlerIni.h"
#include "platform/net/HttpClient.h"
#include "support/EnvGuard.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DownloadLaunchTest : public SandboxedTest {
protected:
    // The current folder belongs to the whole process. It is put back here, before the base class
    // is destroyed, so that no test leaves the process standing in a sandbox folder.
    ~DownloadLaunchTest() override { fs::current_path(cwd); }

    // A program from group-file lines, with its files' locations after them.
    TItemIni& Program(const std::vector<std::string>& fileLines, const std::string& extra = "")
    {
        // The extra line goes in ahead of the fixed ones and the file lines come last.
        TStringList values;
        if (!extra.empty())
            values.Add(extra);
        for (const char* line : {"titulo=Conta", "version=1.0", "ftpbase=127.0.0.1", "codigo=1"})
            values.Add(line);
        for (const std::string& line : fileLines)
            values.Add(line);
        // The previous program is destroyed here, so a reference or pointer from an earlier call
        // must not be used after the next one.
        program = std::make_unique<TItemIni>(context, values);
        return *program;
    }
    // Resolves symbolic links as well, and throws if the path does not exist, so the folder has to
    // be created first.
    std::string Canonical(const std::string& name) const { return fs::canonical(sandbox.Path() / name).string(); }

    // Declared before the context that refers to it, so it is destroyed after it; program comes
    // later still and goes before both.
    ScriptedUi ui;
    ClientContext context{ui};
    HttpClient reportHttp;
    std::unique_ptr<TItemIni> program;
    fs::path cwd = fs::current_path();
    // Both variables start out unset, so the machine's own temporary folder cannot influence a
    // result. A test that needs one sets it itself.
    EnvGuard temp{"TEMP", std::nullopt};
    EnvGuard tmpdir{"TMPDIR", std::nullopt};
};

TEST_F(DownloadLaunchTest, InputsComeFromTheProgramAndTheRequest)
{
    // The program has both codigo=1 and codigon=usuario7, so the user name below shows which of
    // them is taken.
    TItemIni& conta = Program({"fichero=/a/b/x.zip"}, "codigon=usuario7");
    fs::create_directories(sandbox.Path() / "recordada");
    for (const bool demo : {false, true}) {
        const TDownloadLaunch launch = PrepareDownload({.Program = &conta,
                                                        .SerialNumber = "AB12-1-2-3",
                                                        .DemoMode = demo,
                                                        .ReportHttp = &reportHttp,
                                                        .RememberedFolder = sandbox.File("recordada/")});
        EXPECT_EQ(launch.Inputs.Program, &conta);
        // The FTP user is the program's code, not the account table's.
        EXPECT_EQ(launch.Inputs.UserName, "usuario7");
        EXPECT_EQ(launch.Inputs.ReportHttp, &reportHttp);
        // The demonstration list reports no serial number.
        EXPECT_EQ(launch.Inputs.SerialNumber, demo ? "" : "AB12-1-2-3") << "demo " << demo;
        // The remembered folder was given with a slash at its end and comes back in canonical
        // form, without it.
        EXPECT_EQ(launch.Folder.Destination, Canonical("recordada"));
        EXPECT_EQ(launch.Folder.LaunchBase, "");
        EXPECT_FALSE(launch.WebWindow);
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

// Which window is UsesWebDownload's rule; the launch hands it the tick.
TEST_F(DownloadLaunchTest, TheTickChoosesTheWebWindow)
{
    // The request below has no remembered folder, so TEMP is pointed into the sandbox for the
    // length of this test.
    const EnvGuard inSandbox{"TEMP", sandbox.Path().string()};
    TDownloadRequest request;
    request.Program = &Program({"fichero=/a/b/x.zip"});
    EXPECT_FALSE(PrepareDownload(request).WebWindow);
    request.HttpTicked = true;
    EXPECT_TRUE(PrepareDownload(request).WebWindow);
    request.HttpTicked = false;
    request.Program = &Program({"fichero=/a/b/x.zip", "fichero1=HTTP://h/d/y.zip"});
    EXPECT_TRUE(PrepareDownload(request).WebWindow);
}

class OfferAfterDownloadTest : public DownloadLaunchTest {
protected:
    // A launch of a program whose last file is name, with launchBase.
    TDownloadLaunch Launch(const std::string& name, const std::string& launchBase = "")
    {
        TDownloadLaunch launch;
        // The file under test is the second of two, so an offer made for the first one would show
        // up as primero.zip.
        launch.Inputs.Program = &Program({"fichero=/a/b/primero.zip", "fichero1=/a/b/" + name});
        launch.Folder.LaunchBase = launchBase;
        return launch;
    }
    TDownloadRunEnd Completed(const std::string& folder) const
    {
        // The one outcome that leads to an offer; the cases that must not lead to one are spelled
        // out in their own test.
        return {.Directory = folder, .Completed = true, .LastFileVerified = true};
    }
};

TEST_F(OfferAfterDownloadTest, OffersTheLastFileAndRemembersItsFolder)
{
    sandbox.Write("notas.txt", "x");
    const TDownloadLaunch launch = Launch("notas.txt");
    const TDownloadOffer offer = OfferAfterDownload(launch, Completed(sandbox.Path().string()));
    EXPECT_EQ(
        offer.Question,
        "La descarga del fichero notas.txt se ha realizado con éxito\r\n¿ Desea abrir este archivo ahora mismo ?\r\n");
    EXPECT_EQ(offer.Path, sandbox.File("notas.txt"));
    // Without a launch base the file is opened with no parameter.
    EXPECT_EQ(OfferParameter(launch), "");
    // The folder is remembered with a slash at its end, though the run gave it without one.
    EXPECT_EQ(offer.FolderToRemember, sandbox.Path().string() + "/");
}

TEST_F(OfferAfterDownloadTest, NamesTheFileAsTheUserReadsIt)
{
    // The server's name in its Windows code page.
    sandbox.Write("léame.txt", "x");
    // The literal is split because a hexadecimal escape takes all the hex digits that follow: in
    // one piece, the "a" of "ame" would be read as part of \xe9. The byte E9 is é in the Windows
    // code page, while the file on disk has its name in UTF-8.
    const TDownloadOffer offer = OfferAfterDownload(Launch("l\xe9"
                                                           "ame.txt"),
                                                    Completed(sandbox.Path().string()));
    EXPECT_EQ(
        offer.Question,
        "La descarga del fichero léame.txt se ha realizado con éxito\r\n¿ Desea abrir este archivo ahora mismo ?\r\n");
    // The path also uses the converted name; with the server's bytes it would not match the file
    // in the sandbox.
    EXPECT_EQ(offer.Path, sandbox.File("léame.txt"));
}

TEST_F(OfferAfterDownloadTest, NothingUnlessTheVerifiedLastFileIsInTheFolderReadBack)
{
    sandbox.Write("notas.txt", "x");
    fs::create_directories(sandbox.Path() / "otra");
    const std::string folder = sandbox.Path().string();
    // Each case breaks exactly one condition and keeps the other two, so a check that went missing
    // would show in its own case. The file exists in folder but not in "otra".
    const struct {
        const char* what;
        TDownloadRunEnd end;
    } cases[] = {
        {"cancelled or aborted", {.Directory = folder, .Completed = false, .LastFileVerified = true}},
        {"completed through Ignore", {.Directory = folder, .Completed = true, .LastFileVerified = false}},
        {"another folder read back", {.Directory = sandbox.File("otra"), .Completed = true, .LastFileVerified = true}},
    };
    for (const auto& c : cases) {
        const TDownloadOffer offer = OfferAfterDownload(Launch("notas.txt"), c.end);
        EXPECT_EQ(offer.Question, "") << c.what;
        EXPECT_EQ(offer.Path, "") << c.what;
        // A folder is remembered only together with an offer, so a failed or ignored download
        // leaves the earlier one in place.
        EXPECT_EQ(offer.FolderToRemember, "") << c.what;
    }
}

TEST_F(OfferAfterDownloadTest, InstallerGetsTheParentOfTheLaunchBase)
{
    fs::create_directories(sandbox.Path() / "base/dir");
    sandbox.Write("base/dir/SETUP.EXE", "x");
    // For the base "base/dir" the parameter is the full path of "base". The name in capitals shows
    // that the installer is recognised whatever its case.
    EXPECT_EQ(OfferParameter(Launch("SETUP.EXE", sandbox.File("base/dir"))), Canonical("base"));
    // Only entered to read its path: the current folder stays.
    EXPECT_EQ(fs::current_path(), cwd);
}

} // namespace
