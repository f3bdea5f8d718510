/*
 * Turns the values of a download's start and end into signed queries, and sends such a query to
 * the download server. Both builders go through SignedQuery, so the rule for order and signature
 * stands in one place. SendDownloadReport then adds the server's address, account and time-outs.
 * Nothing is kept between calls, and a failed send raises to the caller.
 */
#include "client/DownloadReports.h"

#include "base/cadenas.h"
#include "client/ClientContext.h"
#include "client/UCGIFileIo.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlQuery.h"
#include "platform/text/DateTime.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

using Field = std::pair<const char*, std::string>;

// "?ACTION=n&K1=v1&K2=v2...&SID=<signature of v1v2...>", every value encoded;
// the action itself is not signed.
std::string SignedQuery(const ServerSettings& servers, const char* action, std::initializer_list<Field> fields)
{
    UrlQuery query{{"ACTION", action}};
    std::string signedText;
    // One loop fills the query and the signed text, so the order of the fields is also the order
    // of signing. Values "a" and "b" sign as "ab", without names or separators; swapping two
    // fields changes the SID.
    for (const auto& [key, value] : fields) {
        query.Add(key, value);
        signedText += value;
    }
    query.Add("SID", MakeSID(servers, signedText));
    return DownloadCheckScript + query.Text();
}

} // namespace

std::string StartReportQuery(const ServerSettings& servers, const TStartReport& report)
{
    return SignedQuery(servers, "3",
                       {{"NUMSERIE", report.NumSerie},
                        {"FECHA", report.Fecha},
                        {"HORA", report.Hora},
                        {"FTP", report.Ftp},
                        {"DIR", report.Dir},
                        {"FICHERO", report.Fichero},
                        {"VERSION", report.Version}});
}

std::string EndReportQuery(const ServerSettings& servers, const TEndReport& report)
{
    return SignedQuery(servers, "4",
                       {{"CODDESC", report.CodDesc},
                        {"FECHAFIN", report.FechaFin},
                        {"HORAFIN", report.HoraFin},
                        {"TBYTES", std::to_string(report.TBytes)},
                        {"DBYTES", std::to_string(report.DBytes)},
                        {"RESULT", report.Result}});
}

std::string ReportVersion(const std::string& version)
{
    // "2.1.15" becomes "002.001.015".
    return PadFields(version, ".", "0", 3);
}

TReportClock ReportClockNow()
{
    // One reading of the clock, so the date and the time cannot straddle midnight.
    const TDateTime now = Now();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDate(now, year, month, day);
    DecodeTime(now, hour, minute, second, ms);
    // The date takes ten characters and the time eight, plus the closing zero, so both fit in 16.
    char date[16];
    char time[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", day, month, year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", hour, minute, second);
    return {date, time};
}

HttpRequest DownloadReportRequest(const ClientContext& context)
{
    const ServerSettings& servers = context.Servers;
    HttpRequest request;
    request.HandleRedirects = true;
    request.Fields.ContentType = "text/html";
    request.Fields.BasicAuthentication = true;
    request.Fields.Username = servers.DownloadUser;
    request.Fields.Password = servers.DownloadPassword;
    request.Fields.AuthServer = servers.DownloadUrl;
    request.ConnectTimeout = context.Timeouts.Server;
    request.ReadTimeout = context.Timeouts.Server;
    request.MaxBody = TextReplyLimit;
    request.FreshConnection = true;
    return request;
}

std::string SendDownloadReport(const ClientContext& context, HttpClient& http, const std::string& query)
{
    // The query is joined to the address as it stands, so it must begin with the script path, as
    // the two builders give it.
    return http.Get(context.Servers.DownloadUrl + query, DownloadReportRequest(context));
}
