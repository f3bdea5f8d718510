#include "support_qt/MainWindowTest.h"

#include "platform/CommandLine.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <fstream>
#include <utility>

MainWindowTest::MainWindowTest(const std::optional<std::string>& configFolder)
    : configHome("XDG_CONFIG_HOME", configFolder ? *configFolder : sandbox.File("config"))
{
    SetCommandLine(std::vector<std::string>{kProgramFile});
    ui.SetProcessMessagesHook([this] {
        QCoreApplication::processEvents();
        if (onPump)
            onPump();
    });
}

MainWindowTest::~MainWindowTest()
{
    onPump = nullptr;
    form.reset();
    SetCommandLine(std::vector<std::string>{kProgramFile});
}

void MainWindowTest::WriteServerSettings(const std::string& baseUrl, const std::string& extraLines) const
{
    std::ofstream(SettingsPath()) << "[CONFIGURACION]\r\nURLINI=" << baseUrl << "\r\n[SERVIDORES]\r\nURLVERSION="
                                  << baseUrl << "\r\nURLDESCARGAS=" << baseUrl
                                  << "\r\nUSUARIODESCARGAS=" << MakerServer::kDownloadUser
                                  << "\r\nCLAVEDESCARGAS=" << MakerServer::kDownloadPassword
                                  << "\r\nURLFICHEROS=" << baseUrl << "\r\nUSUARIOFICHEROS=" << MakerServer::kFileUser
                                  << "\r\nCLAVEFICHEROS=" << MakerServer::kFilePassword << "\r\n"
                                  << extraLines;
}

void MainWindowTest::SetArguments(std::vector<std::string> arguments) const
{
    arguments.insert(arguments.begin(), programFile);
    SetCommandLine(arguments);
}

TMainForm& MainWindowTest::Create(std::vector<std::string> arguments, const std::string& settingsFile)
{
    SetArguments(std::move(arguments));
    form = std::make_unique<TMainForm>(context, settingsFile.empty() ? SettingsPath() : settingsFile);
    return *form;
}

DetailRuns::DetailRuns(TMainForm& form)
{
    auto* name = form.findChild<QLineEdit*>("ednombrefile");
    connection_ = QObject::connect(name, &QLineEdit::textChanged, [this](const QString& text) {
        if (!text.isEmpty())
            ++count_;
    });
}

DetailRuns::~DetailRuns()
{
    QObject::disconnect(connection_);
}
