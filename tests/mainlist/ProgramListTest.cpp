/*
 * Checks how the main window turns loaded group files into rows, and a selected row into details
 * and buttons, without connecting to a server. Groups are added to the session from text,
 * BuildHandlerList makes the catalogue out of them, and FillProgramList adds a row for each entry,
 * pumping messages in between. Some tests use those pumps to pick a row, or to drop the catalogue,
 * in the middle of a fill. The order is fixed: groups first, then the catalogue, then the list.
 */
#include "ListWindow.h"

#include "platform/text/FormatSettings.h"
#include "support/MakerSite.h"
#include "support_qt/MainWindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Ownership of the parsed file passes to the caller.
std::unique_ptr<TIniFileRes> iniFrom(const std::string& content)
{
    TStringList lines;
    lines.SetText(content);
    return std::make_unique<TIniFileRes>(lines);
}

// The main window in a folder of its own, with groups loaded by hand as a
// connect would have loaded them.
class ProgramList : public MainWindowTest {
protected:
    ProgramList()
    {
        // These settings are global and one of the tests below changes them, so the defaults come
        // back before each window is made.
        FormatSettings() = TFormatSettings();
        Create();
    }

    void addGroup(const std::string& caption, const std::string& content)
    {
        // The list can be null when no group is loaded, hence the 0. Names count up with the
        // groups, grupo0.ini and then grupo1.ini, so that two loaded groups do not share one.
        const TGroupList* groups = Session().GroupFiles();
        const std::string name = "grupo" + std::to_string(groups ? groups->Count() : 0) + ".ini";
        Session().AddGroup(name, caption, iniFrom(content));
    }

    void fill()
    {
        // The fill reads the catalogue, so the catalogue is built first.
        Session().BuildHandlerList();
        form->FillProgramList();
    }
};

TEST_F(ProgramList, RowsShowCaptionsAndIndentedTitlesOfTitledProgramsOnly)
{
    // prog2 has no title and [comun] is no program, so neither gets a row. \xF1 is ñ as a single
    // Latin-1 byte and has to come out as a proper ñ in the row.
    addGroup("Relación de descargas",
             "[prog1]\r\ntitulo=Uno\r\n[prog2]\r\nversion=sin título\r\n[comun]\r\nfichero=otras.ini\r\n"
             "[prog3]\r\ntitulo=Contabilidad a\xF1o 2024");
    // A group without caption whose programs have no titles leaves no row.
    addGroup("", "[progx]\r\nversion=1\r\n[progy]\r\ntitulo=");
    addGroup("Otras descargas", "[prog4]\r\ntitulo=Cuatro");
    addGroup("Grupo vacío", "");
    fill();
    EXPECT_EQ(Rows(*form),
              (std::vector<std::string>{"Relación de descargas", "       Uno", "       Contabilidad año 2024",
                                        "Otras descargas", "       Cuatro", "Grupo vacío"}));
    // Row i shows entry i of the catalogue.
    ASSERT_EQ(Session().Handlers()->Count(), 6);
    EXPECT_EQ(Session().Handlers()->Program(1)->Titulo, "Uno");
    EXPECT_EQ(Session().Handlers()->Program(4)->Titulo, "Cuatro");
    // Entry 5 is the caption of the empty group, and a caption has no program. Untitled programs
    // are left out of the catalogue itself, which keeps rows and entries in step.
    EXPECT_EQ(Session().Handlers()->Program(5), nullptr);
}

