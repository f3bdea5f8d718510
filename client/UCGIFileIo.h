#pragma once

#include "base/UIniFileRes.h"
#include "client/ClientContext.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetErrors.h"
#include "platform/net/UrlQuery.h"

#include <memory>
#include <string>
#include <string_view>

class TDownloadSink;

// Most bytes of a reply read into memory: a ".md5" companion (32 digits and
// perhaps a line end) and the scripts' replies, configuration and catalogue files.
constexpr std::size_t DigestReplyLimit = 512;
constexpr std::size_t TextReplyLimit = 4u << 20;

// The download-check script: login, a file's digest and size, the download reports.
inline constexpr const char* DownloadCheckScript = "/php/tarvel/checkDownload.php";

// A request's signature that cannot be made (no MD5 in the cryptographic
// library): the request fails before anything is sent, and every caller
// treats it as it treats a request that cannot reach its server.
GD_DECLARE_EXCEPTION(ESignatureError, ENetError)

// What GetConfig does with a request that failed: shows the failure in a box
// and gives none, or raises it.
enum class TConnectionErrors { Show, Raise };

// The HTTP client of the maker's server scripts: configuration, group and
// documentation files, program files, direct files and the questions of the
// download-check script. Every request is a GET with Basic authentication
// and the context's script time-out; the replies that are status codes
// become errors. Its boxes go to the context's Ui service.
// The holder owns the client; the client owns its HTTP component when it
// made it itself.
class TCGIFileIo {
public:
    // With no component given, makes its own (and owns it). Defaults come from
    // the context's server settings: the file server's base URL and account.
    explicit TCGIFileIo(ClientContext& Context, HttpClient* AHTTP = nullptr,
                        TConnectionErrors AErrors = TConnectionErrors::Show);
    ~TCGIFileIo();
    TCGIFileIo(const TCGIFileIo&) = delete;
    TCGIFileIo& operator=(const TCGIFileIo&) = delete;

    bool OwnsConnection = false;
    // Every request goes through it; callers may attach its events, ask
    // whether it is connected and disconnect it.
    HttpClient* Connection = nullptr;
    std::string ConfigScript = "/php/tarvel/getfilecnf.php";
    std::string ProgramScript = "/php/tarvel/getfileprgh.php";
    std::string BaseURL;
    std::string UserName;
    std::string Password;
    bool ShowErrors = true;

    // MD5 text of the signature word (the FIRMASID setting) followed by Text;
    // raises ESignatureError with the digest's text when it cannot be made.
    std::string MakeSID(const std::string& Text) const;
    // Request fields, the account and the context's script time-outs of a request.
    HttpRequest PrepareRequest() const;
    // Body of a GET of URL, at most MaxBody bytes; no signature, no status check.
    std::string GetText(const std::string& URL, std::size_t MaxBody);
    // Reply of the configuration script for Name, unchecked; an empty Name
    // sends nothing and gives the empty text.
    std::string GetFileCnf(const std::string& Name);
    // The file Name parsed, or none for a status reply or an unreadable text.
    // A failed request (its signature included) shows "Error en la conexión
    // con el servidor de internet: ..." (ShowErrors) or raises an Exception
    // with that text.
    std::unique_ptr<TIniFileRes> GetConfig(const std::string& Name);
    // GET of URL into the file FileName (created anew). An empty answer leaves
    // no file; a two-byte answer is read as a status and leaves no file: its
    // text (lines ended by CR LF) is given back unless it is an error code.
    std::string DownloadUrl(const std::string& URL, const std::string& FileName);
    // As DownloadUrl, for Name through the program script.
    std::string DownloadProgram(const std::string& Name, const std::string& FileName);
    // The same, writing into a file the caller made (not yet opened) and
    // leaving it to the caller to put in place (File.HasFile() tells whether
    // the reply was a file), so a cancel seen after the last byte can still
    // keep the earlier file.
    std::string DownloadUrl(const std::string& URL, TDownloadSink& File);
    std::string DownloadProgram(const std::string& Name, TDownloadSink& File);
    // GET of (Host or BaseURL) + Script + Query [+ "&SID=" + SID]; the SID is
    // computed by the caller over the raw values. A non-empty User or
    // Password replaces the account for this request only. The reply, checked
    // for a status code, is given back as received.
    std::string QueryEx(const std::string& Host, const std::string& Script, const UrlQuery& Query,
                        const std::string& SID, const std::string& User, const std::string& Password);
    // QueryEx on BaseURL + ConfigScript with the client's own account.
    std::string Query(const UrlQuery& Query, const std::string& SID);

private:
    // Sends url and writes the body into file; an empty or two-byte reply is
    // no file (see DownloadUrl).
    std::string Download(const std::string& url, TDownloadSink& file);

    ClientContext& context_;
    std::unique_ptr<HttpClient> ownConnection_;
};

// MD5 text of the servers' signature word followed by Text; raises
// ESignatureError with the digest's text when it cannot be made.
std::string MakeSID(const ServerSettings& Servers, const std::string& Text);

// Raises an Exception with the status's message when Reply, trimmed of
// blanks and control characters, reads entirely as 0, -1, -2, -3, -5, -6 or
// -7; returns otherwise.
void CheckServerReply(const std::string& Reply);

// A URL given whole (direct files) with the bytes that may not stand in a URL
// (blanks, control and non-ASCII bytes, quotes, brackets) percent-encoded.
std::string escapeUrl(std::string_view url);
