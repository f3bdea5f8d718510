#include "base/UIniFileRes.h"
#include "client/HandlerIni.h"
#include "client/ui/Main.h"
#include "client/ui/UDownload.h"
#include "client/ui/UWebDownload.h"
#include "platform/crypto/Md5.h"
#include "platform/files/IniFile.h"
#include "platform/system/NetworkMounts.h"
#include "support/DownloadFolderCases.h"
#include "support/EnvGuard.h"
#include "support/FakeDesktop.h"
#include "support/MakerSite.h"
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
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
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

// A main window connected to the sample maker site, whose lists serve the
// programs of the test, the program's folder inside the sandbox, a mount
// table of the test's choosing and the recorder as the desktop's handler
// (whose defaults are in the desktop's config folder).
class LaunchTest : public MainWindowTest {
protected:
    LaunchTest() : MainWindowTest((desktop->Root() / "config").string()) {}

    static void SetUpTestSuite() { SuiteSite::Start(); }
    static void TearDownTestSuite() { SuiteSite::Stop(); }

    void SetUp() override
    {
        SuiteSite::Reset();
        fs::create_directories(sandbox.Path() / "prog");
        programFile = sandbox.File("prog/gestor-descargas");
        sandbox.Write("mountinfo", "");
        SetMountInfoFile(sandbox.File("mountinfo"));
        WriteServerSettings(SuiteSite::Get().BaseUrl());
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

    // Adds a program with files ("location|size|md5" entries) to the lists
    // the site serves (the demonstration list, and the customer's through
    // the CONTA product's group list) and connects anew; gives the program.
    TItemIni* AddProgram(const std::string& title, const std::vector<std::string>& fileLines,
                         const std::string& extra = "")
    {
        // The first line of a key counts, so the extra line goes first.
        list += "[programa" + std::to_string(++programs) + "]\r\n";
        if (!extra.empty())
            list += extra + "\r\n";
        list += "titulo=" + title + "\r\nversion=1.0\r\nftpbase=127.0.0.1\r\ncodigo=1\r\n";
        for (const std::string& line : fileLines)
            list += line + "\r\n";
        SuiteSite::Get().WriteCnf("demos.ini", list);
        SuiteSite::Get().WriteCnf("conta_grupos.ini", "[main]\r\ndescripcion=Programas\r\nfichero=demos.ini\r\n");
        Reconnect(customer);
        return ProgramTitled(title);
    }
    // Leaves the connection there is and connects as the customer or for the
    // demonstrations.
    void Reconnect(bool asCustomer)
    {
        if (Session().Connected()) {
            if (Session().DemoMode())
                form->btnDemosClick();
            else
                form->btnConectClick();
        }
        customer = asCustomer;
        if (customer)
            ConnectAsCustomer();
        else
            ConnectDemo();
    }
    // The row that shows the program titled title; -1 when none.
    int RowOf(const std::string& title) const
    {
        const auto rows = controls->lbProg->findItems(QString::fromStdString("       " + title), Qt::MatchExactly);
        return rows.size() == 1 ? controls->lbProg->row(rows.front()) : -1;
    }
    TItemIni* ProgramTitled(const std::string& title) const { return Session().ProgramAt(RowOf(title)); }
    void Select(const TItemIni* program)
    {
        controls->lbProg->setCurrentRow(RowOf(program->Titulo));
        form->lbProgClick();
    }
    // The window remembers folder, as when its settings file names it at its start.
    void Remember(const std::string& folder)
    {
        TIniFile settings(SettingsPath());
        settings.WriteString("CONFIGURACION", "DIRDOWNLOAD", folder);
        settings.UpdateFile();
        form->LoadSettings();
    }
    // The folder the window remembers, as it stores it.
    std::string Remembered() const { return Stored("CONFIGURACION", "DIRDOWNLOAD"); }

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
    // onShow runs while the question is on screen.
    void ExpectOpenQuestion(const std::string& name, ModalResult answer, std::function<void()> onShow = {})
    {
        ui.Expect({.Type = MsgType::Confirmation,
                   .Text = "La descarga del fichero " + name +
                           " se ha realizado con éxito\r\n¿ Desea abrir este archivo ahora mismo ?\r\n",
                   .Answer = answer,
                   .Buttons = mbYes | mbNo,
                   .OnShow = std::move(onShow)});
    }

    // Each test sets what it needs.
    EnvGuard temp{"TEMP", std::nullopt};
    EnvGuard tmpdir{"TMPDIR", std::nullopt};
    fs::path cwd = fs::current_path();
    std::string record = sandbox.File("record");
    EnvGuard recordTo{"GD_RECORD", record};
    // The programs the site's lists serve, and how the window is connected.
    std::string list;
    int programs = 0;
    bool customer = false;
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
    Remember(scene.Remembered());
    Select(AddProgram("Conta", {"fichero=/a/b/x.zip"}));
    scene.ExpectChosen(FolderHandedOn());
    EXPECT_EQ(Remembered(), scene.Remembered());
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

TEST_F(LaunchTest, WindowGetsTheProgramTheReportClientAndTheEditsSerial)
{
    setenv("TEMP", sandbox.Path().c_str(), 1);
    customer = true;
    AddProgram("Conta", {"fichero=/a/b/x.zip"}, "codigon=usuario7");
    // The edit's text as it stands counts, not the serial the session kept.
    const std::string serial = "ZZ99-9-9-" + std::string(300, '9');
    for (const bool demo : {false, true}) {
        if (demo)
            Reconnect(false);
        controls->edNumSerie->setText(QString::fromStdString(serial));
        TItemIni* program = ProgramTitled("Conta");
        ASSERT_NE(program, nullptr);
        Select(program);
        ModalDriver driver;
        driver.When<TDownloadFrame>("look", [&](TDownloadFrame& w) {
            const TDownloadInputs inputs = w.DownloadRun().Inputs();
            EXPECT_EQ(inputs.Program, program);
            EXPECT_EQ(inputs.ReportHttp, &Session().ReportClient());
            EXPECT_EQ(inputs.UserName, "usuario7");
            EXPECT_EQ(inputs.SerialNumber, demo ? "" : serial);
            EXPECT_EQ(w.parentWidget(), form.get());
            w.close();
        });
        form->btnDownloadClick();
    }
}

TEST_F(LaunchTest, SuccessfulRunOffersToOpenTheLastFile)
{
    const std::string folder = sandbox.Path().string() + "/remembered";
    Remember(folder + "/");
    Select(PresentProgram(folder, "notas.txt"));
    ExpectOpenQuestion("notas.txt", ModalResult::Yes);
    RunDownload();
    EXPECT_EQ(Opened(), (std::vector<std::string>{Canonical("remembered") + "/notas.txt"}));
    EXPECT_EQ(Remembered(), Canonical("remembered") + "/");
}

TEST_F(LaunchTest, AnsweringNoKeepsTheRememberedFolder)
{
    setenv("TEMP", (sandbox.Path() / "temporal").c_str(), 1);
    Select(PresentProgram(sandbox.File("temporal"), "notas.txt"));
    ExpectOpenQuestion("notas.txt", ModalResult::No);
    RunDownload();
    EXPECT_EQ(Remembered(), "");
    EXPECT_FALSE(fs::exists(record));
}

// The installer's parameter enters the launch folder. A current folder that
// was removed cannot be gone back to, so an entering shows as the process
// left in the launch folder.
TEST_F(LaunchTest, NoEntersNoFolder)
{
    const std::string root = sandbox.Path().string();
    SetArguments({"DIR=" + root + "/base/dir"});
    Select(PresentProgram(root + "/base/dir", "setup.exe"));
    fs::create_directories(root + "/gone");
    ExpectOpenQuestion("setup.exe", ModalResult::No);
    ModalDriver driver;
    driver.When<TDownloadFrame>("leave the current folder behind and start", [&root](TDownloadFrame& w) {
        fs::current_path(root + "/gone");
        fs::remove(root + "/gone");
        ClickButton(w, "&Iniciar");
    });
    form->btnDownloadClick();
    std::error_code error;
    const fs::path current = fs::current_path(error);
    EXPECT_TRUE(error) << "the process moved to " << current;
    EXPECT_FALSE(fs::exists(record));
}

// The launch folder is read as it is once the user said Yes: here the link
// on the way to it is pointed elsewhere while the question is shown.
TEST_F(LaunchTest, YesReadsTheLaunchFolderAsItIsThen)
{
    const std::string root = sandbox.Path().string();
    fs::create_directories(root + "/antes/dir");
    fs::create_directories(root + "/despues/dir");
    fs::create_directory_symlink(root + "/antes", root + "/enlace");
    SetArguments({"DIR=" + root + "/enlace/dir"});
    Select(PresentProgram(root + "/antes/dir", "setup.exe"));
    ExpectOpenQuestion("setup.exe", ModalResult::Yes, [&root] {
        fs::remove(root + "/enlace");
        fs::create_directory_symlink(root + "/despues", root + "/enlace");
    });
    RunDownload();
    EXPECT_EQ(Opened(), (std::vector<std::string>{Canonical("antes/dir") + "/setup.exe", Canonical("despues")}));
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
        Remember(root + "/base/dir/");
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
    EXPECT_EQ(Remembered(), "");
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
    EXPECT_EQ(Remembered(), "");
}

class AutoDownloadTest : public LaunchTest {
protected:
    // The window reads its arguments again, as at its start, with FICHERO=file among them.
    void WantFile(const std::string& file)
    {
        SetArguments({"FICHERO=" + file});
        form->LoadSettings();
    }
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
    AddProgram("Dos", {"fichero=/conta/2024/datos.zip", "fichero1=/conta/2024/setup.exe"});
    AddProgram("Tres", {"fichero=/conta/2024/setup.exe"});
    WantFile("/conta/2024/setup.exe");
    EXPECT_EQ(Started(), ProgramTitled("Dos"));
    EXPECT_EQ(controls->lbProg->currentRow(), RowOf("Dos"));
    // The details follow the selection.
    EXPECT_EQ(controls->ednombrefile->text().toStdString(), "setup.exe");
}

TEST_F(AutoDownloadTest, FileWithoutFolderMatchesASlashAndItsName)
{
    setenv("TEMP", sandbox.Path().c_str(), 1);
    TItemIni* demo = AddProgram("Demo", {"fichero=demos/demo.exe"});
    WantFile("/demo.exe");
    EXPECT_EQ(Started(), demo);
}

TEST_F(AutoDownloadTest, NoMatchDoesNothing)
{
    AddProgram("Uno", {"fichero=/conta/2024/setup.exe"});
    for (const std::string wanted : {"/conta/2024/SETUP.exe", "conta/2024/setup.exe", "/conta/2024/", ""}) {
        WantFile(wanted);
        EXPECT_EQ(Started(), nullptr) << wanted;
    }
    EXPECT_EQ(controls->lbProg->currentRow(), 0);
    EXPECT_TRUE(ui.Boxes().empty());
}

} // namespace
