/*
 * Runs one HTTP or FTP transfer at a time through libcurl and turns its progress into events and
 * its failures into exceptions. The callbacks run inside libcurl, so they only note what happened:
 * statuses go to pending_, times to lastActivity_, a failure of the sink to sinkError_. The loop
 * in Run raises the queued events between two calls into libcurl, where a handler may call
 * Disconnect. The sink is the exception: WriteCallback calls it directly. After the loop Run
 * settles the connection first, then the last events, and throws at the very end.
 */
#include "platform/NetTransfer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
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

void GlobalInit()
{
    // A static local is initialised once, even when several threads build their first transfer
    // together.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

std::string Lower(std::string text)
{
    // The parameter is unsigned because tolower is undefined for negative values, which a plain
    // char above 0x7F can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Part of a URL through libcurl's own parser, so we read it as it will.
std::string UrlPart(const std::string& url, CURLUPart part, unsigned flags)
{
    CURLU* handle = curl_url();
    std::string result;
    // The flag lets schemes through that this libcurl cannot transfer. An address without a scheme
    // does not parse and gives the empty text.
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* value = nullptr;
        if (curl_url_get(handle, part, &value, flags) == CURLUE_OK && value)
            result = value;
        curl_free(value);
    }
    curl_url_cleanup(handle);
    return result;
}

// Returns the port in host byte order, as PrereqCallback receives it, or -1, which matches no real
// port.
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
    case TIdStatus::hsResolving: return "Resolviendo el nombre del servidor";
    case TIdStatus::hsConnecting: return "Conectando";
    case TIdStatus::hsConnected: return "Conectado";
    case TIdStatus::hsDisconnecting: return "Desconectando";
    case TIdStatus::hsDisconnected: return "Desconectado";
    }
    return "";
}

} // namespace

std::string percentEncode(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // In some locales isalnum accepts bytes above 0x7F; the second test sends those to the
        // escape branch.
        if (std::isalnum(c) && c < 0x80)
            out += static_cast<char>(c);
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else {
            // The byte 0xC3 becomes "%C3": 0xC3 >> 4 is 12, the digit C, and 0xC3 & 15 is 3.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string urlOrigin(const std::string& url)
{
    const std::string host = UrlPart(url, CURLUPART_HOST, 0);
    if (host.empty())
        return {};
    return Lower(UrlPart(url, CURLUPART_SCHEME, 0)) + "://" + Lower(host) + ":" +
           UrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

std::string urlHost(const std::string& url)
{
    return UrlPart(url, CURLUPART_HOST, 0);
}

// Each callback gets this object as its user pointer, so the object must stay at one address as
// long as the handles live.
NetTransfer::NetTransfer(Kind kind, NetEvents& events) : kind_(kind), events_(events)
{
    GlobalInit();
    easy_ = curl_easy_init();
    ResetMulti();
    if (!easy_ || !multi_)
        throw ENetError("No se ha podido preparar la conexión de red");
    // Keeps libcurl from using signals, which would act on the whole process and its other
    // threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 100L * 1024);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &NetTransfer::WriteCallback);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &NetTransfer::HeaderCallback);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &NetTransfer::PrereqCallback);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &NetTransfer::OpenSocketCallback);
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, &NetTransfer::CloseSocketCallback);
    curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETDATA, this);
    // The same list holds for redirects, so an HTTP answer cannot lead the transfer on to ftp or
    // file addresses.
    const char* protocols = kind == Kind::Http ? "http,https" : "ftp";
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
}

NetTransfer::~NetTransfer()
{
    if (busy_)
        curl_multi_remove_handle(multi_, easy_);
    // Closing the kept connection can still call CloseSocketCallback, which uses sockets_ and
    // pending_; they are alive here because members are destroyed after this body.
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(easy_);
}

void NetTransfer::ResetMulti()
{
    if (multi_)
        curl_multi_cleanup(multi_); // closes the kept connection
    multi_ = curl_multi_init();
    if (multi_)
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 1L);
}

