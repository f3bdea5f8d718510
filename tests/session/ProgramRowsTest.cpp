// Which rows the program list shows, decided by the core: no window, no
// QApplication.
#include "client/MainFile.h"
#include "client/MainSession.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

struct Group {
    std::string caption;
    std::string content; // the group file
};

class ProgramRowsTest : public ::testing::Test {
protected:
    void Load(const std::vector<Group>& groups)
    {
        session.FGroupFiles = std::make_unique<TStringList>(true);
        for (const Group& group : groups) {
            TStringList lines;
            lines.SetText(group.content);
            const std::string name = "grupo" + std::to_string(session.FGroupFiles->Count()) + ".ini";
            session.FGroupFiles->AddObject(
                name, new TMainFile(name, group.caption, std::make_unique<TIniFileRes>(lines)));
        }
        session.BuildHandlerList();
    }
    // What each catalogue entry is: "#caption" or its program's title.
    Rows Entries() const
    {
        Rows entries;
        const TStringList& items = session.FHandlers->Items;
        for (int i = 0; i < items.Count(); ++i) {
            const TItemIni* program = session.FHandlers->Program(i);
            entries.push_back(program ? program->Titulo : "#" + items[i]);
        }
        return entries;
    }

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
        {"an empty caption is dropped, its titled programs stay",
         {{"", "[prog1]\r\ntitulo=Uno"}},
         {"       Uno"}},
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
        ASSERT_EQ(entries.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string& row = c.rows[i];
            const bool program = row.rfind("       ", 0) == 0;
            EXPECT_EQ(entries[i], program ? row.substr(7) : "#" + row) << c.name << ", row " << i;
        }
        // Asking again changes nothing.
        EXPECT_EQ(session.ProgramListRows(), c.rows) << c.name;
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(ProgramRowsTest, WithoutACatalogueAnEmptyOneIsMade)
{
    ASSERT_EQ(session.FHandlers, nullptr);
    EXPECT_EQ(session.ProgramListRows(), Rows{});
    ASSERT_NE(session.FHandlers, nullptr);
    EXPECT_EQ(session.FHandlers->Items.Count(), 0);
}

} // namespace
