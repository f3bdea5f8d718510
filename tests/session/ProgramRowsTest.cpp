// Which rows the program list shows and what a row's details are, decided
// by the core: no window, no QApplication.
#include "client/MainSession.h"
#include "support/FormatSettingsScope.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Stands outside the unnamed namespace so that GoogleTest finds it through its argument and prints
// the fields of a row that differs.
void PrintTo(const TProgramDetails& d, std::ostream* out)
{
    *out << "{file '" << d.FileName << "', version '" << d.Version << "', date '" << d.Date << "', total "
         << d.TotalSize << ", size '" << d.SizeText << "', description '" << d.Description << "', download "
         << d.CanDownload << ", info " << d.HasInfo << ", changes " << d.HasChanges << "}";
}

namespace {

using Rows = std::vector<std::string>;

struct Group {
    std::string caption;
    std::string content; // the group file
};

class ProgramRowsTest : public ::testing::Test {
protected:
    // Replaces the session's groups. Disconnect drops those of the previous case, which would
    // otherwise add up, and the catalogue is built last because it is made from the groups added
    // before it.
    void Load(const std::vector<Group>& groups)
    {
        session.Disconnect();
        int count = 0;
        for (const Group& group : groups) {
            TStringList lines;
            lines.SetText(group.content);
            // The names only have to differ: grupo0.ini, grupo1.ini and so on.
            const std::string name = "grupo" + std::to_string(count++) + ".ini";
            session.AddGroup(name, group.caption, std::make_unique<TIniFileRes>(lines));
        }
        session.BuildHandlerList();
    }
    // What each catalogue entry is: "#caption" or its program's title.
    Rows Entries() const
    {
        // Needs a catalogue, so Load has to come first.
        Rows entries;
        for (const TCatalogueEntries::Entry& entry : session.Handlers()->Entries())
            entries.push_back(entry.Object ? entry.Object->Titulo : "#" + entry.Text);
        return entries;
    }