TEST_F(ProgramList, FirstRowIsSelectedAndTheWebBoxShown)
{
    for (const bool useHttp : {true, false}) {
        // The window at hand is dropped first, so that the new one starts with the settings file
        // written in between.
        Destroy();
        sandbox.Write("nxinicio.ini", useHttp ? "[DATOSDEF]\nHTTPPROTOCOL=S\n" : "");
        Create();
        ASSERT_FALSE(controls->cbhttp->isChecked());
        addGroup("Relación de descargas", "[prog1]\r\ntitulo=Uno\r\ndescripcion=D\r\nfichero=/a/b/c.exe");
        fill();
        EXPECT_EQ(controls->lbProg->currentRow(), 0);
        // Row 0 is a caption: nothing to show, nothing to press.
        EXPECT_EQ(ShownDetails(*form), (Details{"", "", "", "", "", false, false, false})) << useHttp;
        EXPECT_FALSE(controls->cbhttp->isHidden()) << useHttp;
        // The box takes the stored choice when the list is filled, and doing so writes nothing
        // back: a setting that was absent still reads empty afterwards.
        EXPECT_EQ(controls->cbhttp->isChecked(), useHttp);
        EXPECT_EQ(Stored("DATOSDEF", "HTTPPROTOCOL"), useHttp ? "S" : "");
    }
}

// A row chosen by the program shows its details once; the list's signal
// stands for the user alone.
TEST_F(ProgramList, FillingSelectsTheFirstRowOnceAndAUserClickStillShowsARow)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // No caption: row 0 is a program, so its run shows.
    addGroup("", "[prog1]\r\ntitulo=Uno\r\nfichero=/a/b/uno.exe\r\n[prog2]\r\ntitulo=Dos\r\nfichero=/a/b/dos.exe");
    // Counts from here on: the fill's own selection is run 1, the click run 2, the key run 3 and
    // the second fill run 4.
    const DetailRuns runs(*form);
    fill();
    EXPECT_EQ(controls->ednombrefile->text().toStdString(), "uno.exe");
    EXPECT_EQ(runs.Count(), 1);

    QListWidgetItem* second = controls->lbProg->item(1);
    QTest::mouseClick(controls->lbProg->viewport(), Qt::LeftButton, {},
                      controls->lbProg->visualItemRect(second).center());
    EXPECT_EQ(controls->lbProg->currentRow(), 1);
    EXPECT_EQ(controls->ednombrefile->text().toStdString(), "dos.exe");
    EXPECT_EQ(runs.Count(), 2);
    QTest::keyClick(controls->lbProg, Qt::Key_Up);
    EXPECT_EQ(controls->ednombrefile->text().toStdString(), "uno.exe");
    EXPECT_EQ(runs.Count(), 3);

    // Filling again selects row 0 anew, once.
    fill();
    // Row 0 was already current after the key press, yet a new fill has to show it again, since
    // the row may now stand for another program.
    EXPECT_EQ(controls->lbProg->currentRow(), 0);
    EXPECT_EQ(runs.Count(), 4);
}

TEST_F(ProgramList, SelectedRowShowsItsProgramsDetails)
{
    addGroup("Relación de descargas",
             "[pnofiles]\r\ntitulo=Sin ficheros\r\ndescripcion=Sólo descripción\r\nversion=1.0\r\n"
             "urlcambios=http://info.example/c\r\n"
             "[psizes]\r\ntitulo=Con tamaños\r\ndescripcion=Suma\r\nversion=2.4.8\r\nfecha=15/03/2024\r\n"
             "fichero=/p/q/setup.exe\r\nsize=1234000\r\nfichero1=/p/q/datos.zip\r\nsize1=567\r\n"
             "urlmain=http://info.example/m\r\nurlcambios=http://info.example/c\r\n"
             "[pnodate]\r\ntitulo=Sin fecha\r\nfichero=/p/q/a.bin\r\nsize=0\r\nfichero1=/p/q/b.bin\r\n"
             "[pwide]\r\ntitulo=Grande\r\nfichero=/p/q/a.bin\r\nsize=2147483647\r\nfichero1=/p/q/b.bin\r\nsize1=1\r\n"
             "[pnoname]\r\ntitulo=Sin nombre\r\nfichero=/p/q/a.bin\r\nsize=10\r\nfichero1=/\r\n"
             "[pbytes]\r\ntitulo=Bytes\r\nversion=v\xE9\r\nfichero=/p/q/tiny\xF1.txt\r\nsize=999\r\n");
    fill();
    struct Case {
        int row;
        Details shown;
    };
    // The name shown is that of the last file, and the size is the sum: 1234000 + 567 gives
    // 1.234.567. Without files, version and date stay blank too (row 1); a sum of 0 shows no size
    // (row 3). Row 4 adds 2147483647 + 1, which no longer fits 32 signed bits, and its thirteen
    // characters overrun the eleven-wide field instead of being cut. In row 5 the last file is
    // "/", which has no name, so the download is off although 10 bytes are counted.
    const std::vector<Case> cases = {
        {1, {"", "", "", "", "Sólo descripción", false, false, true}},
        {2, {"datos.zip", "  1.234.567 bytes", "2.4.8", "15/03/2024", "Suma", true, true, true}},
        {3, {"b.bin", "", "", "30/12/1899", "", true, false, false}},
        {4, {"b.bin", "2.147.483.648 bytes", "", "30/12/1899", "", true, false, false}},
        {5, {"", "         10 bytes", "", "30/12/1899", "", false, false, false}},
        {6, {"tinyñ.txt", "        999 bytes", "vé", "30/12/1899", "", true, false, false}},
        {0, {"", "", "", "", "", false, false, false}},
    };
    for (const Case& c : cases) {
        controls->lbProg->setCurrentRow(c.row);
        EXPECT_EQ(ShownDetails(*form), c.shown) << "row " << c.row;
    }
}

