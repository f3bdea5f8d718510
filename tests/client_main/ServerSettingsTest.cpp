/*
 * Checks how ReadServerSettings turns an ini file into a ServerSettings: keys and defaults, the
 * FTP account table, and passwords in plain, protected and damaged form. The fixture's Read writes
 * the given text to a file in the sandbox and parses it, and two parameterised suites run it over
 * their tables of cases. Protecting and reading a password happen under the same redirected
 * configuration folder, so both use the same key.
 */
#include "client/ServerSettings.h"
#include "platform/crypto/Protect.h"
#include "platform/files/IniFile.h"
#include "support/EnvGuard.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace {

// Protection keys live in the test's folder.
class ServerSettingsTest : public SandboxedTest {
protected:
    // Initialised after the base class, so sandbox already exists, and restored before the sandbox
    // goes.
    EnvGuard configHome{"XDG_CONFIG_HOME", sandbox.File("config")};

    // Takes the file's whole text, section headers included.
    ServerSettings Read(const std::string& section)
    {
        sandbox.Write("nxinicio.ini", section);
        return ReadServerSettings(TIniFile(sandbox.File("nxinicio.ini")));
    }
};

// One row of the key table: field picks the member that key must fill, and defaultValue is what it
// holds when [SERVIDORES] lacks the key.
struct KeyCase {
    const char* key;
    std::function<std::string(const ServerSettings&)> field;
    const char* defaultValue;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.key << " (default '" << c.defaultValue << "')";
}

class ServerKeyTest : public ServerSettingsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ServerKeyTest, EachKeyFillsItsFieldAndAMissingKeyKeepsTheDefault)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(c.field(Read("[SERVIDORES]\nOTRA=1\n")), c.defaultValue);
    // The lower-case section and the spaces around the value are deliberate: section names match
    // in either case, and " valor-de-prueba " is read trimmed.
    EXPECT_EQ(c.field(Read(std::string("[servidores]\n") + c.key + " = valor-de-prueba \n")), "valor-de-prueba");
    // Another section's key of the same name is not a server setting.
    EXPECT_EQ(c.field(Read(std::string("[DATOSDEF]\n") + c.key + "=otro\n")), c.defaultValue);
}

// For the numbered FTP keys, 1 and 13 are the two ends of the range; the anonymous password has a
// key of its own and lands in entry 0. The key also serves as the test's name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, ServerKeyTest,
    ::testing::Values(
        KeyCase{"URLVERSION", [](const ServerSettings& s) { return s.VersionUrl; }, "https://www.norvex.example"},
        KeyCase{"URLDESCARGAS", [](const ServerSettings& s) { return s.DownloadUrl; },
                "https://descargas.norvex.example"},
        KeyCase{"USUARIODESCARGAS", [](const ServerSettings& s) { return s.DownloadUser; }, ""},
        KeyCase{"CLAVEDESCARGAS", [](const ServerSettings& s) { return s.DownloadPassword; }, ""},
        KeyCase{"URLFICHEROS", [](const ServerSettings& s) { return s.FileUrl; }, "https://ficheros.norvex.example"},
        KeyCase{"USUARIOFICHEROS", [](const ServerSettings& s) { return s.FileUser; }, ""},
        KeyCase{"CLAVEFICHEROS", [](const ServerSettings& s) { return s.FilePassword; }, ""},
        KeyCase{"FTPUSUARIO1", [](const ServerSettings& s) { return s.FtpUsers[1]; }, ""},
        KeyCase{"FTPUSUARIO13", [](const ServerSettings& s) { return s.FtpUsers[13]; }, ""},
        KeyCase{"FTPCLAVE1", [](const ServerSettings& s) { return s.FtpPasswords[1]; }, ""},
        KeyCase{"FTPCLAVE13", [](const ServerSettings& s) { return s.FtpPasswords[13]; }, ""},
        KeyCase{"FTPCLAVEANONIMO", [](const ServerSettings& s) { return s.FtpPasswords[0]; },
                "descargas@norvex.example"},
        KeyCase{"FIRMASID", [](const ServerSettings& s) { return s.SignatureId; }, "DSCRGA"},
        KeyCase{"CLAVEPUBLICA", [](const ServerSettings& s) { return s.PublicKey; }, ""}),
    [](const auto& info) { return std::string(info.param.key); });

TEST_F(ServerSettingsTest, AnonymousAccountIsEntryZeroAndTheTableHasFourteenEntries)
{
    // 0 and 14 lie just outside the numbered accounts 1 to 13: the first must not replace
    // "anonymous", the second must not add an entry.
    const ServerSettings s = Read("[SERVIDORES]\nFTPUSUARIO0=nadie\nFTPUSUARIO14=nadie\n");
    EXPECT_EQ(s.FtpUsers.size(), 14u);
    EXPECT_EQ(s.FtpUsers[0], "anonymous");
    for (int n = 1; n < FtpAccountCount; ++n)
        EXPECT_EQ(s.FtpUsers[n], "") << n;
}

// stored is a function because the table is built before a fixture exists; ProtectText must wait
// until the test has redirected the configuration folder.
struct PasswordCase {
    const char* name;
    std::function<std::string()> stored;
    const char* read;
};

void PrintTo(const PasswordCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServerPasswordTest : public ServerSettingsTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(ServerPasswordTest, PasswordsArePlainOrProtected)
{
    const std::string stored = GetParam().stored();
    // The same stored text goes under four keys, so both server passwords, a numbered FTP account
    // and the anonymous one must treat it alike.
    const ServerSettings s = Read("[SERVIDORES]\nCLAVEDESCARGAS=" + stored + "\nCLAVEFICHEROS=" + stored +
                                  "\nFTPCLAVE7=" + stored + "\nFTPCLAVEANONIMO=" + stored + "\n");
    for (const std::string& value : {s.DownloadPassword, s.FilePassword, s.FtpPasswords[7], s.FtpPasswords[0]})
        EXPECT_EQ(value, GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Forms, ServerPasswordTest,
                         ::testing::Values(PasswordCase{"Plain", [] { return std::string("s3creta"); }, "s3creta"},
                                           PasswordCase{"Protected", [] { return ProtectText("s3creta"); }, "s3creta"},
                                           PasswordCase{"ProtectedButDamaged",
                                                        [] {
                                                            std::string t = ProtectText("s3creta");
                                                            // Picks a letter that differs from the present one,
                                                            // so the text changes whatever it ended in.
                                                            t.back() = t.back() == 'A' ? 'B' : 'A';
                                                            // An ending WXYZ is by now WXYA and becomes
                                                            // QUJDWXYA: the start stays intact, so the text is
                                                            // damaged only near its end, and it must read as
                                                            // empty rather than as the stored text.
                                                            t.insert(t.size() - 4, "QUJD");
                                                            return t;
                                                        },
                                                        ""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