    // The session is given the context and the context the ui, so they are declared in this order
    // and destroyed in the reverse one. The empty second argument of the session means that no
    // update function is set.
    ScriptedUi ui;
    ClientContext context{ui};
    TMainSession session{context, {}};
};

TEST_F(ProgramRowsTest, CaptionsAndTitledProgramsInCatalogueOrder)
{
    const struct {
        const char* name;
        std::vector<Group> groups;
        Rows rows;
    } cases[] = {
        {"captions as they stand, titles after seven blanks",
         {{"Relación de descargas", "[prog1]\r\ntitulo=Uno\r\n[prog2]\r\ntitulo=Dos"}},
         {"Relación de descargas", "       Uno", "       Dos"}},
        {"a program without a title or with an empty one is dropped",
         {{"G", "[prog1]\r\nversion=1\r\n[prog2]\r\ntitulo=Dos\r\n[prog3]\r\ntitulo=\r\n[prog4]\r\ntitulo=Cuatro"}},
         {"G", "       Dos", "       Cuatro"}},
        {"a group without programs keeps its caption",
         {{"Grupo vacío", ""}, {"Otras descargas", "[prog1]\r\ntitulo=Uno"}},
         {"Grupo vacío", "Otras descargas", "       Uno"}},
        {"an empty caption is dropped, its titled programs stay", {{"", "[prog1]\r\ntitulo=Uno"}}, {"       Uno"}},
        {"an empty caption over untitled programs leaves no row",
         {{"A", "[prog1]\r\ntitulo=Uno"}, {"", "[progx]\r\nversion=1\r\n[progy]\r\ntitulo="}, {"B", ""}},
         {"A", "       Uno", "B"}},
        {"nothing titled, nothing captioned: no rows", {{"", "[prog1]\r\nversion=1"}}, {}},
        {"no groups: no rows", {}, {}},
        // Titles are shown as the server sent them: blanks and bytes kept.
        {"titles and captions are not trimmed or recoded",
         {{"  Grupo ", "[prog1]\r\ntitulo= Conta a\xF1o 2024 "}},
         {"  Grupo ", "        Conta a\xF1o 2024 "}},
    };
    for (const auto& c : cases) {
        Load(c.groups);
        EXPECT_EQ(session.ProgramListRows(), c.rows) << c.name;
        // Row i shows entry i of the catalogue.
        const Rows entries = Entries();
        // Stops the test on different sizes, as the loop below indexes the expected rows by the
        // entry's number.
        ASSERT_EQ(entries.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string& row = c.rows[i];
            // A row that begins with seven blanks is taken for a program, so no caption in the
            // cases may begin with that many. "  Grupo " has two and stays a caption. The title "
            // Conta a\xF1o 2024 " has a blank of its own, so its row starts with eight, and
            // cutting off seven gives the title back unchanged.
            const bool program = row.rfind("       ", 0) == 0;
            EXPECT_EQ(entries[i], program ? row.substr(7) : "#" + row) << c.name << ", row " << i;
        }
        // Building again changes nothing.
        session.BuildHandlerList();
        EXPECT_EQ(session.ProgramListRows(), c.rows) << c.name;
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(ProgramRowsTest, WithoutGroupsTheCatalogueIsEmpty)
{
    // Before the first build there is no catalogue at all; afterwards there is one with no
    // entries. The list of rows is empty in both states.
    ASSERT_EQ(session.Handlers(), nullptr);
    EXPECT_EQ(session.ProgramListRows(), Rows{});
    session.BuildHandlerList();
    ASSERT_NE(session.Handlers(), nullptr);
    EXPECT_EQ(session.Handlers()->Count(), 0);
}

// The details of a row, from a catalogue loaded by hand.
class ProgramDetailsTest : public ::testing::Test {
protected:
    // The expected texts use Spanish dates and dots between thousands, so the format settings are
    // put in place before the session is made and last for the whole test.
    FormatSettingsScope spanish{FormatSettingsScope::Spanish()};
    ScriptedUi ui;
    ClientContext context{ui};
    TMainSession session{context, {}};
};

TEST_F(ProgramDetailsTest, EachRowGivesItsTextsTotalAndButtons)
{
    TStringList lines;
    lines.SetText("[pnofiles]\r\ntitulo=Sin ficheros\r\ndescripcion=Sólo descripción\r\nversion=1.0\r\n"
                  "urlcambios=http://info.example/c\r\n"
                  "[psizes]\r\ntitulo=Con tamaños\r\ndescripcion=Suma\r\nversion=2.4.8\r\nfecha=15/03/2024\r\n"
                  "fichero=/p/q/setup.exe\r\nsize=1234000\r\nfichero1=/p/q/datos.zip\r\nsize1=567\r\n"
                  "urlmain=http://info.example/m\r\nurlcambios=http://info.example/c\r\n"
                  "[pzero]\r\ntitulo=Ceros\r\nfichero=/p/q/a.bin\r\nsize=0\r\nfichero1=/p/q/b.bin\r\n"
                  "[pwide]\r\ntitulo=Grande\r\nfichero=/p/q/a.bin\r\nsize=2147483647\r\nfichero1=/p/q/b.bin\r\n"
                  "size1=1\r\n"
                  "[pnoname]\r\ntitulo=Sin nombre\r\nfichero=/p/q/a.bin\r\nsize=10\r\nfichero1=/\r\n");
    session.AddGroup("grupo.ini", "Relación de descargas", std::make_unique<TIniFileRes>(lines));
    session.BuildHandlerList();

    // Row 2 adds 1234000 and 567 to 1234567 and names the last file, datos.zip. The number in the
    // size text is padded on the left to eleven characters, and a longer one, as in row 4, runs
    // over. A total of zero gives no size text (row 3). A program with files but no date shows
    // 30/12/1899, while one without files (row 1) shows neither date nor version, although its
    // section has a version.
    const struct {
        // The caption is entry 0, so the five programs are rows 1 to 5; -1 and 6 are the nearest
        // numbers outside the list and give empty details.
        int row;
        TProgramDetails details;
    } cases[] = {
        {-1, {}},
        {0, {}}, // the caption
        {1, {"", "", "", 0, "", "Sólo descripción", false, false, true}},
        {2, {"datos.zip", "2.4.8", "15/03/2024", 1234567, "  1.234.567 bytes", "Suma", true, true, true}},
        {3, {"b.bin", "", "30/12/1899", 0, "", "", true, false, false}},
        // Summed wide: no wrap into a negative total.
        {4, {"b.bin", "", "30/12/1899", 2147483648, "2.147.483.648 bytes", "", true, false, false}},
        // The last file has no name: nothing to download.
        {5, {"", "", "30/12/1899", 10, "         10 bytes", "", false, false, false}},
        {6, {}}, // past the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(session.ProgramDetails(c.row), c.details) << "row " << c.row;
}

TEST_F(ProgramDetailsTest, WithoutACatalogueNoRowShowsAnything)
{
    // Neither call needs a catalogue to exist: the details come back empty and the program null.
    EXPECT_EQ(session.ProgramDetails(0), TProgramDetails{});
    EXPECT_EQ(session.ProgramAt(0), nullptr);
}

} // namespace