TEST_F(ProgramList, ThousandsFollowTheLocalesSeparator)
{
    // Just the separator changes; the number is still padded to eleven characters.
    FormatSettings().ThousandSeparator = ',';
    addGroup("G", "[psizes]\r\ntitulo=T\r\nfichero=/p/q/s.exe\r\nsize=1234567");
    fill();
    controls->lbProg->setCurrentRow(1);
    EXPECT_EQ(controls->edsizefile->text().toStdString(), "  1,234,567 bytes");
}

TEST_F(ProgramList, EmptyCatalogueLeavesNoRowAndNothingToPress)
{
    addGroup("", "[prog1]\r\nversion=1");
    // Buttons and text are set by hand as if left by an earlier selection. With no row to select,
    // the fill itself has to clear them.
    controls->btnDownload->setEnabled(true);
    controls->btmasinfo->setEnabled(true);
    controls->mmConex->setPlainText("old");
    fill();
    EXPECT_EQ(controls->lbProg->count(), 0);
    EXPECT_EQ(Session().Handlers()->Count(), 0);
    EXPECT_EQ(ShownDetails(*form), (Details{"", "", "", "", "", false, false, false}));
    EXPECT_EQ(form->SelectedProgram(), nullptr);
}

TEST_F(ProgramList, FillingShowsTheHourGlassAndPumpsBetweenRows)
{
    addGroup("G", "[prog1]\r\ntitulo=A\r\n[prog2]\r\ntitulo=B\r\n[prog3]\r\ntitulo=C");
    Session().BuildHandlerList();
    // Taken after the window and the catalogue are made, so the difference holds the fill's pumps
    // alone: one at the start and four for the caption and its three programs.
    const int pumpsBefore = ui.ProcessMessagesCalls();
    std::vector<int> rowsAtPump;
    ui.SetProcessMessagesHook([&] { rowsAtPump.push_back(controls->lbProg->count()); });
    form->FillProgramList();
    // Once before the list is emptied, then once after each row.
    EXPECT_EQ(ui.ProcessMessagesCalls() - pumpsBefore, 5);
    EXPECT_EQ(rowsAtPump, (std::vector<int>{0, 1, 2, 3, 4}));
    // The hourglass must have been set at some point, and the last change must have put the
    // default cursor back.
    ASSERT_FALSE(ui.CursorChanges().empty());
    EXPECT_EQ(ui.CursorChanges().back(), ScreenCursorShape::Default);
    EXPECT_NE(std::find(ui.CursorChanges().begin(), ui.CursorChanges().end(), ScreenCursorShape::HourGlass),
              ui.CursorChanges().end());
}

