// The replies of the maker's server scripts, read as the program reads them:
// a configuration or group file (a status code or an ini text), the two-byte
// status of a file download, the log-in and download-check answers (a number,
// a digest, a size) and the ".md5" companion.

#include "FuzzSupport.h"

#include "base/UIniFileRes.h"
#include "base/cadenas.h"
#include "client/DownloadReports.h"
#include "client/UCGIFileIo.h"
#include "platform/SysUtils.h"
#include "platform/text/NumberFormat.h"

namespace {

// As GetConfig: a status code is no file, anything else is read as ini text.
void ConfigReply(const std::string& reply)
{
    try {
        CheckServerReply(reply);
    } catch (const Exception&) {
        return;
    }
    TStringList lines;
    lines.SetText(reply);
    const TIniFileRes ini(lines);
    TStringList sections;
    ini.GetSectionNames(sections);
    for (const auto& entry : sections) {
        (void)ini.ReadString(entry.Text, "config", "");
        (void)ini.ReadString(entry.Text, "URL", "");
        (void)ini.ReadString(entry.Text, "fichero", "");
        (void)ini.ReadString(entry.Text, "descripcion", "");
    }
}

// As Download: a two-byte body is a status in lines ended by CR LF.
void StatusReply(const std::string& body)
{
    TStringList lines;
    lines.SetText(std::string_view(body).substr(0, 2));
    const std::string reply = lines.Text();
    try {
        CheckServerReply(reply);
    } catch (const Exception&) {
    }
}

// The download-check script's answers.
void CheckReplies(const std::string& reply)
{
    std::int32_t number = 0;
    (void)TryStrToInt(Trim(reply), number); // log-in: the customer's number
    try {
        CheckServerReply(reply);
    } catch (const Exception&) {
        return;
    }
    const std::string digest = KeepChars(reply, AlphaNumChars());
    FUZZ_CHECK(digest.size() <= reply.size());
    const std::string digits = KeepChars(reply, DigitChars());
    if (!digits.empty())
        (void)TryStrToInt(digits, number);
    const std::string code = Trim(reply); // the start report's download code
    (void)code;
}

} // namespace

GD_FUZZ_ENTRY
{
    if (size == 0)
        return 0;
    const std::string reply(fuzz::AsText(data + 1, size - 1));
    switch (data[0] % 5) {
    case 0:
        ConfigReply(reply);
        break;
    case 1:
        StatusReply(reply);
        break;
    case 2:
        CheckReplies(reply);
        break;
    case 3: {
        // Names from a group file, sent in a direct file's address.
        const std::string url = escapeUrl(reply);
        for (const unsigned char c : url)
            FUZZ_CHECK(c > 0x20 && c < 0x7f && c != '"');
        break;
    }
    default:
        // A program version from a group file, as the reports write it.
        (void)ReportVersion(reply);
        break;
    }
    return 0;
}
