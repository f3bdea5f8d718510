#include "platform/net/NetTransfer.h"
#include "platform/ScopeGuard.h"

#include "platform/SessionStop.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The work event at most this often while bytes arrive...
constexpr auto kWorkInterval = 50ms;
// ...and at least this often while they do not, so a window stays alive.
constexpr auto kStallInterval = 200ms;
// How long one wait for the sockets lasts: also the loop's reaction time.
constexpr int kPollMs = 50;

std::string& TestCertificateAuthority()
{
    static std::string file;
    return file;
}

void GlobalInit()
{
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

// How libcurl refused an option.
enum class Refusal { UnknownOption, NoMemory, Value };

[[noreturn]] void RaiseRefusedOption(Refusal refusal, const char* option)
{
    switch (refusal) {
    case Refusal::UnknownOption:
        throw ENetError(std::string("La biblioteca de red no admite la opción ") + option);
    case Refusal::NoMemory:
        throw ENetError(std::string("No hay memoria suficiente para la opción ") + option + " de la biblioteca de red");
    case Refusal::Value:
        break;
    }
    throw ENetError(std::string("La biblioteca de red no admite el valor dado a la opción ") + option);
}

int LocalPort(curl_socket_t socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

const char* StatusText(TIdStatus status)
{
    switch (status) {
    case TIdStatus::hsResolving:
        return "Resolviendo el nombre del servidor";
    case TIdStatus::hsConnecting:
        return "Conectando";
    case TIdStatus::hsConnected:
        return "Conectado";
    case TIdStatus::hsDisconnecting:
        return "Desconectando";
    case TIdStatus::hsDisconnected:
        return "Desconectado";
    }
    return "";
}

} // namespace

// Declared only for tests (tests/support): the program itself trusts the
// system's authorities alone. Verification stays on either way.
void SetTestCertificateAuthority(const std::string& caFile)
{
    TestCertificateAuthority() = caFile;
}

NetTransfer::NetTransfer(Kind kind, NetEvents& events) : kind_(kind), events_(events), now_([] { return Clock::now(); })
{
    GlobalInit();
    easy_.reset(curl_easy_init());
    ResetMulti();
    if (!easy_ || !multi_)
        throw ENetError("No se ha podido preparar la conexión de red");
    CURL* easy = easy_.get();
    GD_EASY_SETOPT(easy, CURLOPT_NOSIGNAL, 1L);
    GD_EASY_SETOPT(easy, CURLOPT_BUFFERSIZE, 100L * 1024);
    GD_EASY_SETOPT(easy, CURLOPT_WRITEFUNCTION, &NetTransfer::WriteCallback);
    GD_EASY_SETOPT(easy, CURLOPT_WRITEDATA, this);
    GD_EASY_SETOPT(easy, CURLOPT_HEADERFUNCTION, &NetTransfer::HeaderCallback);
    GD_EASY_SETOPT(easy, CURLOPT_HEADERDATA, this);
    GD_EASY_SETOPT(easy, CURLOPT_PREREQFUNCTION, &NetTransfer::PrereqCallback);
    GD_EASY_SETOPT(easy, CURLOPT_PREREQDATA, this);
    GD_EASY_SETOPT(easy, CURLOPT_XFERINFOFUNCTION, &NetTransfer::ProgressCallback);
    GD_EASY_SETOPT(easy, CURLOPT_XFERINFODATA, this);
    GD_EASY_SETOPT(easy, CURLOPT_NOPROGRESS, 0L);
    GD_EASY_SETOPT(easy, CURLOPT_OPENSOCKETFUNCTION, &NetTransfer::OpenSocketCallback);
    GD_EASY_SETOPT(easy, CURLOPT_OPENSOCKETDATA, this);
    GD_EASY_SETOPT(easy, CURLOPT_CLOSESOCKETFUNCTION, &NetTransfer::CloseSocketCallback);
    GD_EASY_SETOPT(easy, CURLOPT_CLOSESOCKETDATA, this);
    // Direct connections only: no proxy, whatever the *_proxy variables say.
    GD_EASY_SETOPT(easy, CURLOPT_PROXY, "");
    GD_EASY_SETOPT(easy, CURLOPT_NOPROXY, "*");
    GD_EASY_SETOPT(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    GD_EASY_SETOPT(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!TestCertificateAuthority().empty())
        GD_EASY_SETOPT(easy, CURLOPT_CAINFO, TestCertificateAuthority().c_str());
    const char* protocols = kind == Kind::Http ? "http,https" : "ftp";
    GD_EASY_SETOPT(easy, CURLOPT_PROTOCOLS_STR, protocols);
    GD_EASY_SETOPT(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
}

NetTransfer::~NetTransfer()
{
    if (busy_)
        curl_multi_remove_handle(multi_.get(), easy_.get());
    // Now, while the rest is alive: closing the connection calls back into it.
    // The owner may be half destroyed, so the goodbye raises no event.
    if (!closing_)
        LeaveServer(Waits::Silent);
    multi_.reset();
    easy_.reset();
}

void NetTransfer::SetClock(NetClock now)
{
    now_ = now ? std::move(now) : NetClock([] { return Clock::now(); });
}

void NetTransfer::ResetMulti()
{
    multi_.reset(); // closes the kept connection
    multi_.reset(curl_multi_init());
    if (multi_)
        GD_MULTI_SETOPT(multi_.get(), CURLMOPT_MAXCONNECTS, 1L);
}

void NetTransfer::CloseConnection(Waits waits)
{
    LeaveServer(waits);
    ResetMulti();
    sockets_.clear();
    controlSocket_ = CURL_SOCKET_BAD;
}

// What happens on the wire before libcurl closes the connection. At the
// session's end nothing: every socket is dropped as it stands. Otherwise an
// FTP connection says goodbye. libcurl's own QUIT waits for its answer inside
// curl_multi_cleanup, up to the server-response time-out and with no event,
// so a silent server would freeze the windows that long: we say it ourselves
// and wait a bounded time in short steps, then shut the socket, so that
// libcurl's QUIT fails at once.
void NetTransfer::LeaveServer(Waits waits)
{
    if (SessionStopRequested()) {
        DropSockets();
        return;
    }
    const curl_socket_t socket = controlSocket_;
    if (kind_ != Kind::Ftp || socket == CURL_SOCKET_BAD)
        return;
    const auto closing = FlagForScope(closing_);
    static constexpr char quit[] = "QUIT\r\n";
    if (::send(socket, quit, sizeof quit - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof quit - 1)) {
        const auto deadline = Clock::now() + kGoodbyeWait;
        for (auto now = Clock::now(); now < deadline && !SessionStopRequested(); now = Clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            pollfd answer{socket, POLLIN, 0};
            // An answer, the server's close or an error all end the wait.
            if (::poll(&answer, 1, static_cast<int>(std::min<std::int64_t>(kPollMs, left.count() + 1))) != 0)
                break;
            if (waits == Waits::Raised && events_.OnWait)
                events_.OnWait();
        }
    }
    ::shutdown(socket, SHUT_RDWR);
}

// Nothing more goes on the wire: whatever libcurl would still send on these
// sockets (a QUIT, a TLS goodbye) fails at once, and no read waits.
void NetTransfer::DropSockets() const
{
    for (const curl_socket_t socket : sockets_)
        ::shutdown(socket, SHUT_RDWR);
}

void NetTransfer::Disconnect()
{
    // Already closing: a handler of the wait asked again.
    if (closing_)
        return;
    if (busy_) {
        // libcurl may be on the stack: the loop closes the connection.
        if (!request_.cancel)
            Queue(TIdStatus::hsDisconnecting);
        request_.cancel = true;
        return;
    }
    if (!Connected())
        return;
    RaiseStatus(TIdStatus::hsDisconnecting);
    CloseConnection(Waits::Raised);
    RaiseQueued();
}

void NetTransfer::Queue(TIdStatus status)
{
    request_.pending.push_back({Pending::Status, status});
}

template <class F> void NetTransfer::Raise(F&& handler)
{
    const auto start = now_();
    handler();
    const auto end = now_();
    request_.lastActivity += end - start;
}

void NetTransfer::RaiseStatus(TIdStatus status)
{
    if (events_.OnStatus)
        Raise([&] { events_.OnStatus(status, StatusText(status)); });
}

void NetTransfer::RaiseQueued()
{
    while (!request_.pending.empty()) {
        std::vector<Pending> batch;
        batch.swap(request_.pending);
        for (const Pending& item : batch) {
            if (item.what == Pending::Status) {
                RaiseStatus(item.status);
                continue;
            }
            request_.workBegun = true;
            curl_off_t length = -1;
            curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (events_.OnWorkBegin)
                Raise([&] { events_.OnWorkBegin(TWorkMode::wmRead, length); });
        }
    }
}

void NetTransfer::RaiseWork()
{
    request_.lastWorkCount = request_.received;
    if (events_.OnWork)
        Raise([&] { events_.OnWork(TWorkMode::wmRead, request_.received); });
    request_.lastWork = now_();
}

bool NetTransfer::OverLimit(std::uint64_t more) const
{
    const std::uint64_t limit = request_.options.MaxBody;
    return limit > 0 && more > limit - std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(request_.received));
}

void NetTransfer::Run(const std::string& host, const NetRunOptions& options, const DataSink& sink)
{
    if (busy_ || closing_)
        throw ENetBusy("Ya hay una petición en curso en esta conexión");
    // Once the session's end has begun nothing new starts: the request ends
    // as a cancelled one before it raises an event or sends a byte.
    if (SessionStopRequested())
        throw ENetClosed("Se ha cerrado la conexión con el servidor " + host);
    if (options.FreshConnection)
        Disconnect(); // the kept connection could be the one libcurl would reuse
    const long fresh = options.FreshConnection ? 1L : 0L;
    GD_EASY_SETOPT(easy_.get(), CURLOPT_FRESH_CONNECT, fresh);
    GD_EASY_SETOPT(easy_.get(), CURLOPT_FORBID_REUSE, fresh);
    busy_ = true;
    const ScopeGuard idle([this] {
        busy_ = false;
        request_.sink = nullptr;
    });

    request_ = RequestState{};
    request_.host = host;
    request_.options = options;
    request_.sink = &sink;
    request_.lastActivity = request_.lastWork = now_();
    if (controlSocket_ == CURL_SOCKET_BAD)
        RaiseStatus(TIdStatus::hsResolving);

    const CURLMcode added = curl_multi_add_handle(multi_.get(), easy_.get());
    if (added != CURLM_OK)
        RaiseNetFailure(DescribeMultiFailure(added, host));
    try {
        PollLoop();
    } catch (...) {
        // A handler failed: the transfer is left unfinished, so is the connection.
        curl_multi_remove_handle(multi_.get(), easy_.get());
        CloseConnection(Waits::Silent);
        request_.pending.clear();
        throw;
    }
    Finish();
    RaiseOutcome();
}

// Performs and waits until the transfer is done, cancelled, timed out or
// failed, raising the queued events and the work events between the waits.
// The session's end cancels it before the next step, whatever its events:
// a window that would cancel it may be behind a box.
void NetTransfer::PollLoop()
{
    RequestState& request = request_;
    const NetRunOptions& options = request.options;
    for (;;) {
        if (SessionStopRequested()) {
            Disconnect();
            return;
        }
        int running = 0;
        const CURLMcode performed = curl_multi_perform(multi_.get(), &running);
        if (performed != CURLM_OK) {
            request.multiFailure = DescribeMultiFailure(performed, request.host);
            return;
        }
        if (TakeResult())
            return;
        RaiseQueued();
        if (request.cancel)
            return;
        const auto now = now_();
        if (request.readClockOn && options.ReadTimeoutMs > 0 &&
            now - request.lastActivity > std::chrono::milliseconds(options.ReadTimeoutMs)) {
            request.timedOut = true;
            return;
        }
        if (options.WithWork &&
            ((request.received != request.lastWorkCount && now - request.lastWork >= kWorkInterval) ||
             now - request.lastWork >= kStallInterval)) {
            RaiseWork();
            if (request.cancel)
                return;
        }
        const CURLMcode polled = curl_multi_poll(multi_.get(), nullptr, 0, kPollMs, nullptr);
        if (polled != CURLM_OK) {
            request.multiFailure = DescribeMultiFailure(polled, request.host);
            return;
        }
    }
}

// Reads libcurl's messages; true once this transfer is done, its result kept.
bool NetTransfer::TakeResult()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_.get()) {
            request_.result = message->data.result;
            request_.done = true;
        }
    }
    return request_.done;
}

