/*
 * Checks the download window's widgets, texts and idle behaviour without any transfer: the
 * progress handlers are called straight from the tests. A test adds its files with AddFile, then
 * calls Open to build the window on them, and reads the widgets back by object name. Boxes and
 * folder answers are scripted in ui before the step that asks for them. The context's clock
 * returns the fixture's own time point, so the painting rhythm can be stepped by the millisecond
 * without waiting.
 */
#include "client/ClientContext.h"
#include "client/DownloadTexts.h"
#include "client/HandlerIni.h"
#include "client/ui/UDownload.h"
#include "client/ui/UWebDownload.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"
#include "support_qt/ModalDriver.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

class FrameTest : public SandboxedTest {
protected:
    // The items vector owns each file and the list handed to the window holds plain pointers to
    // them. The pointers stay valid when the vector grows, because only the unique_ptrs move.
    void AddFile(const std::string& title, const std::string& location, std::int32_t size, const std::string& md5 = "")
    {
        items.push_back(std::make_unique<TFileItem>(title, location, md5, size));
        files.push_back(items.back().get());
    }
    // The window with the files added so far.
    TFDownload& Open()
    {
        form = std::make_unique<TFDownload>(ctx, TDownloadInputs{}, files);
        return *form;
    }
    std::string Cell(int row, int column)
    {
        // Qt gives null for a cell that was never filled; the marker text keeps that apart from a
        // cell whose text is empty.
        QTableWidgetItem* item = Grid().item(row, column);
        return item ? item->text().toStdString() : "<no cell>";
    }
    // This and the next three accessors dereference the form, so Open() must have been called.
    // They find a widget by its object name, and a renamed widget would give a null pointer here.
    QTableWidget& Grid() { return *form->findChild<QTableWidget*>("sgFiles"); }
    QProgressBar& Bar() { return *form->findChild<QProgressBar*>("ProgressBar1"); }
    QToolButton& StartStop() { return *form->findChild<QToolButton*>("btnIniStop"); }
    QLineEdit& Directory() { return *form->findChild<QLineEdit*>("edDirectory"); }

    ScriptedUi ui;
    // A clock the cadence tests step by hand.
    ClientContext::Clock::time_point now = ClientContext::Clock::now();
    // Built by a lambda because the clock has to be replaced before the context is used. The clock
    // reads the member at each call, so adding to it takes effect at once.
    ClientContext ctx = [this] {
        ClientContext made(ui);
        made.Now = [this] { return now; };
        return made;
    }();
    std::vector<std::unique_ptr<TFileItem>> items;
    TFileList files;
    // Declared last and so destroyed first, while the files, the context and the scripted boxes it
    // was built on still exist.
    std::unique_ptr<TFDownload> form;
};

TEST_F(FrameTest, FormHasItsCaptionSizeAndControls)
{
    TFDownload& window = Open();
    EXPECT_EQ(window.windowTitle().toStdString(), "Descarga de ficheros");
    EXPECT_EQ(window.size(), QSize(426, 251));
    EXPECT_EQ(StartStop().text().toStdString(), "&Iniciar");
    EXPECT_EQ(StartStop().focusPolicy(), Qt::NoFocus);
    // Tag 0 and current file -1 are the idle state, before a run has been started.
    EXPECT_EQ(window.RunTag(), 0);
    EXPECT_EQ(window.Current(), -1);
    EXPECT_FALSE(Grid().isEnabled());
    EXPECT_EQ(Directory().toolTip().toStdString(), "Pulse doble click si desea cambiar el directorio.");
    // The progress bar sits in the status bar's first panel.
    auto* status = window.findChild<QStatusBar*>("StatusBar1");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isAncestorOf(&Bar()));
    EXPECT_EQ(Bar().parentWidget()->width(), 150);
    EXPECT_EQ(Bar().maximum(), 100);
    // The account table: the anonymous account first, then the configured ones.
    ASSERT_EQ(window.DownloadRun().Accounts().Count(), 14);
    ASSERT_EQ(window.DownloadRun().Passwords().Count(), 14);
    EXPECT_EQ(window.DownloadRun().Accounts()[0], "anonymous");
}