TEST_F(ProgramList, AClickWhileTheListFillsShowsThatRow)
{
    addGroup("G",
             "[prog1]\r\ntitulo=A\r\nfichero=/x/y/a.exe\r\nversion=1\r\n[prog2]\r\ntitulo=B\r\nfichero=/x/y/b.exe\r\n"
             "[prog3]\r\ntitulo=C");
    Session().BuildHandlerList();
    std::string shownDuringFill;
    ui.SetProcessMessagesHook([&] {
        // At three rows the caption, A and B are in; the test for an empty text lets the pick
        // happen once.
        if (controls->lbProg->count() == 3 && shownDuringFill.empty()) {
            // The user picks the second program before the third row is there.
            controls->lbProg->setCurrentRow(2);
            shownDuringFill = controls->ednombrefile->text().toStdString();
        }
    });
    form->FillProgramList();
    EXPECT_EQ(shownDuringFill, "b.exe");
    EXPECT_EQ(controls->lbProg->count(), 4);
    // The pick shows at once but does not last: the end of the fill selects row 0.
    EXPECT_EQ(controls->lbProg->currentRow(), 0);
}

TEST_F(ProgramList, ACatalogueReplacedWhileFillingStopsTheFill)
{
    addGroup("G", "[prog1]\r\ntitulo=A\r\n[prog2]\r\ntitulo=B");
    Session().BuildHandlerList();
    ui.SetProcessMessagesHook([&] {
        // Disconnecting during a pump leaves the fill without the catalogue it was reading, so it
        // has to look again after the pump and stop. Handlers() is null from then on, so the hook
        // acts once.
        if (controls->lbProg->count() == 2 && Session().Handlers()) {
            Session().Disconnect();
            controls->lbProg->clear();
        }
    });
    form->FillProgramList();
    EXPECT_EQ(controls->lbProg->count(), 0);
    EXPECT_EQ(Session().Handlers(), nullptr);
}

TEST_F(ProgramList, RebuildingReplacesTheCatalogue)
{
    addGroup("G", "[prog1]\r\ntitulo=A");
    fill();
    // Disconnecting drops the loaded groups as well; otherwise G and A would come back beside H.
    Session().Disconnect();
    addGroup("H", "[prog2]\r\ntitulo=B\r\n[prog3]\r\ntitulo=C");
    fill();
    EXPECT_EQ(Rows(*form), (std::vector<std::string>{"H", "       B", "       C"}));
}

TEST_F(ProgramList, LinkButtonsOpenTheSelectedProgramsPages)
{
    const BrowserRecorder browser(sandbox.Path());
    // The & and the space show that an address reaches the browser whole, neither split nor
    // encoded.
    addGroup("G", "[prog1]\r\ntitulo=A\r\nurlmain=http://info.example/a?x=1&y=2\r\n"
                  "urlcambios=https://info.example/cambios a.html\r\n");
    fill();
    controls->lbProg->setCurrentRow(1);
    ASSERT_TRUE(controls->btmasinfo->isEnabled());
    controls->btmasinfo->click();
    EXPECT_EQ(browser.WaitForUrl(), "http://info.example/a?x=1&y=2");
    // The record still holds the first address, and the second wait could return that one.
    std::filesystem::remove(sandbox.File("browser.record"));
    controls->btcambios->click();
    EXPECT_EQ(browser.WaitForUrl(), "https://info.example/cambios a.html");
}

TEST_F(ProgramList, LinkButtonsOnACaptionRowOpenNothing)
{
    const BrowserRecorder browser(sandbox.Path());
    addGroup("G", "[prog1]\r\ntitulo=A\r\nurlmain=http://info.example/a\r\n");
    fill();
    controls->lbProg->setCurrentRow(0);
    // The handlers are called directly because the buttons are off on a caption row and would
    // ignore a click.
    form->btmasinfoClick();
    form->btcambiosClick();
    EXPECT_EQ(browser.WaitForUrl(300), "");
}

} // namespace
