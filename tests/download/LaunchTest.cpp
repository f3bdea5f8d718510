#include "base/UIniFileRes.h"
#include "client/HandlerIni.h"
#include "client/ui/Main.h"
#include "client/ui/UDownload.h"
#include "client/ui/UWebDownload.h"
#include "platform/crypto/Md5.h"
#include "platform/system/NetworkMounts.h"
#include "support/DownloadFolderCases.h"
#include "support/EnvGuard.h"
#include "support/FakeDesktop.h"
#include "support/Sandbox.h"
#include "support_qt/MainWindowTest.h"
#include "support_qt/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::unique_ptr<FakeDesktop> desktop;

// Installers and texts open with a recorder of their arguments.
class LaunchDesktop : public ::testing::Environment {
public:
    void SetUp() override
    {
        desktop = std::make_unique<FakeDesktop>(std::vector<FakeDesktop::Handler>{
            {"installer", "application/x-ms-dos-executable", "@RECORDER@ %f"},
            {"text-viewer", "text/plain", "@RECORDER@ %f"},
        });
        desktop->Install();
    }
    void TearDown() override { desktop.reset(); }
};

[[maybe_unused]] ::testing::Environment* const launchDesktop = ::testing::AddGlobalTestEnvironment(new LaunchDesktop);

// A main window with a catalogue of its own, the program's folder inside the
// sandbox, a mount table of the test's choosing and the recorder as the
// desktop's handler (whose defaults are in the desktop's config folder).
class LaunchTest : public MainWindowTest {
protected:
    LaunchTest() : MainWindowTest((desktop->Root() / "config").string()) {}

    void SetUp() override
    {
        fs::create_directories(sandbox.Path() / "prog");
        programFile = sandbox.File("prog/gestor-descargas");
        sandbox.Write("mountinfo", "");
        SetMountInfoFile(sandbox.File("mountinfo"));
        Create();
        controls->cbhttp->setChecked(false);
    }
    void TearDown() override
    {
        Destroy();
        SetMountInfoFile("");
        fs::current_path(cwd);
    }

    std::string Canonical(const std::string& name) const { return fs::canonical(sandbox.Path() / name).string(); }

    // Adds a program with files ("location|size|md5" entries) under a caption
    // and shows the list; gives the program.
    TItemIni* AddProgram(const std::string& title, const std::vector<std::string>& fileLines,
                         const std::string& extra = "")
    {
        if (!Session().Handlers())
            Catalogue() = std::make_unique<THandlerList>(context);
        // One group file of one program section. The first line of a key
        // counts, so the extra line goes first.
        TStringList values;
        values.Add("[programa]");
        if (!extra.empty())
            values.Add(extra);
        values.Add("titulo=" + title);
        values.Add("version=1.0");
        values.Add("ftpbase=127.0.0.1");
        values.Add("codigo=1");
        for (const std::string& line : fileLines)
            values.Add(line);
        Catalogue()->AddGroup("Grupo de " + title, TIniFileRes(values));
        form->FillProgramList();
        return Session().Handlers()->Program(Session().Handlers()->Count() - 1);
    }
    void Select(const TItemIni* program)
    {
        for (int i = 0; i < Session().Handlers()->Count(); ++i)
            if (Session().Handlers()->Program(i) == program)
                controls->lbProg->setCurrentRow(i);
        form->lbProgClick();
    }
    // A program whose one file is already in folder and verifies there.
    TItemIni* PresentProgram(const std::string& folder, const std::string& name, const std::string& extra = "")
    {
        fs::create_directories(folder);
        const std::string bytes = "contenido de " + name;
        std::ofstream(fs::path(folder) / name, std::ios::binary) << bytes;
        return AddProgram(
            "Presente",
            {"fichero=/a/b/" + name, "size=" + std::to_string(bytes.size()), "firmaMD5=" + Md5String(bytes)}, extra);
    }

