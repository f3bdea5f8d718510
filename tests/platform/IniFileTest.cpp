/*
 * Checks a TIniFile from reading through changes in memory to saving. A test puts text into the
 * sandbox, opens it, reads or changes keys, and calls UpdateFile, the step that brings changes to
 * disk. The outcome is then checked in the raw bytes or through a second TIniFile, which knows
 * only what was saved. The later tests look at the saving itself: normally a new file replaces the
 * old one, and where the folder allows no new file the old one is rewritten in place.
 */
#include "platform/files/IniFile.h"

#include "support/ListTexts.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

class IniFileTest : public SandboxedTest {
protected:
    // The file need not exist: several tests open this path without writing it first, and start
    // with an empty ini file.
    std::string path() const { return sandbox.File("nxinicio.ini"); }
};

TEST_F(IniFileTest, ReadsNamesWithoutCaseAndValuesTrimmed)
{
    // The text mixes the awkward cases: a key before any section, a value containing "=", a line
    // without "=", a repeated key and a repeated section.
    sandbox.Write("nxinicio.ini", "; comment=1\r\n"
                                  "orphan=0\r\n"
                                  "[Configuracion]\r\n"
                                  "  URLINI = http://x/a=b  \r\n"
                                  "Sin igual\r\n"
                                  "EMAIL=\r\n"
                                  "email=second\r\n"
                                  "[ SERVIDORES ]\r\n"
                                  "URLVERSION=\thttps://www.norvex.example\t\r\n"
                                  "[configuracion]\r\n"
                                  "NUEVA=later duplicate\r\n");
    TIniFile ini(path());
    // Names are compared without case or outer spaces, and a line splits at its first "=", so
    // URLINI keeps "a=b" in its value. An empty value is still a value: EMAIL gives "" and not the
    // default.
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"CONFIGURACION", "urlini", "http://x/a=b"},
        {"configuracion", "URLINI ", "http://x/a=b"},
        {"CONFIGURACION", "EMAIL", ""},        // first of the duplicates, empty
        {"CONFIGURACION", "Sin igual", "def"}, // a line without "=" is no key
        {"CONFIGURACION", "NUEVA", "def"},     // the first section wins
        {"servidores", "URLVERSION", "https://www.norvex.example"},
        {"CONFIGURACION", "; comment", "def"},
        {"", "orphan", "def"},
        {"MISSING", "URLINI", "def"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;

    TStringList keys;
    ini.ReadSection("configuracion", keys);
    // Listing differs from lookup: both spellings of the repeated key appear, each as the file
    // writes it, although reading finds only the first.
    EXPECT_EQ(ListTexts(keys), (std::vector<std::string>{"URLINI", "EMAIL", "email"}));
    // The same list is used again, so each call must replace its contents. The repeated section is
    // listed once, with its first spelling.
    ini.ReadSections(keys);
    EXPECT_EQ(ListTexts(keys), (std::vector<std::string>{"Configuracion", "SERVIDORES"}));
    ini.ReadSectionValues("SERVIDORES", keys);
    EXPECT_EQ(ListTexts(keys), (std::vector<std::string>{"URLVERSION=https://www.norvex.example"}));
    EXPECT_TRUE(ini.SectionExists("servidores"));
    EXPECT_FALSE(ini.SectionExists("otra"));
    EXPECT_TRUE(ini.ValueExists("CONFIGURACION", "urlini"));
    EXPECT_FALSE(ini.ValueExists("CONFIGURACION", "Sin igual"));
}

