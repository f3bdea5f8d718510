#include "client/UpdateCheck.h"

#include "base/LibUtils.h"
#include "base/UIniFileRes.h"
#include "base/cadenas.h"
#include "client/ClientContext.h"
#include "client/DownloadFolder.h"
#include "client/UCGIFileIo.h"
#include "platform/Exception.h"
#include "platform/SessionStop.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/crypto/Signature.h"
#include "platform/data/StringList.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlQuery.h"
#include "platform/system/Process.h"

#include <algorithm>

namespace {

bool sameHost(std::string_view a, std::string_view b)
{
    return SameText(a, b);
}

void ShowInformation(Ui& ui, const std::string& text)
{
    ui.MessageDlg(text, MsgType::Information, mbOK);
}

} // namespace

bool IsNewerVersion(std::string_view published, std::string_view current)
{
    const std::size_t common = std::min(published.size(), current.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto p = static_cast<unsigned char>(published[i]);
        const auto c = static_cast<unsigned char>(current[i]);
        if (p != c)
            return p > c;
    }
    return published.size() > current.size();
}

std::string UpdateFileName(std::string_view url)
{
    const std::size_t slash = url.rfind('/');
    std::string name(slash == std::string_view::npos ? url : url.substr(slash + 1));
    if (!IsSafeLocalName(name))
        throw Exception("la dirección de la actualización no indica un nombre de fichero válido");
    return name;
}

bool IsHttpsFromHost(const std::string& url, const std::string& siteUrl)
{
    const std::string host = urlHost(url);
    return urlOrigin(url).starts_with("https://") && !host.empty() && sameHost(host, urlHost(siteUrl));
}

std::string CheckInstaller(const InstallerTrust& trust, int installer)
{
    if (!trust.PublicKey.empty()) {
        if (trust.Signature.empty())
            return "El fichero de versiones no trae la firma del instalador.";
        if (!VerifyEd25519File(trust.PublicKey, trust.Signature, installer))
            return "La firma del instalador descargado no es válida.";
        return {};
    }
    // Without a key the only warrant is a verified https connection to the
    // version site for the version file and for every byte of the installer.
    if (!IsHttpsFromHost(trust.VersionFileUrl, trust.VersionSite))
        return "El fichero de versiones no se ha recibido por una conexión segura (https) "
               "desde el servidor de versiones.";
    if (!IsHttpsFromHost(trust.InstallerUrl, trust.VersionSite) ||
        !IsHttpsFromHost(trust.InstallerFinalUrl, trust.VersionSite))
        return "El instalador no se ha descargado por una conexión segura (https) "
               "desde el servidor de versiones.";
    return {};
}

InstallerOutcome StartInstaller(Ui& ui, const InstallerTrust& trust, const TDownloadedInstaller& installer)
{
    // The shell would start nothing then either; this also removes the file.
    const auto ended = [&] {
        if (!SessionStopRequested())
            return false;
        DeleteFile(installer.Path);
        return true;
    };
    if (ended())
        return InstallerOutcome::Cancelled;
    InstallerTrust checked = trust;
    checked.InstallerUrl = installer.Url;
    // Without a key the origin is the only warrant, so where the redirects
    // led counts as much as where they started.
    checked.InstallerFinalUrl = installer.FinalUrl.empty() ? installer.Url : installer.FinalUrl;
    // One descriptor for the check, the run bit and the start: whoever can
    // write the folder cannot swap the file between them.
    const TProgramFile file = OpenProgramFile(installer.Path);
    const std::string refusal = CheckInstaller(checked, file.File.Get());
    if (!refusal.empty()) {
        DeleteFile(installer.Path);
        if (ended())
            return InstallerOutcome::Cancelled; // no browser either
        ui.MessageDlg("No se ha instalado la nueva versión del programa. " + refusal +
                          "\r\nSe abrirá la página de la actualización en el navegador.",
                      MsgType::Error, mbOK);
        OpenInBrowser(ui, installer.Url);
        return InstallerOutcome::Refused;
    }
    ShowInformation(ui, "El programa finalizará ahora y se ejecutará la instalación de la nueva versión");
    if (ended())
        return InstallerOutcome::Cancelled;
    // A run bit that cannot be set fails like the start itself. The path is
    // the installer's one argument whatever quotes it holds; only the log
    // shows it as a command line.
    RunCommand(ui, "\"" + installer.Path + "\"", file, {installer.Path});
    return InstallerOutcome::Started;
}

void ShowUpdateError(Ui& ui, const std::string& message)
{
    ShowInformation(ui, "Error en la actualización del programa: " + message);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the system's signature
bool CheckProgramVersion(ClientContext& Context, const TUpdateRunner& RunUpdate, const std::string& VersionURL,
                         const std::string& CurrentVersion, const std::string& Section, bool AutoInstall,
                         bool UseTempDir)
{
    const ServerSettings& servers = Context.Servers;
    Ui& ui = Context.ui;
    try {
        std::string reply;
        {
            // A plain GET: no account, no redirects, and a bound on the wait.
            HttpClient http;
            HttpRequest request;
            request.ConnectTimeout = Context.Timeouts.Server;
            request.ReadTimeout = Context.Timeouts.Server;
            request.MaxBody = TextReplyLimit;
            reply = http.Get(VersionURL, request);
        }
        if (reply.empty())
            return false;
        TStringList lines;
        lines.SetText(reply);
        const TIniFileRes ini(lines);
        const std::string version = Trim(ini.ReadString(Section, "VERSION", ""));
        const std::string url = Trim(ini.ReadString(Section, "URLUPDATE", servers.VersionUrl));
        const std::string message = ini.ReadString(Section, "MENSAJE", "");

        if (version.empty() || !IsNewerVersion(version, CurrentVersion))
            return true;
        if (url.empty()) {
            if (!message.empty())
                ShowInformation(ui, message);
            return false;
        }
        const std::string offer =
            FormatText("La versión de este programa %s es obsoleta deberá actualizarla a: %s. ¿ Desea hacerlo ahora ?",
                       {CurrentVersion, version});
        if (ui.MessageDlg(offer, MsgType::Confirmation, mbOK | mbCancel) != ModalResult::OK)
            return false;
        if (!message.empty())
            ShowInformation(ui, message);
        if (!AutoInstall) {
            OpenInBrowser(ui, url);
            return false;
        }
        InstallerTrust trust;
        trust.PublicKey = servers.PublicKey;
        trust.Signature = Trim(ini.ReadString(Section, "FIRMA", ""));
        trust.VersionSite = servers.VersionUrl;
        trust.VersionFileUrl = VersionURL;
        RunUpdate(url, UseTempDir ? GetWorkDirectory("") : std::string(), trust);
        return false;
    } catch (const std::exception& e) {
        ShowInformation(ui, std::string("Error en el control de versiones del programa: ") + e.what());
        return false;
    }
}
