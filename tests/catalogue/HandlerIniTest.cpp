/*
 * Checks how catalogue text becomes program fields, numbered download files and list entries. Most
 * tests are tables: a helper parses a piece of text into a TItemIni or a TIniFileRes, another
 * flattens the result into strings, and the two vectors are compared so that count and order
 * matter too. A list takes its sections from an ini and builds its programs from them, so the item
 * rules tested first also hold for the list tests further down. Date reading and writing depend on
 * process-wide settings, so the tests about dates put those into a known state before they parse
 * anything.
 */
#include "client/HandlerIni.h"
#include "client/ClientContext.h"
#include "support/ScriptedUi.h"

#include "base/UIniFileRes.h"
#include "platform/text/DateTime.h"
#include "platform/text/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The catalogue's context here: the default servers, which no program of
// these tests names, so nothing is asked of a server.
ClientContext& parsing()
{
    // Both objects are built on the first call, ui first because context is constructed from it.
    // Static locals are destroyed in reverse order, so context is gone before ui is.
    static ScriptedUi ui;
    static ClientContext context(ui);
    return context;
}

// The section lines of a program, one "key=value" per line.
std::unique_ptr<TItemIni> programFrom(const std::string& text)
{
    // The list dies when this function returns while the item lives on, so TItemIni has to take
    // what it needs from it during construction.
    TStringList lines;
    lines.SetText(text);
    return std::make_unique<TItemIni>(parsing(), lines);
}

// Takes whole ini text with its [section] lines, where programFrom takes only the lines inside one
// section. Callers that dereference the result directly keep the ini only until the end of that
// statement.
std::unique_ptr<TIniFileRes> iniFrom(const std::string& text)
{
    TStringList lines;
    lines.SetText(text);
    return std::make_unique<TIniFileRes>(lines);
}

// Reduces a program to the last part of each location, in the order of Files. An empty vector
// therefore means that no file was read.
std::vector<std::string> fileNames(const TItemIni& item)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(item.Files.Count()));
    for (int i = 0; i < item.Files.Count(); ++i)
        names.push_back(item.File(i)->FileName);
    return names;
}

// A readable picture of the catalogue: captions as they are, programs as
// "P:" and their title.
std::vector<std::string> entries(const THandlerList& list)
{
    std::vector<std::string> got;
    for (int i = 0; i < list.Count(); ++i) {
        // Program gives null for a caption, so the pointer alone decides the kind of entry. A
        // program without a title still comes out as "P:", which keeps it apart from an empty
        // caption.
        if (TItemIni* item = list.Program(i))
            got.push_back("P:" + item->Titulo);
        else
            got.push_back(list.Entries()[i]);
    }
    return got;
}

// Restores the process-wide date and number conventions after a test.
class FormatSettingsScope {
public:
    // saved_ is initialised before the body runs, so it holds the earlier settings when the
    // defaults are put in place. A test then starts from the same conventions whatever ran before
    // it.
    FormatSettingsScope() : saved_(FormatSettings()) { FormatSettings() = TFormatSettings(); }
    // Runs as well when an ASSERT leaves the test early, so changed settings do not reach the next
    // test.
    ~FormatSettingsScope() { FormatSettings() = saved_; }

private:
    TFormatSettings saved_;
};

// The location is cut at "/" and the last part is the name; the parts before it form the path only
// when there are at least two. "/setup.exe" gives "" and "setup.exe", one part before the name, so
// the path stays empty. "a//b" gives "a", "" and "b", so the path joins to "a/".
TEST(FileItem, LocationSplitsIntoPathAndName)
{
    struct Case {
        std::string location;
        std::string path;
        std::string name;
        // True for http and https in either case of letters, but only as a scheme: "ftp/x/y" is a
        // plain path.
        bool http;
    };
    const std::vector<Case> cases = {
        {"/dir1/dir2/setup.exe", "/dir1/dir2", "setup.exe", false},
        {"dir1/dir2/setup.exe", "dir1/dir2", "setup.exe", false},
        // One part before the name is not enough to make a path.
        {"dir/setup.exe", "", "setup.exe", false},
        {"/setup.exe", "", "setup.exe", false},
        {"setup.exe", "", "setup.exe", false},
        {"http://host/folder/file.zip", "http://host/folder", "file.zip", true},
        {"http://host/file.zip", "http://host", "file.zip", true},
        {"HTTPS://Host/a/b.zip", "HTTPS://Host/a", "b.zip", true},
        // A trailing "/" adds no part; two adjacent ones give an empty part.
        {"a/b/c/", "a/b", "c", false},
        {"a//b", "a/", "b", false},
        {" a /b/c", "a /b", "c", false},
        {"ftp/x/y", "ftp/x", "y", false},
        {"/", "", "", false},
    };
    for (const Case& c : cases) {
        // Title, digest and size are the same in every case, because they must come through
        // untouched whatever the location looks like.
        const TFileItem item("T", c.location, "abc", 7);
        EXPECT_EQ(item.Path, c.path) << c.location;
        EXPECT_EQ(item.FileName, c.name) << c.location;
        EXPECT_EQ(item.IsHttp(), c.http) << c.location;
        EXPECT_EQ(item.Title, "T");
        EXPECT_EQ(item.MD5, "abc");
        EXPECT_EQ(item.Size, 7);
    }
}