    // Shows the download, lets the driver's steps act, and returns the
    // folder the window was given.
    std::string FolderHandedOn()
    {
        std::string folder = "<no window>";
        ModalDriver driver;
        driver.When<TDownloadFrame>("read the folder and leave", [&folder](TDownloadFrame& w) {
            folder = w.GetDirectory();
            w.close();
        });
        form->btnDownloadClick();
        return folder;
    }
    // Runs the download to its end.
    void RunDownload()
    {
        ModalDriver driver;
        driver.When<TDownloadFrame>("start", [](TDownloadFrame& w) { ClickButton(w, "&Iniciar"); });
        form->btnDownloadClick();
    }
    std::vector<std::string> Opened()
    {
        if (!WaitForFile(record))
            return {};
        return ReadRecordedArguments(record);
    }
    void ExpectOpenQuestion(const std::string& name, ModalResult answer)
    {
        ui.Expect(MsgType::Confirmation,
                  "La descarga del fichero " + name +
                      " se ha realizado con éxito\r\n¿ Desea abrir este archivo ahora mismo ?\r\n",
                  answer, mbYes | mbNo);
    }

    // Each test sets what it needs.
    EnvGuard temp{"TEMP", std::nullopt};
    EnvGuard tmpdir{"TMPDIR", std::nullopt};
    fs::path cwd = fs::current_path();
    std::string record = sandbox.File("record");
    EnvGuard recordTo{"GD_RECORD", record};
};

TEST_F(LaunchTest, CaptionRowOrNoSelectionDoesNothing)
{
    AddProgram("Conta", {"fichero=/a/b/x.zip"});
    controls->lbProg->setCurrentRow(0);
    form->btnDownloadClick();
    controls->lbProg->setCurrentRow(-1);
    form->btnDownloadClick();
    EXPECT_TRUE(ui.Boxes().empty());
}

class LaunchFolderTest : public LaunchTest, public ::testing::WithParamInterface<FolderCase> {};

// The window hands on the core's folder and keeps its remembered one.
TEST_P(LaunchFolderTest, HandsOnTheFolderOfTheRules)
{
    const FolderScene scene(sandbox, GetParam());
    DownloadDir() = scene.Remembered();
    Select(AddProgram("Conta", {"fichero=/a/b/x.zip"}));
    scene.ExpectChosen(FolderHandedOn());
    EXPECT_EQ(DownloadDir(), scene.Remembered());
}

INSTANTIATE_TEST_SUITE_P(Rules, LaunchFolderTest, ::testing::ValuesIn(FolderCases()), FolderCaseName);

struct ProtocolCase {
    const char* name;
    bool ticked;
    std::vector<std::string> files;
    bool web;
};

void PrintTo(const ProtocolCase& c, std::ostream* out)
{
    *out << c.name << " {ticked " << c.ticked << ", " << c.files.size() << " files, web " << c.web << "}";
}

class LaunchProtocolTest : public LaunchTest, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(LaunchProtocolTest, ChoosesTheWindow)
{
    const ProtocolCase& c = GetParam();
    setenv("TEMP", sandbox.Path().c_str(), 1);
    controls->cbhttp->setChecked(c.ticked);
    Select(AddProgram("Conta", c.files));
    std::string shown;
    ModalDriver driver;
    driver.When<TDownloadFrame>("see the window", [&shown](TDownloadFrame& w) {
        shown = dynamic_cast<TFWebDownload*>(&w) ? "web" : dynamic_cast<TFDownload*>(&w) ? "ftp" : "?";
        w.close();
    });
    form->btnDownloadClick();
    EXPECT_EQ(shown, c.web ? "web" : "ftp");
}