// Ends the transfer after its loop: the connection it left half used is
// closed, and the last events follow (statuses, the final work event of a
// complete transfer, the work end).
void NetTransfer::Finish()
{
    // Removing a transfer still at work may make libcurl say goodbye.
    if (SessionStopRequested())
        DropSockets();
    curl_multi_remove_handle(multi_.get(), easy_.get());
    if (kind_ == Kind::Http) {
        long code = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
        request_.responseCode = code;
    }
    const bool complete = request_.done && request_.result == CURLE_OK && !request_.sinkError;
    if (!request_.done || request_.cancel)
        CloseConnection(Waits::Raised); // half a transfer leaves the connection unusable
    // An attempt that closed before it was connected (refused, log-in
    // refused, never greeted) ends like any closed connection.
    if (request_.connectingQueued && !request_.connectedQueued && controlSocket_ == CURL_SOCKET_BAD && sockets_.empty())
        Queue(TIdStatus::hsDisconnected);
    RaiseQueued();
    if (request_.options.WithWork && request_.workBegun) {
        if (complete)
            RaiseWork();
        if (events_.OnWorkEnd)
            Raise([&] { events_.OnWorkEnd(TWorkMode::wmRead); });
    }
}

// The error a finished transfer stands for, in this order: a cancel, a
// failure of the loop, the read time-out, the sink's own error, the size
// limit, then libcurl's result and the server's status.
void NetTransfer::RaiseOutcome() const
{
    const std::string& host = request_.host;
    if (request_.cancel && (!request_.done || request_.result == CURLE_ABORTED_BY_CALLBACK))
        throw ENetClosed("Se ha cerrado la conexión con el servidor " + host);
    if (request_.multiFailure.Kind != NetErrorKind::None)
        RaiseNetFailure(request_.multiFailure);
    if (request_.timedOut)
        throw ENetTimeout("Tiempo de espera agotado esperando la respuesta del servidor " + host);
    if (request_.sinkError)
        std::rethrow_exception(request_.sinkError);
    if (request_.overLimit)
        throw ENetError("La respuesta del servidor " + host + " supera el tamaño máximo admitido (" +
                        std::to_string(request_.options.MaxBody) + " bytes)");
    const NetFailure failure = DescribeNetFailure(kind_ == Kind::Http, request_.result, request_.responseCode, host);
    if (failure.Kind != NetErrorKind::None)
        RaiseNetFailure(failure);
}

