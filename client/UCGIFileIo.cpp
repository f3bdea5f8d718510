#include "client/UCGIFileIo.h"

#include "client/DownloadSink.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/crypto/Md5.h"
#include "platform/data/StringList.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>

namespace {

constexpr const char* kConnectionError = "Error en la conexión con el servidor de internet: ";

} // namespace

TCGIFileIo::TCGIFileIo(ClientContext& Context, HttpClient* AHTTP, TConnectionErrors AErrors)
    : ShowErrors(AErrors == TConnectionErrors::Show), context_(Context)
{
    if (!AHTTP) {
        ownConnection_ = std::make_unique<HttpClient>();
        AHTTP = ownConnection_.get();
        OwnsConnection = true;
    }
    Connection = AHTTP;
    const ServerSettings& settings = context_.Servers;
    BaseURL = settings.FileUrl;
    UserName = settings.FileUser;
    Password = settings.FilePassword;
}

TCGIFileIo::~TCGIFileIo() = default;

std::string MakeSID(const ServerSettings& Servers, const std::string& Text)
{
    try {
        return Md5String(Servers.SignatureId + Text);
    } catch (const EMd5Error& error) {
        throw ESignatureError(error.Message());
    }
}

std::string TCGIFileIo::MakeSID(const std::string& Text) const
{
    return ::MakeSID(context_.Servers, Text);
}

HttpRequest TCGIFileIo::PrepareRequest() const
{
    HttpRequest request;
    request.Fields.BasicAuthentication = true;
    request.Fields.Username = UserName;
    request.Fields.Password = Password;
    // The account is the server's of BaseURL: no other host receives it.
    request.Fields.AuthServer = BaseURL;
    request.ReadTimeout = context_.Timeouts.Script;
    request.ConnectTimeout = context_.Timeouts.Script;
    return request;
}

// NOLINTNEXTLINE(readability-make-member-function-const): transfers through the shared connection
std::string TCGIFileIo::GetText(const std::string& URL, std::size_t MaxBody)
{
    HttpRequest request = PrepareRequest();
    request.MaxBody = MaxBody;
    return Connection->Get(escapeUrl(URL), request);
}

// NOLINTNEXTLINE(readability-make-member-function-const): transfers through the shared connection
std::string TCGIFileIo::GetFileCnf(const std::string& Name)
{
    if (Name.empty())
        return {};
    HttpRequest request = PrepareRequest();
    request.MaxBody = TextReplyLimit;
    return Connection->Get(BaseURL + ConfigScript + UrlQuery{{"FILE", Name}, {"SID", MakeSID(Name)}}.Text(), request);
}

std::unique_ptr<TIniFileRes> TCGIFileIo::GetConfig(const std::string& Name)
{
    std::string reply;
    try {
        reply = GetFileCnf(Name);
    } catch (const ENetError& error) {
        const std::string text = kConnectionError + error.Message();
        if (!ShowErrors)
            throw Exception(text);
        context_.ui.MessageDlg(text, MsgType::Error, mbCancel);
        return nullptr;
    }
    try {
        CheckServerReply(reply);
        TStringList lines;
        lines.SetText(reply);
        return std::make_unique<TIniFileRes>(lines);
    } catch (const Exception&) {
        return nullptr; // a status code or an unreadable text: not loaded, nothing shown
    }
}

// NOLINTNEXTLINE(readability-make-member-function-const): transfers through the shared connection
std::string TCGIFileIo::Download(const std::string& url, TDownloadSink& file)
{
    const HttpRequest request = PrepareRequest();
    std::string head; // a two-byte answer is a status, not a file
    std::exception_ptr failure;
    file.Open();
    try {
        Connection->Get(
            url,
            [&](const char* data, std::size_t size) {
                if (head.size() < 2)
                    head.append(data, std::min<std::size_t>(size, 2 - head.size()));
                file.Write(data, size);
            },
            request);
    } catch (const Exception&) {
        failure = std::current_exception();
    }
    std::string reply;
    const std::int64_t size = file.Size();
    // No file: the earlier one stays. A failed file is dropped by the
    // sink's owner, which never commits it.
    if (size == 0 || size == 2)
        file.Discard();
    if (size == 2) {
        TStringList lines;
        lines.SetText(head);
        reply = lines.Text();
        CheckServerReply(reply); // a status raised here replaces the transfer's failure
    }
    if (failure)
        std::rethrow_exception(failure);
    return reply;
}

namespace {

// A download of its own, with nothing that could cancel it: a file that
// arrived whole is put in place at once.
std::string CommitIfFile(TDownloadSink& file, std::string reply)
{
    if (file.HasFile())
        file.Commit();
    return reply;
}

} // namespace

std::string TCGIFileIo::DownloadUrl(const std::string& URL, const std::string& FileName)
{
    TDownloadSink file(FileName);
    return CommitIfFile(file, DownloadUrl(URL, file));
}

std::string TCGIFileIo::DownloadUrl(const std::string& URL, TDownloadSink& File)
{
    return Download(escapeUrl(URL), File);
}

std::string TCGIFileIo::DownloadProgram(const std::string& Name, const std::string& FileName)
{
    TDownloadSink file(FileName);
    return CommitIfFile(file, DownloadProgram(Name, file));
}

std::string TCGIFileIo::DownloadProgram(const std::string& Name, TDownloadSink& File)
{
    return Download(BaseURL + ProgramScript + UrlQuery{{"FILE", Name}, {"SID", MakeSID(Name)}}.Text(), File);
}

// NOLINTNEXTLINE(readability-make-member-function-const): transfers through the shared connection
std::string TCGIFileIo::QueryEx(const std::string& Host, const std::string& Script, const UrlQuery& Query,
                                const std::string& SID, const std::string& User, const std::string& Password)
{
    HttpRequest request = PrepareRequest();
    request.MaxBody = TextReplyLimit;
    const std::string server = Host.empty() ? BaseURL : Host;
    if (!User.empty() || !Password.empty()) {
        // An account given for this request belongs to the server it is sent to.
        request.Fields.AuthServer = server;
        if (!User.empty())
            request.Fields.Username = User;
        if (!Password.empty())
            request.Fields.Password = Password;
    }
    UrlQuery signedQuery = Query;
    if (!SID.empty())
        signedQuery.Add("SID", SID);
    std::string body = Connection->Get(server + Script + signedQuery.Text(), request);
    CheckServerReply(body);
    return body;
}

std::string TCGIFileIo::Query(const UrlQuery& Query, const std::string& SID)
{
    return QueryEx("", ConfigScript, Query, SID, "", "");
}

void CheckServerReply(const std::string& Reply)
{
    std::int32_t code = 0;
    if (!TryStrToInt(Trim(Reply), code))
        return;
    switch (code) {
    case 0:
        throw Exception("Error desconocido en el servidor");
    case -1:
        throw Exception("Error en la comunicación con el servidor 5");
    case -2:
        throw Exception("La clave introducida no es correcta");
    case -3:
        throw Exception("El usuario introducido no es correcto");
    case -5:
        throw Exception("Fallo en el registro de descargas");
    case -6:
        throw Exception("Fallo en la actualización del registro de descargas");
    case -7:
        throw Exception("El fichero seleccionado no existe en el servidor");
    default:
        return;
    }
}

std::string escapeUrl(std::string_view url)
{
    // The address keeps its own "%", "/", "?" and "&": only what cannot
    // stand in a URL is encoded.
    static constexpr PlainBytes kAddressBytes = PlainBytes::PrintableBut("\"<>\\^`{|}");
    return percentEncode(url, kAddressBytes);
}
