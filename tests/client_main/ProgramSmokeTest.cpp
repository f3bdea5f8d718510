// The built program, started as a user would, in a folder of its own.
#include "platform/EnvGuard.h" // tests/platform
#include "platform/IniFile.h"
#include "platform/Protect.h"
#include "support/ListTexts.h"
#include "support/Sandbox.h"
#include "support_qt/ModalDriver.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::vector<std::string> sectionNames(const TIniFile& file)
{
    TStringList list;
    file.ReadSections(list);
    return ListTexts(list);
}

std::vector<std::string> keyNames(const TIniFile& file, const std::string& section)
{
    TStringList list;
    file.ReadSection(section, list);
    return ListTexts(list);
}

// The program catches SIGTERM once its application object is up.
bool catchesSigterm(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u;
    return false;
}

class ProgramSmokeTest : public SandboxedTest {
protected:
    void Start(const QStringList& arguments)
    {
        namespace fs = std::filesystem;
        fs::create_directories(sandbox.File("programa"));
        fs::copy_file(GD_PROGRAM, program());
        fs::create_directories(sandbox.File("runtime"));
        fs::permissions(sandbox.File("runtime"), fs::perms::owner_all);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(sandbox.File("config")));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(sandbox.File("runtime")));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromStdString(program()), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // SIGTERM closes the window as the user would; the program then ends
    // normally. A signal caught before the window is up closes it once it is.
    void Close()
    {
        ASSERT_TRUE(WaitUntil([&] { return catchesSigterm(process.processId()); }, 30000, "the program to start"));
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    std::string program() const { return sandbox.File("programa/gestor-descargas"); }
    std::string settings() const { return sandbox.File("programa/nxinicio.ini"); }

    ~ProgramSmokeTest() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QProcess process;
};

TEST_F(ProgramSmokeTest, FirstRunCreatesTheSettingsFileAndWritesItWhenClosed)
{
    Start({"SN=12-34-56-78"});
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(settings()); }, 30000, "nxinicio.ini"));
    ASSERT_EQ(process.state(), QProcess::Running);
    {
        TIniFile running(settings());
        EXPECT_EQ(sectionNames(running), std::vector<std::string>{"CONFIGURACION"});
        EXPECT_EQ(keyNames(running, "CONFIGURACION"), std::vector<std::string>{"URLINI"});
        EXPECT_EQ(running.ReadString("CONFIGURACION", "URLINI", ""), "https://descargas.norvex.example");
    }

    Close();

    TIniFile ended(settings());
    EXPECT_EQ(ended.ReadString("DATOSDEF", "NUMSERIE", ""), "12-34-56-78");
    EXPECT_EQ(ended.ReadString("DATOSDEF", "USUARIO", "<none>"), "");
    EXPECT_EQ(ended.ReadString("DATOSDEF", "CLAVE", "<none>"), "");
    EXPECT_EQ(ended.ReadString("DATOSDEF", "HTTPPROTOCOL", "<none>"), "");
    EXPECT_EQ(ended.ReadString("CONFIGURACION", "DIRDOWNLOAD", "<none>"), "");
}

TEST_F(ProgramSmokeTest, StoredSettingsAreKeptAndThePasswordEndsProtected)
{
    sandbox.Write("programa/nxinicio.ini", "[SERVIDORES]\nURLDESCARGAS=http://127.0.0.1:9\n"
                                           "[DATOSDEF]\nUSUARIO=ana@example.com\nCLAVE=secreta1\n"
                                           "NUMSERIE=11-22-33-44\nHTTPPROTOCOL=S\n"
                                           "[CONFIGURACION]\nURLINI=http://127.0.0.1:9\nDIRDOWNLOAD=/srv/d/\n");
    Start({});
    Close();

    TIniFile ended(settings());
    EXPECT_EQ(ended.ReadString("SERVIDORES", "URLDESCARGAS", ""), "http://127.0.0.1:9");
    EXPECT_EQ(ended.ReadString("DATOSDEF", "USUARIO", ""), "ana@example.com");
    EXPECT_EQ(ended.ReadString("DATOSDEF", "NUMSERIE", ""), "11-22-33-44");
    EXPECT_EQ(ended.ReadString("DATOSDEF", "HTTPPROTOCOL", ""), "S");
    EXPECT_EQ(ended.ReadString("CONFIGURACION", "DIRDOWNLOAD", ""), "/srv/d/");
    const std::string clave = ended.ReadString("DATOSDEF", "CLAVE", "");
    EXPECT_TRUE(IsProtectedText(clave)) << clave;
    // Readable with the key the program made for its user.
    EnvGuard configHome("XDG_CONFIG_HOME", sandbox.File("config"));
    EXPECT_EQ(UnprotectText(clave), "secreta1");
}

} // namespace
