// The customer's remembered data in the settings file, without a window.
#include "client/UserSettings.h"
#include "platform/crypto/Protect.h"
#include "platform/files/IniFile.h"
#include "support/EnvGuard.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The base class is built before its members, so sandbox already exists when the guard takes its
// path from it.
class UserSettingsTest : public SandboxedTest {
protected:
    // The protection key lives in a config folder of the test's own.
    EnvGuard xdg{"XDG_CONFIG_HOME", sandbox.File("config")};
};

TEST_F(UserSettingsTest, FirstStartCreatesTheFileWithOnlyTheDownloadAddress)
{
    const std::string path = sandbox.File("nxinicio.ini");
    auto ini = OpenSettingsFile(path);
    ASSERT_TRUE(ini);
    // The file is read while ini is still open and before any UpdateFile call here, so opening
    // alone must have put the address on disk.
    const std::string text = sandbox.Read("nxinicio.ini");
    EXPECT_NE(text.find("[CONFIGURACION]"), std::string::npos);
    EXPECT_NE(text.find("URLINI=" + ServerSettings().DownloadUrl), std::string::npos);
    EXPECT_EQ(text.find("DATOSDEF"), std::string::npos);
    // With no DATOSDEF section to read from, the name comes back empty and the HTTP choice false.
    const TUserSettings user = ReadUserSettings(*ini);
    EXPECT_EQ(user.UserName, "");
    EXPECT_FALSE(user.UseHttp);
}

TEST_F(UserSettingsTest, AFolderInThePlaceOfTheFileGivesNoFile)
{
    std::filesystem::create_directory(sandbox.File("nxinicio.ini"));
    EXPECT_FALSE(OpenSettingsFile(sandbox.File("nxinicio.ini")));
}

TEST_F(UserSettingsTest, WrittenValuesReadBackAndThePasswordIsNeverInClear)
{
    const std::string path = sandbox.File("nxinicio.ini");
    {
        // The inner block ends the first object before a second TIniFile reads the same path, so
        // the values checked below come from disk and not from memory.
        auto ini = OpenSettingsFile(path);
        ASSERT_TRUE(ini);
        WriteUserSettings(*ini, {"cliente@ejemplo.es", "clave2024", "CONTA-0001-0002-0003", true, "/tmp/d"});
        ini->UpdateFile();
    }
    EXPECT_EQ(sandbox.Read("nxinicio.ini").find("clave2024"), std::string::npos);

    TIniFile ini(path);
    const TUserSettings user = ReadUserSettings(ini);
    EXPECT_EQ(user.UserName, "cliente@ejemplo.es");
    EXPECT_EQ(user.Password, "clave2024");
    EXPECT_EQ(user.SerialNumber, "CONTA-0001-0002-0003");
    EXPECT_TRUE(user.UseHttp);
    EXPECT_EQ(user.DownloadDir, "/tmp/d");
    // A password stored as plain text would read back equally well, so the raw entry is checked
    // for its protected form too.
    EXPECT_TRUE(IsProtectedText(ini.ReadString("DATOSDEF", "CLAVE", "")));
}

TEST_F(UserSettingsTest, APlainPasswordOfAnEarlierVersionIsRead)
{
    // CLAVE holds unprotected text here, which must come back as it stands, and N must read as
    // false.
    sandbox.Write("nxinicio.ini", "[DATOSDEF]\r\nCLAVE=antigua\r\nHTTPPROTOCOL=N\r\n");
    TIniFile ini(sandbox.File("nxinicio.ini"));
    const TUserSettings user = ReadUserSettings(ini);
    EXPECT_EQ(user.Password, "antigua");
    EXPECT_FALSE(user.UseHttp);
}

} // namespace