NetFailure DescribeMultiFailure(CURLMcode code, const std::string& host)
{
    if (code == CURLM_OK)
        return {};
    return {NetErrorKind::General,
            "Error interno de la conexión de red con el servidor " + host + " (" +
                std::to_string(static_cast<int>(code)) + ")",
            0};
}

namespace {

// An HTTP answer that is not a success, as its failure.
NetFailure describeHttpStatus(long responseCode, const std::string& host)
{
    using K = NetErrorKind;
    const std::string status = std::to_string(responseCode);
    if (responseCode >= 300 && responseCode < 400)
        return {K::Http, "El servidor " + host + " ha redirigido la petición a otra dirección (HTTP " + status + ")",
                responseCode};
    if (responseCode == 401 || responseCode == 403)
        return {K::Http, "El servidor " + host + " ha denegado el acceso (HTTP " + status + ")", responseCode};
    if (responseCode == 404)
        return {K::Http, "No se encuentra el recurso en el servidor " + host + " (HTTP 404)", responseCode};
    if (responseCode == 0)
        return {K::Http, "El servidor " + host + " no ha respondido a la petición", responseCode};
    return {K::Http, "Error HTTP " + status + " en el servidor " + host, responseCode};
}

// A libcurl code as its failure; CURLE_OK is none.
NetFailure describeCurlCode(CURLcode code, const std::string& host)
{
    using K = NetErrorKind;
    switch (code) {
    case CURLE_OK:
        return {};
    case CURLE_UNSUPPORTED_PROTOCOL:
        return {K::General, "La dirección usa un protocolo no admitido"};
    case CURLE_URL_MALFORMAT:
        return {K::General, "La dirección del servidor no es válida"};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {K::General, "No se ha encontrado el servidor " + host};
    case CURLE_COULDNT_CONNECT:
        return {K::General, "No se ha podido conectar con el servidor " + host};
    case CURLE_OPERATION_TIMEDOUT:
        return {K::Timeout, "Tiempo de espera agotado en la conexión con el servidor " + host};
    case CURLE_GOT_NOTHING:
        return {K::General, "El servidor " + host + " ha cerrado la conexión sin responder"};
    case CURLE_PARTIAL_FILE:
        return {K::General, "La conexión con el servidor " + host + " se cerró antes de terminar la transferencia"};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return {K::General, "Error de comunicación con el servidor " + host};
    case CURLE_TOO_MANY_REDIRECTS:
        return {K::General, "Demasiadas redirecciones desde el servidor " + host};
    case CURLE_WRITE_ERROR:
        return {K::General, "No se han podido guardar los datos recibidos del servidor " + host};
    case CURLE_LOGIN_DENIED:
        return {K::FtpLogin, "El servidor " + host + " ha rechazado el usuario o la clave"};
    case CURLE_REMOTE_ACCESS_DENIED:
        return {K::FtpFolder, "No se encuentra el directorio en el servidor " + host};
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return {K::FtpFile, "No se encuentra el fichero en el servidor " + host};
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_CANT_GET_HOST:
        return {K::General, "No se ha podido abrir la conexión de datos con el servidor " + host};
    case CURLE_PEER_FAILED_VERIFICATION:
        return {K::General, "El certificado del servidor " + host + " no es válido o no es de confianza"};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return {K::General, "Error en la conexión segura con el servidor " + host};
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_COULDNT_RETR_FILE:
        return {K::General, "Respuesta no válida del servidor " + host};
    default:
        return {K::General, "Error de red " + std::to_string(static_cast<int>(code)) + " con el servidor " + host};
    }
}

} // namespace

