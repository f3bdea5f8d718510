#include "support_qt/MainWindowTest.h"

#include "platform/CommandLine.h"

#include <QCoreApplication>

#include <fstream>

MainWindowTest::MainWindowTest()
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

TMainForm& MainWindowTest::Create(std::vector<std::string> arguments, const std::string& settingsFile)
{
    arguments.insert(arguments.begin(), kProgramFile);
    SetCommandLine(arguments);
    form = std::make_unique<TMainForm>(context, settingsFile.empty() ? SettingsPath() : settingsFile);
    return *form;
}
