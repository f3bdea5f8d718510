#pragma once

#include "client/ServerSettings.h"
#include "support/SampleServers.h"

// Settings that send the file-server and download-server requests to a
// sample server, with its accounts. Only for suites that link the client.
inline ServerSettings SampleServerSettings(const MakerServer& server)
{
    ServerSettings settings;
    settings.FileUrl = server.BaseUrl();
    settings.FileUser = MakerServer::kFileUser;
    settings.FilePassword = MakerServer::kFilePassword;
    settings.DownloadUrl = server.BaseUrl();
    settings.DownloadUser = MakerServer::kDownloadUser;
    settings.DownloadPassword = MakerServer::kDownloadPassword;
    return settings;
}