NetFailure DescribeNetFailure(bool http, CURLcode code, long responseCode, const std::string& host)
{
    // An error answer's body is refused by the write callback, so a write
    // error with an error status is the status's failure.
    if (http && (code == CURLE_OK || code == CURLE_WRITE_ERROR) && (responseCode < 200 || responseCode >= 300))
        return describeHttpStatus(responseCode, host);
    return describeCurlCode(code, host);
}

void CheckNetOption(CURLcode code, const char* option)
{
    if (code == CURLE_OK)
        return;
    RaiseRefusedOption(code == CURLE_UNKNOWN_OPTION || code == CURLE_NOT_BUILT_IN ? Refusal::UnknownOption
                       : code == CURLE_OUT_OF_MEMORY                              ? Refusal::NoMemory
                                                                                  : Refusal::Value,
                       option);
}

void CheckNetOption(CURLMcode code, const char* option)
{
    if (code == CURLM_OK)
        return;
    RaiseRefusedOption(code == CURLM_UNKNOWN_OPTION  ? Refusal::UnknownOption
                       : code == CURLM_OUT_OF_MEMORY ? Refusal::NoMemory
                                                     : Refusal::Value,
                       option);
}

void RaiseNetFailure(const NetFailure& failure)
{
    switch (failure.Kind) {
    case NetErrorKind::Timeout:
        throw ENetTimeout(failure.Message);
    case NetErrorKind::Closed:
        throw ENetClosed(failure.Message);
    case NetErrorKind::Http:
        throw EHttpError(failure.Message, failure.ResponseCode);
    case NetErrorKind::FtpLogin:
        throw EFtpLoginError(failure.Message);
    case NetErrorKind::FtpFolder:
        throw EFtpFolderError(failure.Message);
    case NetErrorKind::FtpFile:
        throw EFtpFileError(failure.Message);
    case NetErrorKind::None:
    case NetErrorKind::General:
        break;
    }
    throw ENetError(failure.Message);
}