TEST_F(IniFileTest, TypedReadsGoThroughTheWholeNumberReading)
{
    // The whole value must be a number: "4x" gives the default and not 4, while 0x1F is read as
    // hexadecimal, 16 + 15 = 31.
    sandbox.Write("nxinicio.ini", "[S]\nN=42\nH=0x1F\nBAD=4x\nB0=0\nB1=1\nBT=true\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("S", "N", -1), 42);
    EXPECT_EQ(ini.ReadInteger("S", "H", -1), 31);
    EXPECT_EQ(ini.ReadInteger("S", "BAD", -1), -1);
    EXPECT_EQ(ini.ReadInteger("S", "NONE", 7), 7);
    EXPECT_FALSE(ini.ReadBool("S", "B0", true));
    EXPECT_TRUE(ini.ReadBool("S", "B1", false));
    EXPECT_TRUE(ini.ReadBool("S", "BT", true)); // not a number: the default
    EXPECT_FALSE(ini.ReadBool("S", "BT", false));
}

TEST_F(IniFileTest, BadInputOfAnyShapeReadsWithoutLoss)
{
    // Texts with a NUL inside carry their length, or they would end at it. For the same reason
    // their expected value cannot be a plain C string; nullptr sends that row to the comparison
    // with the three bytes "a\0b".
    const struct {
        std::string name;
        std::string text;
        const char* expected; // value of [S] K
    } cases[] = {
        {"lone CR", "[S]\rK=cr\rX=1", "cr"},
        {"lone LF", "[S]\nK=lf\n", "lf"},
        {"mixed", "[S]\r\nA=1\nK=mixed\r", "mixed"},
        {"NUL inside", std::string("[S]\nK=a\0b\nL=2\n\0", 15), nullptr},
        {"no sections", "K=v\nL=w\n", "def"},
        {"no equals", "[S]\nK\n", "def"},
        {"unclosed header", "[S\nK=v\n", "def"},
        {"header with tail", "[S] tail\nK=v\n", "v"},
        {"empty", "", "def"},
        {"only breaks", "\r\n\r\n\n", "def"},
        {"binary", std::string("\xff\xfe[\0S]\n", 7), "def"},
    };
    for (const auto& c : cases) {
        sandbox.Write("nxinicio.ini", c.text);
        TIniFile ini(path());
        if (c.expected)
            EXPECT_EQ(ini.ReadString("S", "K", "def"), c.expected) << c.name;
        else
            EXPECT_EQ(ini.ReadString("S", "K", "def"), std::string("a\0b", 3)) << c.name;
        // Writing one key and saving keeps every other byte of the text.
        ini.WriteString("Z", "new", "1");
        ini.UpdateFile();
        std::string saved = sandbox.Read("nxinicio.ini");
        // A second object reads the saved file, so this shows what reached the disk and not what
        // the first one still holds in memory.
        TIniFile again(path());
        EXPECT_EQ(again.ReadString("Z", "new", ""), "1") << c.name;
        EXPECT_EQ(again.ReadString("S", "K", "def"), ini.ReadString("S", "K", "def")) << c.name;
        // The new section goes after the existing text, so the old text must be the exact
        // beginning of the saved file. This is compared only for texts without a CR.
        if (c.text.find('\r') == std::string::npos) {
            EXPECT_EQ(saved.substr(0, c.text.size()), c.text) << c.name;
        }
    }
}

TEST_F(IniFileTest, WritesInPlaceAndAppendsWhatIsMissing)
{
    sandbox.Write("nxinicio.ini", "; ajustes\r\n"
                                  "[CONFIGURACION]\r\n"
                                  "URLINI=old\r\n"
                                  "\r\n"
                                  "[OTRA]\r\n"
                                  "X = 1\r\n");
    TIniFile ini(path());
    // Only the value changes; the key keeps the spelling of the file, URLINI.
    ini.WriteString("configuracion", "urlini", "new value");
    // A new key goes after the last key of its section, before the blank line that sets off the
    // next one.
    ini.WriteString("CONFIGURACION", "EMAIL", "a@b.example");
    // The line is written anew without the spaces around "=", so "X = 1" becomes "X=2".
    ini.WriteString("otra", "x", "2");
    // A new section goes to the end after a blank line, with the CR LF breaks the file already
    // uses.
    ini.WriteString("NUEVA", "K", "v");
    EXPECT_TRUE(ini.Modified());
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(sandbox.Read("nxinicio.ini"), "; ajustes\r\n"
                                            "[CONFIGURACION]\r\n"
                                            "URLINI=new value\r\n"
                                            "EMAIL=a@b.example\r\n"
                                            "\r\n"
                                            "[OTRA]\r\n"
                                            "X=2\r\n"
                                            "\r\n"
                                            "[NUEVA]\r\n"
                                            "K=v\r\n");
}

TEST_F(IniFileTest, ALineBreakInAValueCannotAddAKey)
{
    TIniFile ini(path());
    // Written as it stands, this value would add a section line and a CLAVE key. Each of the three
    // break characters becomes a space, so "\r\n" leaves two spaces and "\n" one.
    ini.WriteString("S", "SN", "1-2\r\n[S]\nCLAVE=x");
    ini.UpdateFile();
    TIniFile again(path());
    EXPECT_EQ(again.ReadString("S", "CLAVE", "none"), "none");
    EXPECT_EQ(again.ReadString("S", "SN", ""), "1-2  [S] CLAVE=x");
}

TEST_F(IniFileTest, EraseAndDelete)
{
    // Section A occurs twice, in different case, with B between. Lookup sees only the first, so
    // erasing just that one would bring the k=4 of the second to light.
    sandbox.Write("nxinicio.ini", "[A]\nk=1\nj=2\n[B]\nk=3\n[a]\nk=4\n");
    TIniFile ini(path());
    ini.DeleteKey("A", "K");
    EXPECT_EQ(ini.ReadString("A", "k", "none"), "none");
    EXPECT_EQ(ini.ReadString("A", "j", ""), "2");
    ini.EraseSection("a"); // every section of that name
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadString("B", "k", ""), "3");
    // Deleting from a section that does not exist changes nothing and raises no error.
    ini.DeleteKey("missing", "k");
    ini.UpdateFile();
    EXPECT_EQ(sandbox.Read("nxinicio.ini"), "[B]\nk=3\n");
}

