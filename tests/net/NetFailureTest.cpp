/*
 * Checks how libcurl results become the program's own errors, and how addresses are compared and
 * query strings built, without contacting a server. Refused options are raised as ENetError by the
 * option macros and CheckNetOption. The end of a transfer goes through two steps: a describing
 * function turns the codes into a NetFailure with kind, message and response code, and
 * RaiseNetFailure turns that value into the exception class of its kind. The tests feed each step
 * by hand, mostly from tables, so they share no state and can run in any order.
 */
#include "platform/net/NetTransfer.h"
#include "platform/net/UrlQuery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Options this libcurl does not know, as CURLOPT_PROTOCOLS_STR is unknown to
// one older than 7.85.
constexpr auto kLaterOption = static_cast<CURLoption>(CURLOPTTYPE_LONG + 9999);
// Multi options are a separate enum, so the multi handle needs its own unknown value.
// CURLOPTTYPE_LONG marks the argument as a long, which is why the calls pass 1L.
constexpr auto kLaterMultiOption = static_cast<CURLMoption>(CURLOPTTYPE_LONG + 9999);

// Frees the easy handle on every way out of the test, including the early return of a failed
// ASSERT.
struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// What this libcurl answers to options it refuses.
TEST(CheckNetOption, AnOptionTheLibraryRefusesIsASpanishErrorNamingIt)
{
    const std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
    // A null handle ends the test here, before a lambda can use it; unique_ptr doesn't call its
    // deleter for null.
    ASSERT_TRUE(easy && multi);
    // The call is kept as a function so that it runs, and raises, inside the try block of the loop
    // and not while the table is built.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::string message;
    };
    // Two refusals are told apart: an option the library doesn't know, and a known option whose
    // value it rejects. Both texts end with the option as spelled in the macro call, so the
    // constant's name is expected and not its number.
    const std::string unknown = "La biblioteca de red no admite la opción ";
    const std::string value = "La biblioteca de red no admite el valor dado a la opción ";
    // One unknown name spoils a whole protocol list: "http,gopherx" is refused although "http"
    // alone would pass. An empty list is refused as well. The lambdas hold references to the
    // handles, which outlive this table.
    const std::vector<Case> cases = {
        {"unknown", [&] { GD_EASY_SETOPT(easy.get(), kLaterOption, 1L); }, unknown + "kLaterOption"},
        {"unknown to the multi handle", [&] { GD_MULTI_SETOPT(multi.get(), kLaterMultiOption, 1L); },
         unknown + "kLaterMultiOption"},
        {"a protocol it does not know", [&] { GD_EASY_SETOPT(easy.get(), CURLOPT_PROTOCOLS_STR, "http,gopherx"); },
         value + "CURLOPT_PROTOCOLS_STR"},
        {"no protocol", [&] { GD_EASY_SETOPT(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, ""); },
         value + "CURLOPT_REDIR_PROTOCOLS_STR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.set();
            ADD_FAILURE() << "accepted";
        } catch (const ENetError& error) {
            // Catching by reference would also take a derived class, so the name pins the exact
            // one.
            EXPECT_STREQ(error.ClassName(), "ENetError");
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // The counterpart of the refusals: the same protocol option goes through with a good list, so
    // it was the value that was rejected above.
    EXPECT_NO_THROW(GD_EASY_SETOPT(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https"));
    EXPECT_NO_THROW(GD_MULTI_SETOPT(multi.get(), CURLMOPT_MAXCONNECTS, 1L));
}

// The refusals this machine's libcurl cannot be made to give.
TEST(CheckNetOption, TellsAMissingFeatureAndALackOfMemoryApart)
{
    // Generic because easy and multi codes are different enums whose numbers clash: out of memory
    // is 27 in CURLcode but 3 in CURLMcode, where 3 as a CURLcode means a malformed URL.
    // Converting one to the other would pick the wrong text.
    const auto message = [](auto code) -> std::string {
        try {
            CheckNetOption(code, "CURLOPT_X");
        } catch (const ENetError& error) {
            return error.what();
        }
        return "";
    };
    // An empty string stands for a call that returned without raising.
    EXPECT_EQ(message(CURLE_OK), "");
    EXPECT_EQ(message(CURLM_OK), "");
    EXPECT_EQ(message(CURLE_NOT_BUILT_IN), "La biblioteca de red no admite la opción CURLOPT_X");
    EXPECT_EQ(message(CURLE_OUT_OF_MEMORY),
              "No hay memoria suficiente para la opción CURLOPT_X de la biblioteca de red");
    EXPECT_EQ(message(CURLM_OUT_OF_MEMORY),
              "No hay memoria suficiente para la opción CURLOPT_X de la biblioteca de red");
}

// What the caller gets for every way a transfer can end; none needs a server.
TEST(DescribeNetFailure, MapsResultsAndStatusesToKindsAndSpanishTexts)
{
    using K = NetErrorKind;
    struct Case {
        bool http;
        CURLcode code;
        long status;
        K kind;
        std::string text; // the whole message
    };
    const std::string h = "descargas.norvex.example";
    // An HTTP error status outranks a write error: CURLE_WRITE_ERROR with 404 is an Http failure,
    // but with 200 it is General, about data that could not be saved. CURLE_OK isn't enough for
    // HTTP either, since status 0 means no answer came. A code without a text of its own falls
    // back to its number, as 43 does in the last row.
    const std::vector<Case> cases = {
        {true, CURLE_OK, 200, K::None, ""},
        {true, CURLE_OK, 204, K::None, ""},
        {false, CURLE_OK, 0, K::None, ""},
        {true, CURLE_OK, 302, K::Http, "El servidor " + h + " ha redirigido la petición a otra dirección (HTTP 302)"},
        {true, CURLE_WRITE_ERROR, 401, K::Http, "El servidor " + h + " ha denegado el acceso (HTTP 401)"},
        {true, CURLE_OK, 403, K::Http, "El servidor " + h + " ha denegado el acceso (HTTP 403)"},
        {true, CURLE_WRITE_ERROR, 404, K::Http, "No se encuentra el recurso en el servidor " + h + " (HTTP 404)"},
        {true, CURLE_OK, 500, K::Http, "Error HTTP 500 en el servidor " + h},
        {true, CURLE_OK, 0, K::Http, "El servidor " + h + " no ha respondido a la petición"},
        // A transport failure is told by its code, whatever status came before.
        {true, CURLE_PARTIAL_FILE, 200, K::General,
         "La conexión con el servidor " + h + " se cerró antes de terminar la transferencia"},
        {true, CURLE_GOT_NOTHING, 0, K::General, "El servidor " + h + " ha cerrado la conexión sin responder"},
        {true, CURLE_COULDNT_CONNECT, 0, K::General, "No se ha podido conectar con el servidor " + h},
        {true, CURLE_COULDNT_RESOLVE_HOST, 0, K::General, "No se ha encontrado el servidor " + h},
        {true, CURLE_OPERATION_TIMEDOUT, 0, K::Timeout, "Tiempo de espera agotado en la conexión con el servidor " + h},
        {true, CURLE_URL_MALFORMAT, 0, K::General, "La dirección del servidor no es válida"},
        {true, CURLE_UNSUPPORTED_PROTOCOL, 0, K::General, "La dirección usa un protocolo no admitido"},
        {true, CURLE_WRITE_ERROR, 200, K::General, "No se han podido guardar los datos recibidos del servidor " + h},
        {true, CURLE_PEER_FAILED_VERIFICATION, 0, K::General,
         "El certificado del servidor " + h + " no es válido o no es de confianza"},
        {true, CURLE_SSL_CONNECT_ERROR, 0, K::General, "Error en la conexión segura con el servidor " + h},
        {false, CURLE_LOGIN_DENIED, 0, K::FtpLogin, "El servidor " + h + " ha rechazado el usuario o la clave"},
        {false, CURLE_REMOTE_ACCESS_DENIED, 0, K::FtpFolder, "No se encuentra el directorio en el servidor " + h},
        {false, CURLE_REMOTE_FILE_NOT_FOUND, 0, K::FtpFile, "No se encuentra el fichero en el servidor " + h},
        {false, CURLE_FTP_ACCEPT_TIMEOUT, 0, K::General,
         "No se ha podido abrir la conexión de datos con el servidor " + h},
        {false, CURLE_WEIRD_SERVER_REPLY, 0, K::General, "Respuesta no válida del servidor " + h},
        // An FTP result never reads as an HTTP status.
        {false, CURLE_OK, 550, K::None, ""},
        {false, CURLE_BAD_FUNCTION_ARGUMENT, 0, K::General, "Error de red 43 con el servidor " + h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.status));
        const NetFailure failure = DescribeNetFailure(c.http, c.code, c.status, h);
        EXPECT_EQ(failure.Kind, c.kind);
        EXPECT_EQ(failure.Message, c.text);
        // The status is handed on only with the Http kind. A write error after a 200, or an FTP
        // result with 550, leaves 0 here.
        EXPECT_EQ(failure.ResponseCode, c.kind == K::Http ? c.status : 0);
    }
}

TEST(DescribeNetFailure, AFailingMultiCallIsAnErrorNamingTheHost)
{
    EXPECT_EQ(DescribeMultiFailure(CURLM_OK, "h").Kind, NetErrorKind::None);
    for (const CURLMcode code : {CURLM_BAD_HANDLE, CURLM_OUT_OF_MEMORY, CURLM_INTERNAL_ERROR, CURLM_WAKEUP_FAILURE}) {
        const NetFailure failure = DescribeMultiFailure(code, "ftp.norvex.example");
        EXPECT_EQ(failure.Kind, NetErrorKind::General);
        // Only the host is looked for, so the wording for multi errors may change freely.
        EXPECT_NE(failure.Message.find("ftp.norvex.example"), std::string::npos) << failure.Message;
    }
}

TEST(RaiseNetFailure, RaisesTheClassOfTheKind)
{
    // Catches the common base and returns the name of the class actually raised, so one helper
    // serves several kinds. The message must arrive unchanged.
    const auto raised = [](NetErrorKind kind) -> std::string {
        try {
            RaiseNetFailure({kind, "texto", 500});
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "texto");
            return error.ClassName();
        }
        return "";
    };
    EXPECT_EQ(raised(NetErrorKind::General), "ENetError");
    EXPECT_EQ(raised(NetErrorKind::Timeout), "ENetTimeout");
    EXPECT_EQ(raised(NetErrorKind::Closed), "ENetClosed");
    EXPECT_EQ(raised(NetErrorKind::FtpLogin), "EFtpLoginError");
    EXPECT_EQ(raised(NetErrorKind::FtpFolder), "EFtpFolderError");
    EXPECT_EQ(raised(NetErrorKind::FtpFile), "EFtpFileError");
    try {
        RaiseNetFailure({NetErrorKind::Http, "texto", 503});
    } catch (const EHttpError& error) {
        EXPECT_EQ(error.ResponseCode(), 503);
    }
}

TEST(UrlOrigin, GivesSchemeHostAndPortOrNothing)
{
    // Scheme and host come out in lower case, path and query are dropped, and a missing port is
    // filled in from the scheme: 80 for http, 21 for ftp. "localhost:8080/x" gives nothing, so the
    // part before its colon must not pass for a scheme.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://Descargas.Norvex.example/x?y=1", "http://descargas.norvex.example:80"},
        {"HTTPS://h.example:8443", "https://h.example:8443"},
        {"ftp://127.0.0.1/a", "ftp://127.0.0.1:21"},
        // Nothing that cannot be parsed strictly has an origin.
        {"", ""},
        {"descargas.norvex.example", ""},
        {"127.0.0.1:8080/x", ""},
        {"localhost:8080/x", ""},
        {"//h.example/x", ""},
        {"http://", ""},
        {"http://nombre no valido/", ""},
    };
    for (const auto& [url, origin] : cases)
        EXPECT_EQ(urlOrigin(url), origin) << url;
}

