/*
 * Checks the text that download reports are built from: padded version numbers, the start and end
 * query strings, and the clock's date and time. The query tests write out the expected parameters
 * by hand and take only the signature from a helper, so parameter order, percent-encoding and
 * signed text are pinned together.
 */
#include "client/DownloadReports.h"
#include "client/ServerSettings.h"
#include "platform/crypto/Md5.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// The default signature word signs the reports here.
const ServerSettings kServers;

// Hashes the signature word followed by the report's values, which callers join unencoded, in
// query order and with no separator.
std::string Sid(const std::string& signedText)
{
    return Md5String(kServers.SignatureId + signedText);
}

struct VersionCase {
    std::string version;
    std::string reported;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << "version " << ::testing::PrintToString(c.version);
}

class ReportVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ReportVersionTest, PadsEveryDottedPartToThreeDigits)
{
    EXPECT_EQ(ReportVersion(GetParam().version), GetParam().reported);
}

// An empty part between dots becomes 000, but a trailing dot adds no part; four digits stay uncut,
// and an empty version stays empty.
INSTANTIATE_TEST_SUITE_P(Versions, ReportVersionTest,
                         ::testing::Values(VersionCase{"2.4.8", "002.004.008"},
                                           VersionCase{"1.2.3.4", "001.002.003.004"}, VersionCase{"1.1234", "001.1234"},
                                           VersionCase{"1..2", "001.000.002"}, VersionCase{"1.2.", "001.002"},
                                           VersionCase{"", ""}));

TEST(ReportQueryTest, StartReportSignsTheSevenValuesAsTheyStandAndEncodesThem)
{
    const TStartReport report{"AB-12-CD-34", "05-01-2025",      "09:07:03",   "ftp.norvex.example",
                              "/conta/2024", "setup & más.exe", "002.004.008"};
    // Signed raw: the time keeps its colons here, while the query carries %3A. The á is encoded as
    // its two UTF-8 bytes, %C3%A1.
    const std::string signedText = "AB-12-CD-3405-01-202509:07:03ftp.norvex.example/conta/2024setup & más.exe"
                                   "002.004.008";
    EXPECT_EQ(StartReportQuery(kServers, report),
              "/php/tarvel/checkDownload.php?ACTION=3&NUMSERIE=AB-12-CD-34&FECHA=05-01-2025"
              "&HORA=09%3A07%3A03&FTP=ftp.norvex.example&DIR=%2Fconta%2F2024"
              "&FICHERO=setup%20%26%20m%C3%A1s.exe&VERSION=002.004.008&SID=" +
                  Sid(signedText));
}

TEST(ReportQueryTest, EndReportSignsTheSixValuesWithNumbersAsDecimalText)
{
    const TEndReport report{"", "31-12-2024", "23:59:59", 1200, 0, "Error, descarga incompleta"};
    // An empty CODDESC keeps its key in the query but adds nothing to the signed text, where 1200
    // and 0 run together as 12000.
    EXPECT_EQ(EndReportQuery(kServers, report),
              "/php/tarvel/checkDownload.php?ACTION=4&CODDESC=&FECHAFIN=31-12-2024&HORAFIN=23%3A59%3A59"
              "&TBYTES=1200&DBYTES=0&RESULT=Error%2C%20descarga%20incompleta&SID=" +
                  Sid("31-12-202423:59:5912000Error, descarga incompleta"));
}

TEST(ReportQueryTest, NegativeSizesTravelWithTheirSign)
{
    const TEndReport report{"1001", "01-01-2025", "00:00:00", -1, -5, "OK"};
    const std::string query = EndReportQuery(kServers, report);
    // The closing & shows that RESULT ends at OK and another parameter follows.
    EXPECT_NE(query.find("&TBYTES=-1&DBYTES=-5&RESULT=OK&"), std::string::npos) << query;
    EXPECT_NE(query.find("&SID=" + Sid("100101-01-202500:00:00-1-5OK")), std::string::npos) << query;
}

TEST(ReportQueryTest, ClockReadsAsDayMonthYearAndHoursMinutesSeconds)
{
    const TReportClock clock = ReportClockNow();
    // The clock's value changes with each run, so only its shape is matched, over the whole
    // string.
    EXPECT_TRUE(std::regex_match(clock.Date, std::regex(R"(\d\d-\d\d-\d\d\d\d)"))) << clock.Date;
    EXPECT_TRUE(std::regex_match(clock.Time, std::regex(R"(\d\d:\d\d:\d\d)"))) << clock.Time;
}

} // namespace