void NetTransfer::CloseConnection()
{
    // This goes first: closing the socket runs CloseSocketCallback, which queues hsDisconnected
    // only while controlSocket_ still names that socket.
    ResetMulti();
    sockets_.clear();
    controlSocket_ = CURL_SOCKET_BAD;
}

void NetTransfer::Disconnect()
{
    if (busy_) {
        // libcurl may be on the stack: the loop closes the connection.
        if (!cancel_)
            Queue(TIdStatus::hsDisconnecting);
        // Run looks at this flag after each round of events, closes the connection and throws
        // ENetClosed if the transfer had not finished. A second call finds the flag set and queues
        // no second hsDisconnecting.
        cancel_ = true;
        return;
    }
    if (!Connected())
        return;
    RaiseStatus(TIdStatus::hsDisconnecting);
    CloseConnection();
    // Delivers the hsDisconnected that closing the socket has just queued; no loop is running to
    // do it.
    RaiseQueued();
}

void NetTransfer::Queue(TIdStatus status)
{
    pending_.push_back({Pending::Status, status});
}

template <class F> void NetTransfer::Raise(F&& handler)
{
    const auto start = Clock::now();
    handler();
    const auto end = Clock::now();
    // Moves the last activity forward by the handler's own time. If the last byte came 1 s before
    // a handler that takes 10 s, the silence afterwards counts as 1 s and not 11 s.
    lastActivity_ += end - start;
}

void NetTransfer::RaiseStatus(TIdStatus status)
{
    if (events_.OnStatus)
        Raise([&] { events_.OnStatus(status, StatusText(status)); });
}

void NetTransfer::RaiseQueued()
{
    while (!pending_.empty()) {
        std::vector<Pending> batch;
        // A handler may call Disconnect, which adds to pending_. Walking a swapped-out batch keeps
        // the iteration valid, and the outer loop picks up what was added.
        batch.swap(pending_);
        for (const Pending& item : batch) {
            if (item.what == Pending::Status) {
                RaiseStatus(item.status);
                continue;
            }
            // Set even when there is no OnWorkBegin handler; Run uses it to decide on the closing
            // work events.
            workBegun_ = true;
            // libcurl also reports -1 when the server announced no length.
            curl_off_t length = -1;
            curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (events_.OnWorkBegin)
                Raise([&] { events_.OnWorkBegin(TWorkMode::wmRead, length); });
        }
    }
}

void NetTransfer::RaiseWork()
{
    lastWorkCount_ = received_;
    if (events_.OnWork)
        Raise([&] { events_.OnWork(TWorkMode::wmRead, received_); });
    // Taken after the handler, so the next interval counts from its end and a slow handler is not
    // called again at once.
    lastWork_ = Clock::now();
}

