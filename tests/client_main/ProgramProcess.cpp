/*
 * Copies the program into the test's sandbox, runs it there as a child process and ends it with
 * SIGTERM. Start comes first, as it prepares the folders and environment for the shared process
 * object; the wait for a SIGTERM handler belongs between Start and Terminate. The destructor kills
 * a program that a failed test left running.
 */
#include "ProgramProcess.h"

#include "support/TiedChild.h"
#include "support_qt/ModalDriver.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

bool catchesSigterm(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // SigCgt is a hexadecimal mask in which signal n has bit n - 1: SIGTERM is 15, so 0x4000
    // shifted right by 14 gives 1. If the process is gone there is no line to read, and the answer
    // is false.
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u;
    return false;
}

} // namespace

ProgramTest::~ProgramTest()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void ProgramTest::Start(const QStringList& arguments, int vncPort)
{
    namespace fs = std::filesystem;
    fs::create_directories(sandbox.File("programa"));
    // Throws if the copy already exists, so Start can run once per sandbox.
    fs::copy_file(GD_PROGRAM, program());
    for (const char* folder : {"runtime", "tmp"}) {
        fs::create_directories(sandbox.File(folder));
        fs::permissions(sandbox.File(folder), fs::perms::owner_all);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", vncPort ? QString("vnc:size=800x600:port=%1").arg(vncPort) : "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(sandbox.File("config")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(sandbox.File("runtime")));
    env.insert("TMPDIR", QString::fromStdString(sandbox.File("tmp")));
    env.remove("TEMP");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    // The program ends with the test program, however that ends.
    process.setChildProcessModifier([parent = getpid()] {
        // Runs in the child before the program is loaded; the parent's pid was taken earlier
        // because getpid() here would give the child's own.
        if (!TieToParent(parent))
            _exit(127);
    });
    process.start(QString::fromStdString(program()), arguments);
    ASSERT_TRUE(process.waitForStarted(10000));
}

void ProgramTest::WaitUntilItCatchesSigterm()
{
    ASSERT_TRUE(WaitUntil([&] { return catchesSigterm(process.processId()); }, 30000, "the program to start"));
}

qint64 ProgramTest::Terminate(int limitMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    process.terminate();
    const bool ended = process.waitForFinished(limitMilliseconds);
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(ended) << "still running " << took << " ms after SIGTERM";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    return took;
}
