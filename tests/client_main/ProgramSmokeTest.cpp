// The built program, started as a user would, in a folder of its own.
#include "ProgramProcess.h"
#include "platform/crypto/Protect.h"
#include "platform/files/IniFile.h"
#include "support/EnvGuard.h"
#include "support/ListTexts.h"
#include "support_qt/ModalDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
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

class ProgramSmokeTest : public ProgramTest {
protected:
    // SIGTERM closes the window as the user would; the program then ends
    // normally. A signal caught before the window is up closes it once it is.
    void Close()
    {
        // Without this wait an early SIGTERM would take its default action, and Terminate would
        // see a crash exit instead of exit code 0.
        WaitUntilItCatchesSigterm();
        // More than the default limit, since a signal caught before the window is up has the rest
        // of the start to wait for.
        Terminate(30000);
    }
};

TEST_F(ProgramSmokeTest, FirstRunCreatesTheSettingsFileAndWritesItWhenClosed)
{
    Start({"SN=12-34-56-78"});
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(settings()); }, 30000, "nxinicio.ini"));
    // The settings file must come from the running program, not from its end.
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
    // Must come before Start, which accepts an existing folder and adds the program to it. CLAVE
    // starts in plain text, so the protected form found later can only come from the program's own
    // run.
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
    // The stored text no longer equals the password, so its form is checked first and its content
    // after.
    const std::string clave = ended.ReadString("DATOSDEF", "CLAVE", "");
    EXPECT_TRUE(IsProtectedText(clave)) << clave;
    // Readable with the key the program made for its user.
    EnvGuard configHome("XDG_CONFIG_HOME", sandbox.File("config"));
    // UnprotectText runs in the test's process, which doesn't share the child's environment; the
    // guard above points it to the configuration folder that Start gave the program.
    EXPECT_EQ(UnprotectText(clave), "secreta1");
}

} // namespace