// Blocks until the transfer is done, cancelled or timed out. Handlers run on this same thread and
// may process window messages, so a second Run can be attempted from inside the first; busy_ turns
// it away before any state of the running transfer is touched.
void NetTransfer::Run(const std::string& host, bool withWork, const DataSink& sink, int readTimeoutMs)
{
    if (busy_)
        throw ENetBusy("Ya hay una petición en curso en esta conexión");
    busy_ = true;
    // Runs on every way out, exceptions included. The sink belongs to the caller and is not kept
    // beyond this call.
    struct Idle {
        NetTransfer& self;
        ~Idle() { self.busy_ = false; self.sink_ = nullptr; }
    } idle{*this};

    host_ = host;
    cancel_ = false;
    withWork_ = withWork;
    connectingQueued_ = connectedQueued_ = false;
    workBeginQueued_ = workBegun_ = false;
    readClockOn_ = false;
    responseCode_ = 0;
    received_ = 0;
    lastWorkCount_ = -1;
    sinkError_ = nullptr;
    pending_.clear();
    sink_ = &sink;
    lastActivity_ = lastWork_ = Clock::now();

    // An open connection from an earlier request will normally be reused, so there is no name to
    // announce. This handler runs before the easy handle is added, so an exception from it leaves
    // nothing to remove.
    if (controlSocket_ == CURL_SOCKET_BAD)
        RaiseStatus(TIdStatus::hsResolving);

    CURLcode result = CURLE_OK;
    bool done = false;
    bool timedOut = false;
    curl_multi_add_handle(multi_, easy_);
    try {
        for (;;) {
            int running = 0;
            // Does what can be done without waiting; the callbacks run inside this call.
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
                    // The result is copied because the message is no longer valid once the easy
                    // handle is removed.
                    result = message->data.result;
                    done = true;
                }
            }
            if (done)
                break;
            RaiseQueued();
            if (cancel_)
                break;
            const auto now = Clock::now();
            // The clock starts in PrereqCallback, when the connection stands; until then the
            // connect time-out set on the handle applies. A limit of 0 turns this check off.
            if (readClockOn_ && readTimeoutMs > 0 &&
                now - lastActivity_ > std::chrono::milliseconds(readTimeoutMs)) {
                timedOut = true;
                break;
            }
            // New bytes are reported after 50 ms, silence after 200 ms. lastWorkCount_ starts at
            // -1, so a count of 0 is already news at the first check. The test does not wait for
            // WorkBegin, so OnWork also comes while connecting.
            if (withWork_ && ((received_ != lastWorkCount_ && now - lastWork_ >= kWorkInterval) ||
                              now - lastWork_ >= kStallInterval)) {
                RaiseWork();
                if (cancel_)
                    break;
            }
            // Returns early when a socket is ready, and also waits when there is no socket yet, so
            // the loop does not spin.
            curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
        }
    } catch (...) {
        // A handler failed: the transfer is left unfinished, so is the connection.
        curl_multi_remove_handle(multi_, easy_);
        // Closing may queue hsDisconnected. Clearing the queue afterwards drops it, so no handler
        // runs while the exception is on its way.
        CloseConnection();
        pending_.clear();
        throw;
    }
    // The handle must leave the multi handle before CloseConnection destroys that one, and before
    // the next Run adds it again.
    curl_multi_remove_handle(multi_, easy_);
    if (kind_ == Kind::Http) {
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        responseCode_ = code;
    }
    const bool complete = done && result == CURLE_OK && !sinkError_;
    if (!done || cancel_)
        CloseConnection(); // half a transfer leaves the connection unusable
    // An attempt that closed before it was connected (refused, log-in
    // refused, never greeted) ends like any closed connection.
    if (connectingQueued_ && !connectedQueued_ && controlSocket_ == CURL_SOCKET_BAD && sockets_.empty())
        Queue(TIdStatus::hsDisconnected);
    RaiseQueued();
    // OnWorkEnd pairs with a WorkBegin that was really raised. The extra OnWork gives the final
    // count, which the 50 ms limit may have held back, and is left out after a failure.
    if (withWork_ && workBegun_) {
        if (complete)
            RaiseWork();
        if (events_.OnWorkEnd)
            Raise([&] { events_.OnWorkEnd(TWorkMode::wmRead); });
    }
    // The order decides which cause is reported: a cancel or time-out leaves result at CURLE_OK,
    // and a sink failure also shows up as CURLE_WRITE_ERROR, so these are tested before the
    // general codes.
    if (cancel_ && !done)
        throw ENetClosed("Se ha cerrado la conexión con el servidor " + host_);
    if (timedOut)
        throw ENetTimeout("Tiempo de espera agotado esperando la respuesta del servidor " + host_);
    if (sinkError_)
        std::rethrow_exception(sinkError_);
    // A write error counts here because WriteCallback refuses the body of an error answer. A 404
    // with a page ends as CURLE_WRITE_ERROR, one without as CURLE_OK, and both become an
    // EHttpError.
    if (kind_ == Kind::Http && (result == CURLE_OK || result == CURLE_WRITE_ERROR) &&
        (responseCode_ < 200 || responseCode_ >= 300))
        FailHttp();
    if (result != CURLE_OK)
        Fail(result);
}