std::size_t NetTransfer::WriteCallback(char* data, std::size_t size, std::size_t n, void* userp)
{
    auto* self = static_cast<NetTransfer*>(userp);
    const std::size_t bytes = size * n;
    RequestState& request = self->request_;
    request.lastActivity = self->now_();
    if (self->kind_ == Kind::Http && (request.responseCode < 200 || request.responseCode >= 300))
        return 0; // the body of an error answer is not the caller's data
    if (self->OverLimit(bytes)) {
        request.overLimit = true;
        return 0;
    }
    try {
        if (*request.sink)
            (*request.sink)(data, bytes);
    } catch (...) {
        request.sinkError = std::current_exception();
        return 0;
    }
    request.received += static_cast<std::int64_t>(bytes);
    return bytes;
}

std::size_t NetTransfer::HeaderCallback(char* data, std::size_t size, std::size_t n, void* userp)
{
    auto* self = static_cast<NetTransfer*>(userp);
    const std::size_t bytes = size * n;
    RequestState& request = self->request_;
    request.lastActivity = self->now_();
    const std::string_view line(data, bytes);
    if (self->kind_ == Kind::Http) {
        if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(self->easy_.get(), CURLINFO_RESPONSE_CODE, &code);
            request.responseCode = code;
            if (code >= 200 && code < 300) {
                // An announced length over the limit fails before any byte is taken.
                curl_off_t length = -1;
                curl_easy_getinfo(self->easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                if (length > 0 && self->OverLimit(static_cast<std::uint64_t>(length))) {
                    request.overLimit = true;
                    return 0;
                }
            }
            if (code >= 200 && code < 300 && !request.workBeginQueued) {
                request.workBeginQueued = true;
                request.pending.push_back({Pending::WorkBegin, TIdStatus::hsConnected});
            }
        }
    } else if (request.options.WithWork && !request.workBeginQueued &&
               (line.starts_with("150") || line.starts_with("125"))) {
        // The server opens the data connection: the file's bytes follow.
        request.workBeginQueued = true;
        request.pending.push_back({Pending::WorkBegin, TIdStatus::hsConnected});
    }
    return bytes;
}

