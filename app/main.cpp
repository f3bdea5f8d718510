// The program block: the units' start steps in order, the application and
// its main window, then the end steps in reverse order.
#include "app/TermSignal.h"
#include "base/aplicacion.h"
#include "client/Main.h"
#include "platform/CommandLine.h"
#include "platform/FormatSettings.h"
#include "platform/Ui.h"
#include "platform/ui/QtUi.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    // The platform's state every unit may read: arguments and locale formats.
    SetCommandLine(argc, argv);
    LoadFormatSettings();

    StartAplicacion();
    // Typed fields: the class registry and the access list, then the class
    // registrations, start here.
    // Program log: InitLog starts here.
    // Crash-reporter hooks are registered here.

    int result;
    {
        QApplication app(argc, argv);
        // Qt set the C locale from the environment; no number is read through it.
        std::setlocale(LC_NUMERIC, "C");
        QtUi ui;
        SetUi(&ui);
        app.setProperty("helpFile", QStringLiteral("utilidades.chm"));
        QGuiApplication::setApplicationDisplayName(QStringLiteral("GESTOR DE DESCARGAS"));
        // The session's end closes the window like the user would, so the
        // settings are written.
        OnTermSignal(app, [] {
            if (MainForm)
                MainForm->close();
        });
        {
            TMainForm form;
            MainForm = &form;
            form.show();
            result = app.exec();
            MainForm = nullptr;
        }
        SetUi(nullptr);
    }

    // Crash-reporter hooks end here.
    // Program log: the last line is written and the log closed here.
    // Typed fields: the registry and the access list are freed here.
    EndAplicacion();
    return result;
}
