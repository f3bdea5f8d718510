#pragma once

#include "support/Sandbox.h"

#include <QProcess>
#include <QStringList>

#include <string>

// The built program, copied into a folder of its own in the test's sandbox
// (its settings file beside it) and run as a child process, with its user's
// configuration and run-time folders and its temporary folder in the
// sandbox too.
class ProgramTest : public SandboxedTest {
protected:
    ~ProgramTest() override;

    // vncPort 0: the offscreen platform; else Qt's VNC platform on that
    // port, so keys can be typed into it (VncInput).
    void Start(const QStringList& arguments, int vncPort = 0);
    // The program catches SIGTERM once its application object is up.
    void WaitUntilItCatchesSigterm();
    // SIGTERM, then waits at most limitMilliseconds for the program to end,
    // normally and with exit code 0. Gives the milliseconds it took.
    qint64 Terminate(int limitMilliseconds = 10000);

    std::string program() const { return sandbox.File("programa/gestor-descargas"); }
    std::string settings() const { return sandbox.File("programa/nxinicio.ini"); }

    QProcess process;
};
