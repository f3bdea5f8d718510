/*
 * Starts the main form on an nxinicio.ini in a sandbox folder and compares the window and the file
 * with what each run should leave. Create reads the file and the arguments into the edits, Destroy
 * writes the choices back, so a test prepares the file before Create and reads the result after
 * Destroy. The form, its controls and the scripted message boxes come from the fixture, and stored
 * opens the file afresh so that no value in memory can hide what was written. Protected passwords
 * and a file that cannot be created or written have tests of their own.
 */
#include "MainFormFixture.h"

#include "platform/crypto/Protect.h"
#include "platform/files/IniFile.h"
#include "platform/ui/QtText.h"
#include "support/EnvGuard.h"
#include "support/ListTexts.h"

#include <QCheckBox>
#include <QLineEdit>

#include <filesystem>
#include <ostream>

namespace {

// Gives the edit's text as a std::string, so that it compares directly with literals and prints
// readably in a failure.
std::string text(const QLineEdit* edit)
{
    return ToStdString(edit->text());
}

// What a later run would read from the file.
std::string stored(const std::string& path, const std::string& section, const std::string& key)
{
    return TIniFile(path).ReadString(section, key, "<none>");
}

// Whole lists are compared, so one extra section or key fails the test. DATOSDEF is not there yet:
// it is written at the end of a run, as the next test shows.
TEST_F(MainFormTest, FirstStartCreatesTheFileWithOnlyUrlIniAndStartsEmpty)
{
    Create();
    TIniFile file(SettingsPath());
    TStringList sections;
    file.ReadSections(sections);
    EXPECT_EQ(ListTexts(sections), std::vector<std::string>{"CONFIGURACION"});
    TStringList keys;
    file.ReadSection("CONFIGURACION", keys);
    EXPECT_EQ(ListTexts(keys), std::vector<std::string>{"URLINI"});
    EXPECT_EQ(file.ReadString("CONFIGURACION", "URLINI", ""), "https://descargas.norvex.example");

    EXPECT_EQ(text(controls->edNumSerie), "");
    EXPECT_EQ(text(controls->edUsername), "");
    EXPECT_EQ(text(controls->edPassword), "");
    // The file is open for the end, and the web box, once shown, is not ticked.
    EXPECT_EQ(Stored("DATOSDEF", "HTTPPROTOCOL"), "");
}

TEST_F(MainFormTest, FirstStartWithSnShowsItAndStoresEverythingAtTheEnd)
{
    Create({"SN=12-34-56-78", "FICHERO=utiles/setup.exe"});
    EXPECT_EQ(text(controls->edNumSerie), "12-34-56-78");
    controls->edUsername->setText("ana@example.com");
    Destroy();
    EXPECT_EQ(stored(SettingsPath(), "DATOSDEF", "USUARIO"), "ana@example.com");
    EXPECT_EQ(stored(SettingsPath(), "DATOSDEF", "NUMSERIE"), "12-34-56-78");
    EXPECT_EQ(stored(SettingsPath(), "DATOSDEF", "HTTPPROTOCOL"), "");
    EXPECT_EQ(stored(SettingsPath(), "DATOSDEF", "CLAVE"), "");
    EXPECT_EQ(stored(SettingsPath(), "CONFIGURACION", "DIRDOWNLOAD"), "");
    EXPECT_EQ(stored(SettingsPath(), "CONFIGURACION", "URLINI"), "https://descargas.norvex.example");
}

// One line of an existing file and the state of the box it must lead to. The line goes into the
// file as it stands, so spacing and the case of the key are part of the test.
struct HttpCase {
    const char* line; // the HTTPPROTOCOL line, or "" for none
    bool ticked;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of HttpCase;
// without it a failure would show the struct's bytes.
void PrintTo(const HttpCase& c, std::ostream* os)
{
    *os << "'" << c.line << "' " << (c.ticked ? "ticked" : "not ticked");
}

// WithParamInterface adds GetParam alone. TestWithParam would bring in a second ::testing::Test
// base beside the one of MainFormTest.
class HttpProtocolTest : public MainFormTest, public ::testing::WithParamInterface<HttpCase> {};

// Saving normalises the value: HTTPPROTOCOL=SI leaves the box unticked and comes back from the
// file as an empty value, not as SI.
TEST_P(HttpProtocolTest, OnlyAnUpperCaseSIsTheWebProtocolAndItIsStoredBackAsSOrEmpty)
{
    // With an empty line the section exists but the key does not, which must count as not ticked,
    // just like an empty value.
    sandbox.Write("nxinicio.ini", std::string("[DATOSDEF]\n") + GetParam().line + "\n");
    Create();
    // Shown once the list fills.
    form->FillProgramList();
    EXPECT_EQ(controls->cbhttp->isChecked(), GetParam().ticked);
    Destroy();
    EXPECT_EQ(stored(SettingsPath(), "DATOSDEF", "HTTPPROTOCOL"), GetParam().ticked ? "S" : "");
}

// The key may be in lower case with blanks around the equals sign and after the value, and still
// count; the value itself must be exactly one upper-case S.
INSTANTIATE_TEST_SUITE_P(Values, HttpProtocolTest,
                         ::testing::Values(HttpCase{"HTTPPROTOCOL=S", true}, HttpCase{"HTTPPROTOCOL=s", false},
                                           HttpCase{"HTTPPROTOCOL=SI", false}, HttpCase{"HTTPPROTOCOL=N", false},
                                           HttpCase{"HTTPPROTOCOL=", false}, HttpCase{"httpprotocol = S ", true},
                                           HttpCase{"", false}));

// The file starts with an empty choice, so the S found at the end can only come from ticking the
// box.
TEST_F(MainFormTest, TickingTheWebBoxChangesTheChoiceThatIsSaved)
{
    sandbox.Write("nxinicio.ini", "[DATOSDEF]\nHTTPPROTOCOL=\n");
    Create();
    controls->cbhttp->setChecked(true);
    Destroy();
    EXPECT_EQ(stored(SettingsPath(), "DATOSDEF", "HTTPPROTOCOL"), "S");
}

// The expected serial serves twice, for the edit after Create and for the file after Destroy.
struct SerialCase {
    const char* argument; // "" for none
    const char* shown;
};

void PrintTo(const SerialCase& c, std::ostream* os)
{
    *os << "argument '" << c.argument << "' shows '" << c.shown << "'";
}

class SerialTest : public MainFormTest, public ::testing::WithParamInterface<SerialCase> {};

// The file always holds 11-11-11-11, so that serial in the edit means the argument was passed
// over.
TEST_P(SerialTest, SnTakesPrecedenceOverTheStoredSerialAndIsStored)
{
    sandbox.Write("nxinicio.ini", "[DATOSDEF]\nNUMSERIE=11-11-11-11\n");
    std::vector<std::string> arguments;
    // An empty string stands for no argument at all, which is a different case from "SN=", an
    // argument with an empty value.
    if (*GetParam().argument)
        arguments.emplace_back(GetParam().argument);
    Create(arguments);
    EXPECT_EQ(text(controls->edNumSerie), GetParam().shown);
    Destroy();
    EXPECT_EQ(stored(SettingsPath(), "DATOSDEF", "NUMSERIE"), GetParam().shown);
}

// The name SN is taken in either case. An empty SN does not wipe the stored serial: "SN=" still
// shows and stores 11-11-11-11.
INSTANTIATE_TEST_SUITE_P(Arguments, SerialTest,
                         ::testing::Values(SerialCase{"SN=22-22-22-22", "22-22-22-22"},
                                           SerialCase{"sn=33-33-33-33", "33-33-33-33"},
                                           SerialCase{"SN=", "11-11-11-11"}, SerialCase{"", "11-11-11-11"}));

// One run is enough to convert the password: it is read as plain text, and Destroy replaces it
// with its protected form even though nobody edited it.
TEST_F(MainFormTest, PlainPasswordFromAnEarlierVersionIsReadAndStoredProtected)
{
    sandbox.Write("nxinicio.ini", "[DATOSDEF]\nUSUARIO=ana@example.com\nCLAVE=secreta1\n");
    Create();
    EXPECT_EQ(text(controls->edPassword), "secreta1");
    EXPECT_EQ(text(controls->edUsername), "ana@example.com");
    Destroy();
    const std::string clave = stored(SettingsPath(), "DATOSDEF", "CLAVE");
    EXPECT_TRUE(IsProtectedText(clave)) << clave;
    EXPECT_EQ(UnprotectText(clave), "secreta1");
    // Searches the whole file and not just CLAVE, so a plain copy left under another key would be
    // found too.
    EXPECT_EQ(sandbox.Read("nxinicio.ini").find("secreta1"), std::string::npos);

    // The next run reads it back.
    Create();
    EXPECT_EQ(text(controls->edPassword), "secreta1");
}

TEST_F(MainFormTest, ProtectedPasswordThatCannotBeReadGivesAnEmptyField)
{
    std::string clave = ProtectText("secreta1");
    ASSERT_TRUE(IsProtectedText(clave));
    // The replacement depends on the old character because writing a fixed 'A' would change
    // nothing where an 'A' already stands. The assertion before it also keeps the index within a
    // non-empty text.
    clave[clave.size() / 2] = clave[clave.size() / 2] == 'A' ? 'B' : 'A';
    sandbox.Write("nxinicio.ini", "[DATOSDEF]\nCLAVE=" + clave + "\n");
    Create();
    EXPECT_EQ(text(controls->edPassword), "");
}

// The order matters: the password is protected under the first configuration folder and read under
// another. Were the variable changed before ProtectText, both sides would look in the same folder
// and the field would not be empty.
TEST_F(MainFormTest, PasswordOfAnotherUsersKeyGivesAnEmptyField)
{
    const std::string clave = ProtectText("secreta1");
    sandbox.Write("nxinicio.ini", "[DATOSDEF]\nCLAVE=" + clave + "\n");
    EnvGuard otherUser("XDG_CONFIG_HOME", sandbox.File("other-config"));
    Create();
    EXPECT_EQ(text(controls->edPassword), "");
}

// A path below a regular file cannot be opened whoever runs the test, whereas a folder without
// write permission would not stop root.
TEST_F(MainFormTest, SettingsFileThatCannotBeCreatedReadsNothingAndWritesNothing)
{
    // A regular file where the settings file's folder should be.
    sandbox.Write("carpeta", "no soy una carpeta");
    Create({"SN=12-34-56-78"}, sandbox.File("carpeta/nxinicio.ini"));
    EXPECT_EQ(text(controls->edNumSerie), "") << "SN is not applied without a settings file";
    // Without the file the web is the choice: the box is ticked once the list fills.
    form->FillProgramList();
    EXPECT_TRUE(controls->cbhttp->isChecked());
    controls->edUsername->setText("ana@example.com");
    Destroy(); // no box: there is nothing to write
    EXPECT_EQ(sandbox.Read("carpeta"), "no soy una carpeta");
    EXPECT_TRUE(ui.Boxes().empty());
}

// The box opens inside Destroy, so it must be expected before that call. The file is good at
// Create and becomes unwritable only afterwards.
TEST_F(MainFormTest, SettingsFileThatCannotBeWrittenAtTheEndIsReported)
{
    const std::string folder = sandbox.File("programa");
    std::filesystem::create_directories(folder);
    sandbox.Write("programa/nxinicio.ini", "[DATOSDEF]\nUSUARIO=ana@example.com\n");
    Create({}, folder + "/nxinicio.ini");
    controls->edUsername->setText("otra@example.com");
    // The folder goes away while the program runs; a file takes its name.
    std::filesystem::remove_all(folder);
    // With the name taken by a regular file, the folder cannot simply be created again when the
    // settings are saved.
    sandbox.Write("programa", "");
    ScriptedUi::Expected box;
    box.Type = MsgType::Error;
    box.Text = "No se ha podido guardar la configuración del programa:\r\n";
    // Only the start of the text is matched here; the checks after Destroy require that the rest
    // names the file and does not show the user typed in the window.
    box.Prefix = true;
    box.Answer = ModalResult::OK;
    box.Buttons = mbOK;
    ui.Expect(box);
    Destroy();
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_NE(ui.Boxes()[0].Text.find("nxinicio.ini"), std::string::npos) << ui.Boxes()[0].Text;
    EXPECT_EQ(ui.Boxes()[0].Text.find("otra@example.com"), std::string::npos);
}

// One password is protected and the other plain, and both must be read. FileUrl has no line in the
// file, so its expected value is the default, and the digit in FTPUSUARIO3 is the index in
// FtpUsers.
TEST_F(MainFormTest, ServerSettingsAreReadFromTheFileAndNeverWritten)
{
    const std::string servers = "[SERVIDORES]\n"
                                "URLDESCARGAS=http://127.0.0.1:8080\n"
                                "USUARIODESCARGAS=tarvel\n"
                                "CLAVEDESCARGAS=" +
                                ProtectText("pw-descargas") +
                                "\n"
                                "CLAVEFICHEROS=pw-ficheros\n"
                                "FTPUSUARIO3=norvex3\n";
    sandbox.Write("nxinicio.ini", servers);
    Create();
    const ServerSettings& s = context.Servers;
    EXPECT_EQ(s.DownloadUrl, "http://127.0.0.1:8080");
    EXPECT_EQ(s.DownloadUser, "tarvel");
    EXPECT_EQ(s.DownloadPassword, "pw-descargas");
    EXPECT_EQ(s.FilePassword, "pw-ficheros");
    EXPECT_EQ(s.FileUrl, "https://ficheros.norvex.example");
    EXPECT_EQ(s.FtpUsers[3], "norvex3");
    Destroy();
    // Saving may add sections behind this text, so only the file's start is compared. It must
    // match byte for byte, which also means the plain CLAVEFICHEROS is not converted as CLAVE is.
    EXPECT_EQ(sandbox.Read("nxinicio.ini").substr(0, servers.size()), servers);
}

} // namespace