TEST_F(FrameTest, WebWindowIsTheTwinWithItsOwnWidths)
{
    // Open() is needed even for the comparison, since Directory() reads the fixture's window. Both
    // windows are built on the same context and list.
    TFDownload& window = Open();
    TFWebDownload web(ctx, TDownloadInputs{}, files);
    EXPECT_EQ(web.windowTitle().toStdString(), "Descarga de ficheros");
    EXPECT_EQ(web.findChild<QLineEdit*>("edDirectory")->width(), 251);
    EXPECT_EQ(web.findChild<QToolButton*>("sbdir")->width(), 21);
    EXPECT_EQ(Directory().width(), 250);
    EXPECT_EQ(window.findChild<QToolButton*>("sbdir")->width(), 26);
    // With no run on, closing is allowed without a question.
    EXPECT_TRUE(web.FormCloseQuery());
}

TEST_F(FrameTest, GridShowsHeadersWidthsAndOneRowPerFile)
{
    // The name is given as a Windows code page byte, 0xF3 for ó. The escape ends before the n,
    // which is no hexadecimal digit.
    AddFile("Instalaci\xf3n", "/conta/2024/conta_setup.exe", 1234567);
    AddFile("Datos", "/conta/2024/datos.zip", 0);
    Open();

    const char* headers[] = {"Fichero", "Tamaño (bytes)", "Descargado", "Verificado"};
    const int widths[] = {175, 80, 80, 70};
    ASSERT_EQ(Grid().columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(Grid().horizontalHeaderItem(column)->text().toStdString(), headers[column]);
        EXPECT_EQ(Grid().columnWidth(column), widths[column]);
    }
    ASSERT_EQ(Grid().rowCount(), 2);
    EXPECT_EQ(Grid().rowHeight(0), 16);
    // Server texts in the Windows code page are shown converted.
    EXPECT_EQ(Cell(0, 0), "Instalación (conta_setup.exe)");
    // Sizes are grouped by points and padded on the left to 13 characters: four blanks and the
    // nine of 1.234.567. An unknown size of 0 is shown as 13 blanks, as in the second row.
    EXPECT_EQ(Cell(0, 1), "    1.234.567");
    EXPECT_EQ(Cell(0, 2), std::string(13, ' '));
    EXPECT_EQ(Cell(0, 3), "");
    EXPECT_EQ(Cell(1, 0), "Datos (datos.zip)");
    EXPECT_EQ(Cell(1, 1), std::string(13, ' '));
}

TEST_F(FrameTest, MissingFolderIsRefusedAndTheWindowStaysIdle)
{
    AddFile("Datos", "/conta/2024/datos.zip", 10);
    TFDownload& window = Open();
    // A file where the folder should be, and a folder that is not there.
    sandbox.Write("fichero", "x");
    // Three ways to have no folder: a plain file, a missing path and an empty text. The same
    // window is used for all three, so each refusal must also leave it ready for the next start.
    for (const std::string& folder : {sandbox.File("fichero"), sandbox.File("no-existe"), std::string()}) {
        window.SetDirectory(folder);
        ui.Expect(MsgType::Error, rsDirectorioNoExiste, ModalResult::Cancel, mbCancel);
        // While the window is idle this handler starts the run; the folder check is what answers
        // here.
        window.BitBtnCancelarClick();
        EXPECT_EQ(window.RunTag(), 0);
        EXPECT_EQ(StartStop().text().toStdString(), "&Iniciar");
        EXPECT_FALSE(window.GetCompleted());
    }
}

