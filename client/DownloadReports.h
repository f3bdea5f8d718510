#pragma once

#include <cstdint>
#include <string>

class HttpClient;
struct ClientContext;
struct HttpRequest;
struct ServerSettings;

// Texts of the start and end reports that the download windows send to the
// download server's check script. Values are signed as they stand and
// percent-encoded in the query, so a blank or "&" in a file name or in the
// verification text cannot change the request.

// Values of the start report (ACTION=3), in query order.
struct TStartReport {
    std::string NumSerie;
    std::string Fecha;
    std::string Hora;
    std::string Ftp;
    std::string Dir;
    std::string Fichero;
    std::string Version;
};

// Values of the end report (ACTION=4), in query order.
struct TEndReport {
    std::string CodDesc;
    std::string FechaFin;
    std::string HoraFin;
    std::int32_t TBytes = 0;
    std::int32_t DBytes = 0;
    std::string Result;
};

// Script path and query, ending in the SID (servers' signature word) over
// the values before it.
std::string StartReportQuery(const ServerSettings& servers, const TStartReport& report);
std::string EndReportQuery(const ServerSettings& servers, const TEndReport& report);

// A program version as reported: every dotted part padded to three digits.
std::string ReportVersion(const std::string& version);

// The local clock as the reports write it: "dd-mm-yyyy" and "hh:mm:ss".
struct TReportClock {
    std::string Date;
    std::string Time;
};
TReportClock ReportClockNow();

// The request values of a report: the context's download server account,
// its server time-outs (no report waits for ever), a reply of a few bytes,
// and a connection of its own, so a report reaches the server at most once.
HttpRequest DownloadReportRequest(const ClientContext& context);

// Sends a report query to the context's download server through the given
// client; the reply's body. Raises on any failure.
std::string SendDownloadReport(const ClientContext& context, HttpClient& http, const std::string& query);