int NetTransfer::PrereqCallback(void* userp, char*, char*, int, int localPort)
{
    auto* self = static_cast<NetTransfer*>(userp);
    // The session ended inside libcurl's step, between an answer and the
    // request it leads to (a redirect's): that request is not sent.
    if (SessionStopRequested()) {
        self->request_.cancel = true;
        return CURL_PREREQFUNC_ABORT;
    }
    self->request_.readClockOn = true;
    self->request_.lastActivity = self->now_();
    for (curl_socket_t socket : self->sockets_) {
        if (LocalPort(socket) == localPort) {
            self->controlSocket_ = socket;
            break;
        }
    }
    if (self->request_.connectingQueued && !self->request_.connectedQueued) {
        self->request_.connectedQueued = true;
        self->Queue(TIdStatus::hsConnected);
    }
    return CURL_PREREQFUNC_OK;
}

// libcurl waits for an FTP transfer's last answer inside its own step,
// asking here about once a second: the session's end stops that wait too.
int NetTransfer::ProgressCallback(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    if (!SessionStopRequested())
        return 0;
    static_cast<NetTransfer*>(userp)->request_.cancel = true;
    return 1;
}

curl_socket_t NetTransfer::OpenSocketCallback(void* userp, curlsocktype, curl_sockaddr* address)
{
    auto* self = static_cast<NetTransfer*>(userp);
    const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket == -1)
        return CURL_SOCKET_BAD;
    self->sockets_.push_back(socket);
    if (self->controlSocket_ == CURL_SOCKET_BAD && !self->request_.connectingQueued) {
        self->request_.connectingQueued = true;
        self->Queue(TIdStatus::hsConnecting);
    }
    return socket;
}

int NetTransfer::CloseSocketCallback(void* userp, curl_socket_t socket)
{
    auto* self = static_cast<NetTransfer*>(userp);
    std::erase(self->sockets_, socket);
    if (socket == self->controlSocket_) {
        self->controlSocket_ = CURL_SOCKET_BAD;
        self->Queue(TIdStatus::hsDisconnected);
    }
    return ::close(socket);
}