void NetTransfer::FailHttp()
{
    const std::string code = std::to_string(responseCode_);
    // Reached when a redirect was not followed, for instance because the request switched that
    // off.
    if (responseCode_ >= 300 && responseCode_ < 400)
        throw EHttpError("El servidor " + host_ + " ha redirigido la petición a otra dirección (HTTP " +
                             code + ")",
                         responseCode_);
    if (responseCode_ == 401 || responseCode_ == 403)
        throw EHttpError("El servidor " + host_ + " ha denegado el acceso (HTTP " + code + ")", responseCode_);
    if (responseCode_ == 404)
        throw EHttpError("No se encuentra el recurso en el servidor " + host_ + " (HTTP 404)", responseCode_);
    // Still 0 when no status line came, although libcurl reported no failure of its own.
    if (responseCode_ == 0)
        throw EHttpError("El servidor " + host_ + " no ha respondido a la petición", responseCode_);
    throw EHttpError("Error HTTP " + code + " en el servidor " + host_, responseCode_);
}

// Turns libcurl's code into an exception type callers can tell apart. A time-out here comes from
// libcurl, such as the connect time-out; the read time-out is thrown by Run.
void NetTransfer::Fail(CURLcode code)
{
    const std::string& host = host_;
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        throw ENetError("La dirección usa un protocolo no admitido");
    case CURLE_URL_MALFORMAT:
        throw ENetError("La dirección del servidor no es válida");
    case CURLE_COULDNT_RESOLVE_HOST:
        throw ENetError("No se ha encontrado el servidor " + host);
    case CURLE_COULDNT_CONNECT:
        throw ENetError("No se ha podido conectar con el servidor " + host);
    case CURLE_OPERATION_TIMEDOUT:
        throw ENetTimeout("Tiempo de espera agotado en la conexión con el servidor " + host);
    case CURLE_GOT_NOTHING:
        throw ENetError("El servidor " + host + " ha cerrado la conexión sin responder");
    case CURLE_PARTIAL_FILE:
        throw ENetError("La conexión con el servidor " + host + " se cerró antes de terminar la transferencia");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        throw ENetError("Error de comunicación con el servidor " + host);
    case CURLE_TOO_MANY_REDIRECTS:
        throw ENetError("Demasiadas redirecciones desde el servidor " + host);
    case CURLE_WRITE_ERROR:
        throw ENetError("No se han podido guardar los datos recibidos del servidor " + host);
    case CURLE_LOGIN_DENIED:
        throw EFtpLoginError("El servidor " + host + " ha rechazado el usuario o la clave");
    case CURLE_REMOTE_ACCESS_DENIED:
        throw EFtpFolderError("No se encuentra el directorio en el servidor " + host);
    case CURLE_REMOTE_FILE_NOT_FOUND:
        throw EFtpFileError("No se encuentra el fichero en el servidor " + host);
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_CANT_GET_HOST:
        throw ENetError("No se ha podido abrir la conexión de datos con el servidor " + host);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        throw ENetError("Error en la conexión segura con el servidor " + host);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_COULDNT_RETR_FILE:
        throw ENetError("Respuesta no válida del servidor " + host);
    default:
        throw ENetError("Error de red " + std::to_string(static_cast<int>(code)) + " con el servidor " + host);
    }
}