TEST_F(FrameTest, EscWhileIdleClosesWithoutCompleting)
{
    TFDownload& window = Open();
    ModalDriver driver;
    // Registered before exec(), which holds the test until the window closes.
    driver.When<TDownloadFrame>("Esc", [](TDownloadFrame& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    window.exec();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.GetCompleted());
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(FrameTest, EnterInTheFolderEditStartsTheRun)
{
    AddFile("Datos", "/conta/2024/datos.zip", 10);
    TFDownload& window = Open();
    // A missing folder makes the run end at its first check, so the single box proves that Enter
    // reached the start without needing a server.
    window.SetDirectory(sandbox.File("no-existe"));
    ui.Expect(MsgType::Error, rsDirectorioNoExiste, ModalResult::Cancel, mbCancel);
    // Shown without exec(), so the test keeps control and can send the key itself.
    window.show();
    QTest::keyClick(&Directory(), Qt::Key_Return);
    EXPECT_EQ(ui.Boxes().size(), 1u);
    EXPECT_TRUE(window.isVisible());
    window.hide();
}

TEST_F(FrameTest, FolderButtonAndDoubleClickAskForAFolder)
{
    TFDownload& window = Open();
    window.SetDirectory("/antes");
    ui.QueueFolder("/despues");
    window.findChild<QToolButton*>("sbdir")->click();
    EXPECT_EQ(window.GetDirectory(), "/despues");
    // An empty answer stands for a folder question that was dismissed: the directory chosen before
    // must stay.
    ui.QueueFolder("");
    window.show();
    QTest::mouseDClick(&Directory(), Qt::LeftButton);
    window.hide();
    EXPECT_EQ(window.GetDirectory(), "/despues");
    // Two questions show that the double click did ask, although it changed nothing.
    ASSERT_EQ(ui.FolderQuestions().size(), 2u);
    EXPECT_EQ(ui.FolderQuestions()[0].Title, "Seleccione el directorio donde se descargarán los ficheros");
}

TEST_F(FrameTest, ProgressEventsWriteTheirTexts)
{
    AddFile("Datos", "/conta/2024/datos.zip", 3000);
    TFDownload& window = Open();

    window.IdFTPWorkBegin(3000);
    EXPECT_EQ(window.StatusText(), "Transfiriendo: 3000");
    EXPECT_EQ(Bar().maximum(), 3000);
    EXPECT_EQ(Bar().value(), 0);

    // The first count after the beginning is painted at once, though the clock has not moved.
    window.IdFTPWork(1234);
    EXPECT_EQ(window.StatusText(), "1234 bytes de 3000 bytes.");
    EXPECT_EQ(Bar().value(), 1234);

    // An unannounced size keeps the maximum of before.
    window.IdFTPWorkBegin(-1);
    EXPECT_EQ(window.StatusText(), "1234 bytes de 3000 bytes.");
    EXPECT_EQ(Bar().maximum(), 3000);
    EXPECT_EQ(Bar().value(), 0);
    // More than announced fills the bar and no more.
    now += std::chrono::milliseconds(100);
    window.IdFTPWork(4000);
    EXPECT_EQ(window.StatusText(), "4000 bytes de 3000 bytes.");
    EXPECT_EQ(Bar().value(), 3000);

    window.IdFTPWorkEnd();
    EXPECT_EQ(window.StatusText(), "Terminado");
    EXPECT_EQ(Bar().value(), 0);

    const std::pair<TIdStatus, const char*> statuses[] = {{TIdStatus::hsResolving, "Resolviendo URL"},
                                                          {TIdStatus::hsConnecting, "Conectando"},
                                                          {TIdStatus::hsConnected, "Conectado"},
                                                          {TIdStatus::hsDisconnecting, "Desconectando"},
                                                          {TIdStatus::hsDisconnected, "Desconectado"}};
    // The handler's second argument is empty, so the texts must come from the status alone.
    for (const auto& [status, text] : statuses) {
        window.IdFTPStatus(status, "");
        EXPECT_EQ(window.StatusText(), text);
    }
}

TEST_F(FrameTest, CountsInQuickSuccessionShowTheLatestByTheEnd)
{
    AddFile("Datos", "/conta/2024/datos.zip", 3000);
    TFDownload& window = Open();
    window.IdFTPWorkBegin(3000);
    // The clock runs 0, 60, 99 and 100 ms for the counts 100, 200, 300 and 400. Only the first and
    // the last are painted; 500 then comes at the same instant as 400 and is held back.
    window.IdFTPWork(100);
    now += std::chrono::milliseconds(60);
    window.IdFTPWork(200);
    now += std::chrono::milliseconds(39);
    window.IdFTPWork(300);
    // Painted about ten times a second: the later counts wait their turn...
    EXPECT_EQ(window.StatusText(), "100 bytes de 3000 bytes.");
    EXPECT_EQ(Bar().value(), 100);
    // ...the next count a tenth of a second after the last painting shows...
    now += std::chrono::milliseconds(1);
    window.IdFTPWork(400);
    EXPECT_EQ(window.StatusText(), "400 bytes de 3000 bytes.");
    // ...and the last one shows when the transfer ends.
    window.IdFTPWork(500);
    EXPECT_EQ(window.StatusText(), "400 bytes de 3000 bytes.");
    // The end writes its own text and empties the bar, whatever count was still waiting.
    window.IdFTPWorkEnd();
    EXPECT_EQ(window.StatusText(), "Terminado");
    EXPECT_EQ(Bar().value(), 0);
}

TEST_F(FrameTest, ProgressEventsLetTheWindowAnswer)
{
    TFDownload& window = Open();
    const int before = ui.ProcessMessagesCalls();
    // One count, even with no file and no announced size, must let messages through exactly once.
    window.IdFTPWork(10);
    EXPECT_EQ(ui.ProcessMessagesCalls(), before + 1);
}

} // namespace
