#include "platform/ui/ApplicationSetup.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Window tests run without a display unless one is asked for.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Qt sets the C locale from the environment; no number is read through it.
    std::setlocale(LC_NUMERIC, "C");
    // The program's own name, face and translations, so windows are tested as shown.
    SetupApplication(app);
    return RUN_ALL_TESTS();
}