std::size_t NetTransfer::WriteCallback(char* data, std::size_t size, std::size_t n, void* userp)
{
    auto* self = static_cast<NetTransfer*>(userp);
    const std::size_t bytes = size * n;
    self->lastActivity_ = Clock::now();
    // HeaderCallback has stored the status at the blank line that ends the headers, so it is known
    // before the first body byte.
    if (self->kind_ == Kind::Http && (self->responseCode_ < 200 || self->responseCode_ >= 300))
        return 0; // the body of an error answer is not the caller's data
    try {
        if (*self->sink_)
            (*self->sink_)(data, bytes);
    } catch (...) {
        // An exception must not pass through libcurl's C code. It is kept for Run, and returning 0
        // makes libcurl stop the transfer.
        self->sinkError_ = std::current_exception();
        return 0;
    }
    // Counted only once the sink has taken the piece; with an empty sink the bytes are counted and
    // dropped.
    self->received_ += static_cast<std::int64_t>(bytes);
    return bytes;
}

std::size_t NetTransfer::HeaderCallback(char* data, std::size_t size, std::size_t n, void* userp)
{
    auto* self = static_cast<NetTransfer*>(userp);
    const std::size_t bytes = size * n;
    self->lastActivity_ = Clock::now();
    // The data has no terminating zero, so the length has to go with it.
    const std::string_view line(data, bytes);
    if (self->kind_ == Kind::Http) {
        // A blank line ends each header block, and a request can have several, such as a redirect
        // and then its target. Only a 2xx block starts the work, and only once.
        if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
            self->responseCode_ = code;
            if (code >= 200 && code < 300 && !self->workBeginQueued_) {
                self->workBeginQueued_ = true;
                // RaiseQueued does not read the status of a WorkBegin entry.
                self->pending_.push_back({Pending::WorkBegin, TIdStatus::hsConnected});
            }
        }
    } else if (self->withWork_ && !self->workBeginQueued_ &&
               (line.starts_with("150") || line.starts_with("125"))) {
        // The server opens the data connection: the file's bytes follow.
        self->workBeginQueued_ = true;
        self->pending_.push_back({Pending::WorkBegin, TIdStatus::hsConnected});
    }
    return bytes;
}

// libcurl calls this when the connection is ready and before it sends the request, also on a
// reused connection.
int NetTransfer::PrereqCallback(void* userp, char*, char*, int, int localPort)
{
    auto* self = static_cast<NetTransfer*>(userp);
    self->readClockOn_ = true;
    self->lastActivity_ = Clock::now();
    // Several sockets can be open, for instance when IPv6 and IPv4 are tried side by side. The
    // local port tells which one carries the request.
    for (curl_socket_t socket : self->sockets_) {
        if (LocalPort(socket) == localPort) {
            self->controlSocket_ = socket;
            break;
        }
    }
    // A reused connection opened no socket and queued no hsConnecting, so it gets no hsConnected
    // either.
    if (self->connectingQueued_ && !self->connectedQueued_) {
        self->connectedQueued_ = true;
        self->Queue(TIdStatus::hsConnected);
    }
    return CURL_PREREQFUNC_OK;
}

curl_socket_t NetTransfer::OpenSocketCallback(void* userp, curlsocktype, curl_sockaddr* address)
{
    auto* self = static_cast<NetTransfer*>(userp);
    const curl_socket_t socket =
        ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket == -1)
        return CURL_SOCKET_BAD;
    self->sockets_.push_back(socket);
    // Only the first socket of a new connection announces it; a parallel attempt or an FTP data
    // connection stays silent.
    if (self->controlSocket_ == CURL_SOCKET_BAD && !self->connectingQueued_) {
        self->connectingQueued_ = true;
        self->Queue(TIdStatus::hsConnecting);
    }
    return socket;
}

int NetTransfer::CloseSocketCallback(void* userp, curl_socket_t socket)
{
    auto* self = static_cast<NetTransfer*>(userp);
    std::erase(self->sockets_, socket);
    // Other sockets, such as an FTP data connection, close without a status. Resetting
    // controlSocket_ makes the next Run announce a new connection.
    if (socket == self->controlSocket_) {
        self->controlSocket_ = CURL_SOCKET_BAD;
        self->Queue(TIdStatus::hsDisconnected);
    }
    return ::close(socket);
}
