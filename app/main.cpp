// The program block: the units' start steps in order, the application and
// its main window, then the end steps in reverse order.
#include "client/ui/Main.h"
#include "app/TermSignal.h"
#include "base/aplicacion.h"
#include "base/nxExceptionHandler.h"
#include "base/nxlogger.h"
#include "platform/system/CommandLine.h"
#include "platform/text/FormatSettings.h"
#include "platform/ui/ApplicationSetup.h"
#include "platform/ui/CrashReporterQt.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/SessionEnd.h"
#include "typedfields/TypedFields.h"

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    // The platform's state every unit may read: arguments and locale formats.
    SetCommandLine(argc, argv);
    LoadFormatSettings();

    StartAplicacion();
    // The program's message boxes; they show once the application exists.
    QtUi ui;
    // The class registry and the access list, then the typed-field classes.
    StartTypedFields(ui);
    InitLog();
    InitExceptionHandler();

    int result;
    {
        CrashApplication app(argc, argv, ui);
        // Qt set the C locale from the environment; no number is read through it.
        std::setlocale(LC_NUMERIC, "C");
        SetupApplication(app);
        app.setProperty("helpFile", QStringLiteral("utilidades.chm"));
        // The session's end: boxes answered, work cancelled, the window
        // closed like the user would, so the settings are written.
        OnTermSignal(app, [] { SessionEnd::Begin(MainForm); });
        try {
            ClientContext context(ui);
            TMainForm form(context);
            MainForm = &form;
            form.show();
            result = CrashApplication::exec();
            MainForm = nullptr;
        } catch (...) {
            MainForm = nullptr;
            result = EXIT_FAILURE;
            HandleCurrentException("el programa principal");
        }
    }

    // The crash-reporter hooks stay registered until the process ends.
    DoneLog();
    EndTypedFields();
    EndAplicacion();
    return result;
}