TEST(ItemIni, KeysAreReadWithTheirDefaultsAndRules)
{
    // The date below is written day first with "/", which is what the default settings read.
    FormatSettingsScope scope;
    const auto item = programFrom("titulo=Contabilidad\r\n"
                                  "version=3.1\r\n"
                                  "descripcion=Programa = de contabilidad \r\n"
                                  "ftpbase=ftp.example\r\n"
                                  "documentacion=conta.txt\r\n"
                                  "sizedoc=1200\r\n"
                                  "fecha=25/12/2020\r\n"
                                  "codigo=3\r\n"
                                  "port=2121\r\n"
                                  "codigon=  cliente \t\r\n"
                                  "urlmain=http://info.example/conta\r\n"
                                  "urlcambios=http://info.example/cambios\r\n");
    EXPECT_EQ(item->Titulo, "Contabilidad");
    EXPECT_EQ(item->Version, "3.1");
    // Only the first "=" separates key from value, and the blank at the end of the value stays.
    EXPECT_EQ(item->Descripcion, "Programa = de contabilidad ");
    EXPECT_EQ(item->FtpBase, "ftp.example");
    EXPECT_EQ(item->Documentacion, "conta.txt");
    // Naming a document in the section does not fill this field.
    EXPECT_EQ(item->DocumentacionFile, "");
    EXPECT_EQ(item->SizeDoc, 1200);
    EXPECT_EQ(item->Fecha, EncodeDate(2020, 12, 25));
    EXPECT_EQ(item->Codigo, 3);
    EXPECT_EQ(item->FtpPort, 2121);
    // Blanks and the tab around this value are removed, unlike those in Descripcion above.
    EXPECT_EQ(item->CodigoN, "cliente");
    EXPECT_EQ(item->UrlMain, "http://info.example/conta");
    EXPECT_EQ(item->UrlCambios, "http://info.example/cambios");
    EXPECT_EQ(item->Files.Count(), 0);
}

