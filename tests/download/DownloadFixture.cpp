/*
 * Shared steps for the tests that drive a download window. Run opens the window modally, so
 * whatever has to happen meanwhile is handed to a ModalDriver before exec is called. RunAndCancel
 * adds a cancel step to Run, and ExpectCancelledInFirstFile checks the state afterwards through
 * Cell, which reads the file grid.
 */
#include "DownloadFixture.h"

#include <QCoreApplication>
#include <QTableWidget>

void DownloadTest::SetUp()
{
    DownloadServerTest::SetUp();
    // Window tests let Qt deliver its events wherever the code pumps them.
    ui.SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
}

void DownloadTest::Run(TDownloadFrame& window, const std::function<void(ModalDriver&)>& steps)
{
    ModalDriver driver;
    driver.When<TDownloadFrame>("start", [](TDownloadFrame& w) { ClickButton(w, "&Iniciar"); });
    if (steps)
        steps(driver);
    // Blocks until the window closes; the steps above act from inside this call.
    window.exec();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.Running());
}

void DownloadTest::RunAndCancel(TDownloadFrame& window, const std::string& what,
                                const std::function<bool(TDownloadFrame&)>& when)
{
    // The question comes up during the run, so its answer has to be waiting before Run starts.
    ExpectCancelQuestion(ModalResult::OK);
    Run(window, [&](ModalDriver& driver) {
        driver.When(
            what,
            [&when](QWidget& w) {
                auto& frame = static_cast<TDownloadFrame&>(w);
                // Running is asked first, so the caller's condition is evaluated only during a
                // transfer.
                return frame.Running() && when(frame);
            },
            [](QWidget& w) { ClickButton(w, "&Cancelar"); });
    });
}

void DownloadTest::ExpectCancelledInFirstFile(TDownloadFrame& window)
{
    EXPECT_TRUE(window.Cancelled());
    EXPECT_FALSE(window.GetCompleted());
    EXPECT_FALSE(window.GetLastFileVerified());
    EXPECT_EQ(Verified(window, 0), "ERROR");
    // The second row must exist and be blank, which shows the run stopped before it. A missing row
    // would read "<no cell>" and fail.
    EXPECT_EQ(Verified(window, 1), "");
    // The start report alone: no end report after a cancel.
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Param("ACTION"), "3");
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

std::string DownloadTest::Cell(TDownloadFrame& window, int row, int column)
{
    // A missing grid or cell gives a text of its own, so it cannot be mistaken for an empty cell.
    auto* grid = window.findChild<QTableWidget*>("sgFiles");
    QTableWidgetItem* item = grid ? grid->item(row, column) : nullptr;
    return item ? item->text().toStdString() : std::string("<no cell>");
}