TEST(UrlOrigin, AnAddressWithoutOriginMatchesNone)
{
    EXPECT_TRUE(sameOrigin("http://h.example/a", "HTTP://H.example:80/b"));
    EXPECT_FALSE(sameOrigin("http://h.example/a", "https://h.example/a"));
    // Two empty origins must not count as equal, even when the addresses are the same text; a
    // plain comparison of urlOrigin results would say they match.
    EXPECT_FALSE(sameOrigin("h.example/a", "h.example/a"));
    EXPECT_FALSE(sameOrigin("", ""));
    EXPECT_FALSE(sameOrigin("h.example:81/a", "http://h.example:81"));
}

TEST(UrlQuery, EncodesEachValueWhereItIsPut)
{
    // Without parameters there is no lone "?" either.
    EXPECT_EQ(UrlQuery().Text(), "");
    EXPECT_TRUE(UrlQuery().Empty());
    // The "&" and "=" inside PASS become %26 and %3D, so a value can't start a parameter of its
    // own. A space is %20 and a plus %2B, which keeps the two distinct, and "ñ" gives its two
    // UTF-8 bytes, %C3%B1. The extra parentheses keep the macro from splitting its argument at the
    // commas in the braces.
    EXPECT_EQ((UrlQuery{{"ACTION", "1"}, {"EMAIL", "a+b@c.es"}, {"PASS", "p&X=y+1 %ñ#"}}.Text()),
              "?ACTION=1&EMAIL=a%2Bb%40c.es&PASS=p%26X%3Dy%2B1%20%25%C3%B1%23");
    // Slashes are encoded too, so a path stays one value, and an empty value still leaves its name
    // and "=" in the text.
    UrlQuery path{{"FICHERO", "/a&ACTION=1/b.exe"}};
    EXPECT_EQ(path.Add("A", "").Text(), "?FICHERO=%2Fa%26ACTION%3D1%2Fb.exe&A=");
}

} // namespace
