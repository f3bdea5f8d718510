// The demo as a newcomer tries it: both sample servers over the sample data
// set, the settings file written by the demo's own script, the README's
// customer, and the first program listed with files downloaded with the
// window as it starts.
#include "client/HandlerIni.h"
#include "client/MainSession.h"
#include "client/ui/DownloadFrame.h"
#include "client/ui/Main.h"
#include "platform/text/TextCodec.h"
#include "support/SampleServers.h"
#include "support_qt/MainWindowTest.h"
#include "support_qt/ModalDriver.h"

#include <QCheckBox>
#include <QListWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// The one file of the sample data set with this name ("" when none).
std::string SampleFileNamed(const std::string& name)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(SampleDataDir()))
        if (entry.is_regular_file() && entry.path().filename() == name)
            return ReadFileBytes(entry.path().string());
    return {};
}

class DemoDownloadTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() { servers = std::make_unique<SampleServers>(); }
    static void TearDownTestSuite() { servers.reset(); }
    void TearDown() override
    {
        Destroy();
        // The download enters the demo's folder; the sandbox goes away.
        fs::current_path(cwd);
    }

    // The first row whose program the download button can fetch; -1 when none.
    int FirstRowWithFiles() const
    {
        for (int row = 0; row < controls->lbProg->count(); ++row)
            if (Session().ProgramAt(row) && Session().ProgramDetails(row).CanDownload)
                return row;
        return -1;
    }

    static std::unique_ptr<SampleServers> servers;
    fs::path cwd = fs::current_path();
};

std::unique_ptr<SampleServers> DemoDownloadTest::servers;

TEST_F(DemoDownloadTest, FirstProgramListedWithFilesDownloadsAsTheWindowStarts)
{
    RunTool("demo_settings.py", {SettingsPath(), servers->maker.BaseUrl(), SampleDataDir()});
    // Made beforehand, as the demo makes it.
    const fs::path folder = sandbox.Path() / "descargas-demo";
    fs::create_directories(folder);
    Create({"DIR=" + folder.string()}).show();
    ConnectAsCustomer();
    ASSERT_FALSE(controls->cbhttp->isChecked());

    const int row = FirstRowWithFiles();
    ASSERT_GE(row, 0);
    controls->lbProg->setCurrentRow(row);
    ASSERT_TRUE(controls->btnDownload->isEnabled());
    const TFileList files = Session().ProgramAt(row)->FileList();
    ASSERT_FALSE(files.empty());

    ui.Expect(MsgType::Confirmation,
              "La descarga del fichero " + DisplayText(files.back()->FileName) +
                  " se ha realizado con éxito\r\n¿ Desea abrir este archivo ahora mismo ?\r\n",
              ModalResult::No, mbYes | mbNo);
    {
        ModalDriver driver;
        driver.When<TDownloadFrame>("start", [](TDownloadFrame& window) { ClickButton(window, "&Iniciar"); });
        controls->btnDownload->click();
    }
    EXPECT_EQ(ui.PendingBoxes(), 0u);

    // The program's files, whole, and nothing else.
    std::set<std::string> expected;
    for (const TFileItem* file : files) {
        expected.insert(DisplayText(file->FileName));
        const std::string bytes = SampleFileNamed(file->FileName);
        ASSERT_FALSE(bytes.empty()) << file->FileName;
        EXPECT_TRUE(ReadFileBytes((folder / DisplayText(file->FileName)).string()) == bytes)
            << file->FileName << " is not the served file";
    }
    std::set<std::string> present;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        present.insert(entry.path().filename().string());
    EXPECT_EQ(present, expected);
}

} // namespace
