/*
 * Runs FTP logins, folder changes and downloads as libcurl requests on one transfer handle.
 * Connect must succeed first; ChangeDir and Get refuse to run without a live session. The current
 * folder is remembered here as path segments, and each request carries it in full in its URL.
 * RunRequest clears loggedIn_ when the connection is gone, and only Connect sets it again.
 */
#include "platform/net/FtpClient.h"

#include "platform/net/NetTransfer.h"
#include "platform/net/UrlQuery.h"

#include <ostream>

namespace {

bool IsPlainHost(const std::string& host)
{
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.')
        return false;
    // BaseUrl inserts the host unencoded, so characters such as "/", "@" or ":" must not get
    // through; this also refuses IPv6 literals.
    for (unsigned char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && c != '.' && c != '-')
            return false;
    return true;
}

bool HasControl(const std::string& text)
{
    // A line break in a user name or password would end the FTP command and start another. The
    // unsigned type lets bytes above 0x7f, as in UTF-8 text, pass.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

FtpClient::FtpClient() : transfer_(std::make_unique<NetTransfer>(NetTransfer::Kind::Ftp, *this))
{
    CURL* easy = transfer_->Handle();
    // The whole folder goes in a single CWD instead of one per segment.
    GD_EASY_SETOPT(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    GD_EASY_SETOPT(easy, CURLOPT_TRANSFERTEXT, 0L);
}

FtpClient::~FtpClient() = default;

std::string FtpClient::BaseUrl() const
{
    return "ftp://" + Host + ":" + std::to_string(Port) + "/";
}

// Folders and names travel as encoded path segments, so nothing in them can
// change the commands sent; an absolute folder starts with an encoded "/".
std::string FtpClient::FolderUrl(const std::vector<std::string>& folder, bool absolute) const
{
    std::string url = BaseUrl();
    if (absolute)
        url += "%2F";
    for (const std::string& segment : folder)
        url += percentEncode(segment) + "/";
    return url;
}

void FtpClient::RunRequest(const std::string& url, bool withBody, const DataSink& sink)
{
    CURL* easy = transfer_->Handle();
    GD_EASY_SETOPT(easy, CURLOPT_URL, url.c_str());
    GD_EASY_SETOPT(easy, CURLOPT_NOBODY, withBody ? 0L : 1L);
    GD_EASY_SETOPT(easy, CURLOPT_USERNAME, Username.c_str());
    GD_EASY_SETOPT(easy, CURLOPT_PASSWORD, Password.c_str());
    // "-" selects active mode with curl's default address; a null pointer returns the handle to
    // passive mode.
    GD_EASY_SETOPT(easy, CURLOPT_FTPPORT, Passive ? nullptr : "-");
    GD_EASY_SETOPT(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout));
    if (ConnectTimeout > 0)
        GD_EASY_SETOPT(easy, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(ConnectTimeout));
    // curl takes whole seconds here, so the value is rounded up: 1500 ms becomes 2 s, and 1 ms
    // becomes 1 s rather than 0.
    GD_EASY_SETOPT(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, (static_cast<long>(ReplyTimeout) + 999) / 1000);
    try {
        NetRunOptions options;
        options.WithWork = withBody;
        options.ReadTimeoutMs = ReadTimeout;
        transfer_->Run(Host, options, sink);
    } catch (const ENetError&) {
        // An error that leaves the connection open keeps the login, so the caller can go on with
        // another request.
        if (!transfer_->Connected())
            loggedIn_ = false;
        throw;
    }
    if (!transfer_->Connected())
        loggedIn_ = false;
}

void FtpClient::Connect()
{
    if (!IsPlainHost(Host))
        throw ENetError("El nombre del servidor FTP no es válido");
    if (HasControl(Username) || HasControl(Password))
        throw EFtpLoginError("El usuario o la clave del servidor " + Host + " no son válidos");
    // Runs after the checks, so a refused host or login leaves an existing session alone.
    Disconnect();
    folder_.clear();
    absolute_ = false;
    RunRequest(BaseUrl(), false, {});
    loggedIn_ = transfer_->Connected();
    if (!loggedIn_)
        throw ENetClosed("Se ha cerrado la conexión con el servidor " + Host);
}

void FtpClient::ChangeDir(const std::string& folder)
{
    if (!Connected())
        throw ENetClosed("No hay conexión con el servidor FTP");
    // Built apart from folder_ and stored only once the server accepts it, so a refused change
    // keeps the old folder. From "pub", "a//b" leads to "pub", "a", "b", as empty pieces are
    // dropped, while "/x" starts afresh with "x".
    std::vector<std::string> target = folder.starts_with("/") ? std::vector<std::string>{} : folder_;
    const bool absolute = folder.starts_with("/") || absolute_;
    std::size_t start = 0;
    while (start <= folder.size()) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        if (end > start)
            target.push_back(folder.substr(start, end - start));
        start = end + 1;
    }
    RunRequest(FolderUrl(target, absolute), false, {});
    folder_ = std::move(target);
    absolute_ = absolute;
}

void FtpClient::Get(const std::string& fileName, const DataSink& sink)
{
    if (!Connected())
        throw ENetClosed("No hay conexión con el servidor FTP");
    // An empty name would leave a folder URL, which curl answers with a listing instead of a file.
    if (fileName.empty())
        throw EFtpFileError("No se encuentra el fichero en el servidor " + Host);
    RunRequest(FolderUrl(folder_, absolute_) + percentEncode(fileName), true, sink);
}

void FtpClient::Get(const std::string& fileName, std::ostream& out)
{
    Get(fileName, [this, &out](const char* data, std::size_t size) {
        if (!out.write(data, static_cast<std::streamsize>(size)))
            throw ENetError("No se ha podido escribir lo recibido del servidor " + Host);
    });
}

void FtpClient::Abort()
{
    // An idle session is left connected; only a running transfer is cut, and a new Connect is
    // needed after that.
    if (transfer_->Busy()) {
        loggedIn_ = false;
        transfer_->Disconnect();
    }
}

void FtpClient::Disconnect()
{
    loggedIn_ = false;
    transfer_->Disconnect();
}

void FtpClient::SetClock(NetClock now)
{
    transfer_->SetClock(std::move(now));
}

bool FtpClient::Connected() const
{
    // loggedIn_ is updated only around requests, so the transfer is asked as well.
    return loggedIn_ && transfer_->Connected();
}
