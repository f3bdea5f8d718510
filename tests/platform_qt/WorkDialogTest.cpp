/*
 * Checks the rules of WorkDialog through ProbeDialog, which counts the calls of its key and close
 * hooks and runs a given function inside a RunScope. ModalDriver steps act on the window from
 * within exec(), as a user would. During a run the window must stay open whatever tries to close
 * it, and the run state must be given back after a throw or a nested run.
 */
#include "platform/ui/WorkDialog.h"
#include "support_qt/ModalDriver.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// A window that runs a work function while shown, as the download windows do.
class ProbeDialog : public WorkDialog {
public:
    ProbeDialog()
    {
        // A default button would take Enter if the key reached QDialog.
        auto* layout = new QVBoxLayout(this);
        defaultButton = new QPushButton("Aceptar", this);
        defaultButton->setDefault(true);
        layout->addWidget(defaultButton);
        connect(defaultButton, &QPushButton::clicked, this, [this] { ++defaultClicks; });
    }

    void Run(const std::function<void()>& work)
    {
        {
            // Ends before close(), which has no effect during a run. When the work throws, the
            // scope still ends but close() is skipped.
            RunScope scope(*this);
            work();
        }
        close();
    }

    int escapes = 0;
    int enters = 0;
    int queries = 0;
    int defaultClicks = 0;
    bool allowClose = true;
    QPushButton* defaultButton;

protected:
    void EscapePressed() override { ++escapes; }
    void EnterPressed() override { ++enters; }
    bool CloseQuery() override
    {
        ++queries;
        return allowClose;
    }
};

void pump()
{
    QCoreApplication::processEvents();
}

TEST(WorkDialog, EscAndEnterGoToTheWindowsKeyTableNotToQDialog)
{
    ProbeDialog dialog;
    ModalDriver driver;
    driver.When<ProbeDialog>("keys", [&](ProbeDialog& d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::keyClick(&d, Qt::Key_Return);
        QTest::keyClick(&d, Qt::Key_Enter);
        EXPECT_TRUE(d.isVisible()) << "Esc must not reject the dialog";
        d.close();
    });
    dialog.exec();
    EXPECT_EQ(dialog.escapes, 1);
    // Return and the keypad's Enter are separate keys in Qt and both count.
    EXPECT_EQ(dialog.enters, 2);
    EXPECT_EQ(dialog.defaultClicks, 0);
}

TEST(WorkDialog, NothingClosesTheWindowWhileTheWorkIsOnTheStack)
{
    ProbeDialog dialog;
    bool workEnded = false;
    bool endedBeforeFinish = false;
    // Takes the value at the moment the dialog finishes; an attempt that closed it during the work
    // would find false here.
    QObject::connect(&dialog, &QDialog::finished, [&] { endedBeforeFinish = workEnded; });
    ModalDriver driver;
    driver.When<ProbeDialog>("run", [&](ProbeDialog& d) {
        d.Run([&] {
            d.reject();
            // The refused Accepted must not stay behind either: exec() below still returns
            // Rejected.
            d.done(QDialog::Accepted);
            d.close();
            QTest::keyClick(&d, Qt::Key_Escape);
            pump();
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.IsRunning());
            workEnded = true;
        });
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(endedBeforeFinish);
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.escapes, 1);
}

TEST(WorkDialog, RunFlagIsClearedWhenTheWorkThrows)
{
    ProbeDialog dialog;
    EXPECT_THROW(dialog.Run([] { throw std::runtime_error("fallo"); }), std::runtime_error);
    EXPECT_FALSE(dialog.IsRunning());
}

TEST(WorkDialog, InnerRunScopeGivesBackTheOuterState)
{
    ProbeDialog dialog;
    dialog.Run([&] {
        // The inner Run also calls close() while the outer scope is open, and its end must not
        // clear the flag the outer run still needs.
        dialog.Run([] {});
        EXPECT_TRUE(dialog.IsRunning());
    });
    EXPECT_FALSE(dialog.IsRunning());
}

struct CloseCase {
    bool allow;
    bool closes;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << (c.allow ? "close allowed" : "close refused");
}

class WorkDialogClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(WorkDialogClose, CloseButtonAsksTheCloseQuery)
{
    ProbeDialog dialog;
    dialog.allowClose = GetParam().allow;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.close();
    EXPECT_EQ(dialog.queries, 1);
    EXPECT_EQ(dialog.isVisible(), !GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(AllowOrRefuse, WorkDialogClose,
                         ::testing::Values(CloseCase{.allow = true, .closes = true},
                                           CloseCase{.allow = false, .closes = false}));

} // namespace