INSTANTIATE_TEST_SUITE_P(
    Files, LaunchProtocolTest,
    ::testing::Values(ProtocolCase{"FtpFiles", false, {"fichero=/a/b/x.zip", "fichero1=/a/b/y.zip"}, false},
                      ProtocolCase{"WebTicked", true, {"fichero=/a/b/x.zip"}, true},
                      ProtocolCase{"OneHttpFile", false, {"fichero=/a/b/x.zip", "fichero1=HTTP://h/d/y.zip"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchTest, WindowGetsTheProgramTheReportClientAndTheSessionsSerial)
{
    setenv("TEMP", sandbox.Path().c_str(), 1);
    ASSERT_TRUE(Session().CheckUserData({"AB12-1-2-3", "cliente@example.com", "clave"}));
    // The serial the session connected with counts, not the edit's text now.
    controls->edNumSerie->setText("ZZ99-9-9-9");
    TItemIni* program = AddProgram("Conta", {"fichero=/a/b/x.zip"}, "codigon=usuario7");
    Select(program);
    for (const bool demo : {false, true}) {
        SetDemoMode(demo);
        ModalDriver driver;
        driver.When<TDownloadFrame>("look", [&](TDownloadFrame& w) {
            const TDownloadInputs inputs = w.DownloadRun().Inputs();
            EXPECT_EQ(inputs.Program, program);
            EXPECT_EQ(inputs.ReportHttp, &Session().ReportClient());
            EXPECT_EQ(inputs.UserName, "usuario7");
            EXPECT_EQ(inputs.SerialNumber, demo ? "" : "AB12-1-2-3");
            EXPECT_EQ(w.parentWidget(), form.get());
            w.close();
        });
        form->btnDownloadClick();
    }
}

TEST_F(LaunchTest, SuccessfulRunOffersToOpenTheLastFile)
{
    const std::string folder = sandbox.Path().string() + "/remembered";
    DownloadDir() = folder + "/";
    Select(PresentProgram(folder, "notas.txt"));
    ExpectOpenQuestion("notas.txt", ModalResult::Yes);
    RunDownload();
    EXPECT_EQ(Opened(), (std::vector<std::string>{Canonical("remembered") + "/notas.txt"}));
    EXPECT_EQ(DownloadDir(), Canonical("remembered") + "/");
}

TEST_F(LaunchTest, AnsweringNoKeepsTheRememberedFolder)
{
    setenv("TEMP", (sandbox.Path() / "temporal").c_str(), 1);
    Select(PresentProgram(sandbox.File("temporal"), "notas.txt"));
    ExpectOpenQuestion("notas.txt", ModalResult::No);
    RunDownload();
    EXPECT_EQ(DownloadDir(), "");
    EXPECT_FALSE(fs::exists(record));
}

struct LaunchCase {
    const char* name;
    std::string file;
    bool dir;
    bool parameter;
};

void PrintTo(const LaunchCase& c, std::ostream* out)
{
    *out << c.name << " {file \"" << c.file << "\", dir " << c.dir << ", parameter " << c.parameter << "}";
}

class LaunchParameterTest : public LaunchTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchParameterTest, InstallersGetTheParentOfDir)
{
    const LaunchCase& c = GetParam();
    const std::string root = sandbox.Path().string();
    fs::create_directories(root + "/base/dir");
    if (c.dir)
        SetArguments({"DIR=" + root + "/base/dir"});
    else
        DownloadDir() = root + "/base/dir/";
    Select(PresentProgram(root + "/base/dir", c.file));
    ExpectOpenQuestion(c.file, ModalResult::Yes);
    RunDownload();
    std::vector<std::string> expected{Canonical("base/dir") + "/" + c.file};
    if (c.parameter)
        expected.push_back(Canonical("base"));
    EXPECT_EQ(Opened(), expected);
    // Only the launch folder is entered for the parameter; the current folder stays.
    EXPECT_EQ(fs::current_path().string(), Canonical("base/dir"));
}

INSTANTIATE_TEST_SUITE_P(Files, LaunchParameterTest,
                         ::testing::Values(LaunchCase{"InstallerInCapitals", "SETUP.EXE", true, true},
                                           LaunchCase{"ExeInsideTheName", "notas.exe.txt", true, true},
                                           LaunchCase{"NoDir", "setup.exe", false, false},
                                           LaunchCase{"NotAnInstaller", "notas.txt", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchTest, NoQuestionUnlessTheLastFileVerifiedInThisRun)
{
    setenv("TEMP", sandbox.Path().c_str(), 1);
    // The last file's account is not in the table: Ignore completes the run,
    // but nothing was verified.
    Select(AddProgram("Conta", {"fichero=/a/b/x.zip"}, "codigo=14"));
    ui.Expect(MsgType::Confirmation, "Error en la descarga del fichero: x.zip", ModalResult::Ignore);
    sandbox.Write("x.zip", "una copia");
    RunDownload();
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(DownloadDir(), "");
}

TEST_F(LaunchTest, NoQuestionAfterEscOrWhenTheFileIsNotInTheFolderReadBack)
{
    setenv("TEMP", sandbox.Path().c_str(), 1);
    Select(PresentProgram(sandbox.Path().string(), "notas.txt"));
    FolderHandedOn(); // closed with Esc, the run never started

    // While the file is checked the user points the window at another folder.
    fs::create_directories(sandbox.Path() / "otra");
    ModalDriver driver;
    TDownloadFrame* window = nullptr;
    driver.When<TDownloadFrame>("start", [&window](TDownloadFrame& w) {
        window = &w;
        ClickButton(w, "&Iniciar");
    });
    onPump = [&] {
        if (window)
            window->SetDirectory(sandbox.File("otra"));
    };
    form->btnDownloadClick();
    onPump = nullptr;
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(DownloadDir(), "");
}

class AutoDownloadTest : public LaunchTest {
protected:
    // Which program's download was started, if any.
    const TItemIni* Started()
    {
        const TItemIni* program = nullptr;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&program] {
            if (auto* w = dynamic_cast<TDownloadFrame*>(QApplication::activeModalWidget())) {
                program = w->DownloadRun().Inputs().Program;
                w->close();
            }
        });
        watcher.start(5);
        form->AutoDownload();
        return program;
    }
};

TEST_F(AutoDownloadTest, StartsTheFirstProgramHoldingTheFile)
{
    setenv("TEMP", sandbox.Path().c_str(), 1);
    AddProgram("Uno", {"fichero=/conta/2023/setup.exe"});
    TItemIni* two = AddProgram("Dos", {"fichero=/conta/2024/datos.zip", "fichero1=/conta/2024/setup.exe"});
    AddProgram("Tres", {"fichero=/conta/2024/setup.exe"});
    AutoFile() = "/conta/2024/setup.exe";
    EXPECT_EQ(Started(), two);
    EXPECT_EQ(controls->lbProg->currentRow(), 3);
    // The details follow the selection.
    EXPECT_EQ(controls->ednombrefile->text().toStdString(), "setup.exe");
}

TEST_F(AutoDownloadTest, FileWithoutFolderMatchesASlashAndItsName)
{
    setenv("TEMP", sandbox.Path().c_str(), 1);
    TItemIni* demo = AddProgram("Demo", {"fichero=demos/demo.exe"});
    AutoFile() = "/demo.exe";
    EXPECT_EQ(Started(), demo);
}

TEST_F(AutoDownloadTest, NoMatchDoesNothing)
{
    AddProgram("Uno", {"fichero=/conta/2024/setup.exe"});
    for (const std::string wanted : {"/conta/2024/SETUP.exe", "conta/2024/setup.exe", "/conta/2024/", ""}) {
        AutoFile() = wanted;
        EXPECT_EQ(Started(), nullptr) << wanted;
    }
    EXPECT_EQ(controls->lbProg->currentRow(), 0);
    EXPECT_TRUE(ui.Boxes().empty());
}

} // namespace