// A value that cannot be read counts as a missing one: 21 for the port, 0 for the other numbers
// and the date, empty for text. Nothing is raised and the remaining keys are still read.
TEST(ItemIni, MissingOrUnreadableValuesTakeTheirDefaults)
{
    FormatSettingsScope scope;
    struct Case {
        std::string section;
        std::int32_t port, codigo, sizedoc;
        double fecha;
        std::string codigon, titulo;
    };
    // Dates are whole day numbers, 44190 for this one, so comparing the doubles exactly is sound.
    const double christmas = EncodeDate(2020, 12, 25);
    // Numbers may be hexadecimal: "$10" is 16 and "0x16" is 22. They must fit 32 signed bits:
    // 2147483647 is kept, while 2147483648 and 4294967296 give the default rather than a wrapped
    // value. Dates accept blanks on both sides, but a time after the date, another separator or a
    // day that does not exist gives 0. Keys match without regard to case, and the first of two
    // equal keys wins.
    const std::vector<Case> cases = {
        {"", 21, 0, 0, 0, "", ""},
        {"port=abc\r\ncodigo=x\r\nsizedoc=", 21, 0, 0, 0, "", ""},
        // A blank after the number makes it no number; one before is allowed.
        {"port=2121 \r\ncodigo=4 \r\nsizedoc=9 ", 21, 0, 0, 0, "", ""},
        {"port= 2121\r\ncodigo= 4\r\nsizedoc=$10", 2121, 4, 16, 0, "", ""},
        {"port=0x16\r\ncodigo=-2\r\nsizedoc=4294967296", 22, -2, 0, 0, "", ""},
        {"codigo=2147483647\r\nsizedoc=2147483648", 21, 2147483647, 0, 0, "", ""},
        // Blanks around "=" belong to the key, which then does not match.
        {"titulo = X\r\nport = 30\r\ncodigo =5", 21, 0, 0, 0, "", ""},
        {"titulo= X\r\nport=  30", 30, 0, 0, 0, "", " X"},
        {"TITULO=Y\r\nPort=22", 22, 0, 0, 0, "", "Y"},
        {"titulo=first\r\ntitulo=second\r\nport=1\r\nport=2", 1, 0, 0, 0, "", "first"},
        {"codigon=   \r\n", 21, 0, 0, 0, "", ""},
        {"codigon=\tana \r\n", 21, 0, 0, 0, "ana", ""},
        {"fecha= 25/12/2020 ", 21, 0, 0, christmas, "", ""},
        {"fecha=2020-12-25", 21, 0, 0, 0, "", ""},
        {"fecha=12/25/2020", 21, 0, 0, 0, "", ""},
        {"fecha=31/02/2020", 21, 0, 0, 0, "", ""},
        {"fecha=25/12/2020 10:00", 21, 0, 0, 0, "", ""},
        {"fecha=25-12-2020", 21, 0, 0, 0, "", ""},
        {"fecha=   ", 21, 0, 0, 0, "", ""},
        {"a line without equals\r\ntitulo", 21, 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        const auto item = programFrom(c.section);
        EXPECT_EQ(item->FtpPort, c.port) << c.section;
        EXPECT_EQ(item->Codigo, c.codigo) << c.section;
        EXPECT_EQ(item->SizeDoc, c.sizedoc) << c.section;
        EXPECT_EQ(item->Fecha, c.fecha) << c.section;
        EXPECT_EQ(item->CodigoN, c.codigon) << c.section;
        EXPECT_EQ(item->Titulo, c.titulo) << c.section;
    }
}

TEST(ItemIni, DatesFollowTheUsersShortDateFormat)
{
    FormatSettingsScope scope;
    // The pattern sets the order of day and month and the separator the character between them, so
    // the two are changed together.
    FormatSettings().ShortDateFormat = "mm-dd-yyyy";
    FormatSettings().DateSeparator = '-';
    const auto us = programFrom("fecha=12-25-2020");
    EXPECT_EQ(us->Fecha, EncodeDate(2020, 12, 25));
    EXPECT_EQ(us->GetFechaText(), "12-25-2020");
    // The text that is valid under the defaults is unreadable here and falls back to 0; no second
    // format is tried.
    EXPECT_EQ(programFrom("fecha=25/12/2020")->Fecha, 0);
}

TEST(ItemIni, ProgramWithoutDateShowsDayZero)
{
    FormatSettingsScope scope;
    // A missing date is stored as 0, and day 0 of this calendar is 30/12/1899. The text is that
    // date and not blank, so a caller that wants to hide it has to look at Fecha.
    EXPECT_EQ(programFrom("titulo=x")->GetFechaText(), "30/12/1899");
    FormatSettings().ShortDateFormat = "yyyy.mm.dd";
    FormatSettings().DateSeparator = '.';
    EXPECT_EQ(programFrom("titulo=x")->GetFechaText(), "1899.12.30");
}

// The unnumbered key comes first and may be missing or empty; from 1 on, the first number without
// a value ends the reading. With fichero, fichero1 and fichero3 the result is two files, since the
// search stops at 2 and does not reach 3.
TEST(ItemIni, FilesAreReadUpToTheFirstGap)
{
    struct Case {
        std::string section;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"fichero=/a/b/one.exe", {"one.exe"}},
        {"fichero=\r\nfichero1=/a/b/one.exe", {"one.exe"}},
        {"fichero1=/a/b/one.exe\r\nfichero2=/a/b/two.exe", {"one.exe", "two.exe"}},
        {"fichero=/a/b/zero\r\nfichero1=/a/b/one\r\nfichero3=/a/b/three", {"zero", "one"}},
        {"fichero=/a/b/zero\r\nfichero2=/a/b/two", {"zero"}},
        // No leading zeros: fichero01 is no numbered file.
        {"fichero01=/a/b/one", {}},
        {"fichero1=", {}},
        // Blanks around "=" make another key.
        {"fichero =/a/b/x\r\nfichero1=/a/b/one", {"one"}},
        {"titfichero=T\r\nsize=5\r\nfirmaMD5=abc", {}},
        {"FICHERO=/a/b/up\r\nFichero1=/a/b/mixed", {"up", "mixed"}},
        {"fichero=/a/b/first\r\nfichero=/a/b/second", {"first"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileNames(*programFrom(c.section)), c.names) << c.section;
}

TEST(ItemIni, EachFileTakesItsOwnNumberedKeys)
{
    // The same suffix ties the keys of one file together, so firmaMD51 is the digest key for
    // suffix 1 and belongs to fichero1. The order of the lines does not matter: that digest stands
    // after the keys of fichero2.
    const auto item = programFrom("fichero=/pub/prog/setup.exe\r\n"
                                  "titfichero=Instalación\r\n"
                                  "size=1000\r\n"
                                  "firmaMD5=0123456789ABCDEF0123456789abcdef\r\n"
                                  "fichero1=http://web.example/d/extra.zip\r\n"
                                  "titfichero1=Extra\r\n"
                                  "size1=12 \r\n"
                                  "fichero2=/pub/prog/big.bin\r\n"
                                  "size2=4294967297\r\n"
                                  "firmaMD51= abc \r\n");
    // An ASSERT, because the indexes below would be out of range with fewer files.
    ASSERT_EQ(item->Files.Count(), 3);
    EXPECT_EQ(item->Files[0], "/pub/prog/setup.exe");
    EXPECT_EQ(item->File(0)->Title, "Instalación");
    EXPECT_EQ(item->File(0)->Size, 1000);
    EXPECT_EQ(item->File(0)->MD5, "0123456789ABCDEF0123456789abcdef");
    EXPECT_EQ(item->File(0)->Path, "/pub/prog");
    EXPECT_EQ(item->Files[1], "http://web.example/d/extra.zip");
    EXPECT_TRUE(item->File(1)->IsHttp());
    EXPECT_EQ(item->File(1)->Title, "Extra");
    // The blank after 12 makes the size unreadable, so it is 0, the same as when the key is
    // missing.
    EXPECT_EQ(item->File(1)->Size, 0);
    // The digest keeps its blanks; whoever compares it has to allow for them.
    EXPECT_EQ(item->File(1)->MD5, " abc ");
    // 4294967297 is one more than 2 to the power of 32. It gives the default 0, where a cut to 32
    // bits would give 1.
    EXPECT_EQ(item->File(2)->Size, 0);
    EXPECT_EQ(item->File(2)->Title, "");
}

TEST(ItemIni, NinetyNineNumberedFilesAtMost)
{
    std::string section = "fichero=/a/b/f0\r\n";
    // Writes numbers 1 to 100 after the unnumbered key, 101 locations in all, so that one lies
    // beyond the limit.
    for (int n = 1; n <= 100; ++n)
        section += "fichero" + std::to_string(n) + "=/a/b/f" + std::to_string(n) + "\r\n";
    const auto item = programFrom(section);
    // The unnumbered file and numbers 1 to 99 make 100; fichero100 is ignored without an error.
    // With the unnumbered key present, index and number agree, so index 99 is f99.
    ASSERT_EQ(item->Files.Count(), 100);
    EXPECT_EQ(item->File(99)->FileName, "f99");
}

// AddGroup writes the caption first and then one program for each section whose name passes. The
// name loses its first character, then the blanks around the rest, and at least three characters
// must remain: "xABC" leaves "ABC" and passes, "ABC" leaves "BC" and does not.
TEST(HandlerList, SectionsBecomeProgramsByTheirNames)
{
    struct Case {
        std::string group;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"", {"G"}},
        // Three characters must stay once the first is dropped.
        {"[xABC]\r\ntitulo=four\r\n[ABC]\r\ntitulo=three", {"G", "P:four"}},
        {"[]\r\ntitulo=empty\r\n[a]\r\ntitulo=one\r\n[ab]\r\ntitulo=two", {"G"}},
        // Blanks and control characters around the rest are not counted.
        {"[x ab ]\r\ntitulo=short\r\n[x\tabc\t]\r\ntitulo=tabs", {"G", "P:tabs"}},
        {"[ abc]\r\ntitulo=lead", {"G", "P:lead"}},
        // The shared section of a group file passes too, without a title.
        {"[comun]\r\nfichero=otras.ini\r\n[prog1]\r\ntitulo=Uno", {"G", "P:", "P:Uno"}},
        // A section without a title is still an entry.
        {"[prog1]\r\nversion=1", {"G", "P:"}},
        // Duplicates are visited twice and both read the first section.
        {"[prog1]\r\ntitulo=first\r\n[prog1]\r\ntitulo=second", {"G", "P:first", "P:first"}},
        {"[prog1]\r\ntitulo=first\r\n[PROG1]\r\ntitulo=second", {"G", "P:first", "P:first"}},
        // Lines before the first section belong to none.
        {"titulo=orphan\r\n[prog1]\r\nversion=2", {"G", "P:"}},
    };
    for (const Case& c : cases) {
        // A new list for each case, since AddGroup appends to what is already there.
        THandlerList list(parsing());
        // The ini is a temporary that ends with this statement, so the entries read on the next
        // line cannot depend on it.
        list.AddGroup("G", *iniFrom(c.group));
        EXPECT_EQ(entries(list), c.entries) << c.group;
    }
}

TEST(HandlerList, PrefixAndMaskFilterSections)
{
    // One ini serves all the cases, so loading must leave it as it was.
    const auto ini = iniFrom("[xABC]\r\ntitulo=abc\r\n"
                             "[xABD]\r\ntitulo=abd\r\n"
                             "[xAB*]\r\ntitulo=star\r\n"
                             "[yabc]\r\ntitulo=lower\r\n"
                             "[PxABC]\r\ntitulo=prefixed\r\n"
                             "[pyABC]\r\ntitulo=lowerprefix\r\n");
    struct Case {
        std::string prefix, mask;
        std::vector<std::string> entries;
    };
    // The mask has exactly three places, compared with the first three characters left after the
    // prefix and one more character are dropped. A "*" matches on either side, which is why "A*C"
    // also takes the section "AB*". Prefix and mask both respect case, so "pyABC" fails the prefix
    // "P" and "abc" fails "A*C". With prefix "Px", "PxABC" is left with "BC", too short to match.
    const std::vector<Case> cases = {
        {"", "***", {"P:abc", "P:abd", "P:star", "P:lower", "P:prefixed", "P:lowerprefix"}},
        {"", "A*C", {"P:abc", "P:star"}},
        {"", "AB*", {"P:abc", "P:abd", "P:star"}},
        {"", "**", {}},
        {"", "****", {}},
        {"P", "***", {"P:prefixed"}},
        {"P", "ABD", {}},
        {"Px", "***", {}},
    };
    for (const Case& c : cases) {
        THandlerList list(parsing());
        // Called directly, so no caption stands before the programs as it does with AddGroup.
        list.LoadSections(c.prefix, c.mask, *ini);
        EXPECT_EQ(entries(list), c.entries) << "prefix '" << c.prefix << "' mask '" << c.mask << "'";
    }
}

TEST(HandlerList, GroupsFollowEachOtherInOrder)
{
    THandlerList list(parsing());
    list.AddGroup("Relación de descargas", *iniFrom("[prog1]\r\ntitulo=Uno\r\n[prog2]\r\ntitulo=Dos"));
    list.AddGroup("Otras descargas", *iniFrom("[prog3]\r\ntitulo=Tres"));
    EXPECT_EQ(entries(list),
              (std::vector<std::string>{"Relación de descargas", "P:Uno", "P:Dos", "Otras descargas", "P:Tres"}));
    // A caption and an index outside the list, on either side, all give null. The list has five
    // entries, so 5 is the first index past its end.
    EXPECT_EQ(list.Program(0), nullptr);
    EXPECT_EQ(list.Program(5), nullptr);
    EXPECT_EQ(list.Program(-1), nullptr);
    // Program rows hold no text of their own in Entries; the title has to be taken from the item.
    EXPECT_EQ(list.Entries()[1], "");
}

} // namespace