TEST_F(IniFileTest, NothingIsWrittenWhenNothingChanged)
{
    TIniFile missing(path());
    // These changes stay in memory, as UpdateFile is not called on this object. The second object
    // has no changes, so its UpdateFile must not create an empty file.
    missing.WriteString("S", "K", "v");
    missing.DeleteKey("S", "K");
    TIniFile fresh(path());
    fresh.UpdateFile();
    EXPECT_FALSE(std::filesystem::exists(path()));

    sandbox.Write("nxinicio.ini", "[S]\nK=v\n");
    TIniFile same(path());
    // Writing the value a key already has does not count as a change.
    same.WriteString("S", "K", "v");
    EXPECT_FALSE(same.Modified());
}

TEST_F(IniFileTest, SavingReplacesTheFileAndKeepsItsMode)
{
    sandbox.Write("nxinicio.ini", "[S]\nK=1\n");
    // The file that replaces the old one has to be given these permission bits; a newly created
    // file would not have them by itself.
    ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
    struct stat before {};
    ::stat(path().c_str(), &before);
    TIniFile ini(path());
    ini.WriteString("S", "K", "2");
    ini.UpdateFile();
    struct stat after {};
    ::stat(path().c_str(), &after);
    // The mask removes the file type, which st_mode holds along with the permission bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file renamed over the old
    EXPECT_EQ(sandbox.Read("nxinicio.ini"), "[S]\nK=2\n");
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(sandbox.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(IniFileTest, ALinkIsKeptAndItsTargetReplaced)
{
    sandbox.Write("real.ini", "[S]\nK=1\n");
    // Renaming the new file over the link itself would turn it into an ordinary file and leave
    // real.ini with the old value, so saving has to follow the link first.
    std::filesystem::create_symlink(sandbox.File("real.ini"), path());
    TIniFile ini(path());
    ini.WriteString("S", "K", "2");
    ini.UpdateFile();
    EXPECT_TRUE(std::filesystem::is_symlink(path()));
    EXPECT_EQ(sandbox.Read("real.ini"), "[S]\nK=2\n");
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenRaisesASpanishError)
{
    sandbox.Write("blocker", "a file where a folder is expected");
    // The three paths fail in different ways: a file stands where a folder is needed, the folder
    // does not exist, and the path itself is a folder.
    const std::string paths[] = {
        sandbox.File("blocker/nxinicio.ini"),
        sandbox.File("missing/nxinicio.ini"),
    };
    std::filesystem::create_directory(sandbox.Path() / "folder.ini");
    for (const std::string& p : {paths[0], paths[1], sandbox.File("folder.ini")}) {
        // Opening such a path must not raise an error; it surfaces only on saving, as an
        // EIniFileError that names the path.
        TIniFile ini(p);
        ini.WriteString("S", "K", "v");
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no error for " << p;
        } catch (const EIniFileError& e) {
            EXPECT_NE(e.Message().find("No se puede guardar el fichero de configuración " + p), std::string::npos)
                << e.Message();
        }
        EXPECT_TRUE(ini.Modified()) << "the changes are still there to retry";
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(sandbox.Path()))
        ++entries;
    // The two entries are the blocker file and folder.ini, so the missing folder was not created
    // either.
    EXPECT_EQ(entries, 2) << "no temporary file left behind";
}

TEST_F(IniFileTest, WhereNoTemporaryFileCanBeMadeTheFileIsRewrittenInPlace)
{
    // The temporary name is longer than the file's: at the longest allowed
    // name the folder refuses it.
    const std::string name(250, 'n');
    // Linux file systems commonly limit a name to 255 bytes. With 250 used, a temporary name more
    // than five characters longer is refused, while the file itself can still be written.
    sandbox.Write(name, "[S]\nK=1\n");
    struct stat before {};
    ::stat(sandbox.File(name).c_str(), &before);
    TIniFile ini(sandbox.File(name));
    ini.WriteString("S", "K", "2");
    EXPECT_NO_THROW(ini.UpdateFile());
    struct stat after {};
    ::stat(sandbox.File(name).c_str(), &after);
    // The same inode shows that the existing file was rewritten, in contrast to the usual
    // replacement by rename.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(sandbox.Read(name), "[S]\nK=2\n");
}

TEST_F(IniFileTest, WhereTheFolderRefusesNewFilesTheFileIsRewrittenInPlace)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder's permission bits do not stop root";
    std::filesystem::create_directory(sandbox.Path() / "ro");
    sandbox.Write("ro/nxinicio.ini", "[S]\nK=1\n");
    // 0555 lets the folder be listed and entered but not changed, so no file can be created or
    // renamed in it. Writing to the existing file depends on that file's own mode.
    ASSERT_EQ(::chmod(sandbox.File("ro").c_str(), 0555), 0);
    TIniFile ini(sandbox.File("ro/nxinicio.ini"));
    ini.WriteString("S", "K", "2");
    // EXPECT_NO_THROW lets the test go on after a failure, so the folder gets its write permission
    // back in either case; without it the file inside could not be deleted.
    EXPECT_NO_THROW(ini.UpdateFile());
    ::chmod(sandbox.File("ro").c_str(), 0755);
    EXPECT_EQ(sandbox.Read("ro/nxinicio.ini"), "[S]\nK=2\n");
}

} // namespace
