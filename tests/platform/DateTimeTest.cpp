/*
 * Checks a TDateTime, a number of days counted from 1899-12-30 whose fraction is the time of day,
 * through encoding, decoding, formatting and parsing. The first tests pin the calendar and clock
 * arithmetic with fixed numbers; the later ones use the same encoding functions to build their
 * expected values, so a failure early on can explain those further down. Formatting and parsing
 * get their settings as an argument, which keeps them independent of the settings shared by the
 * process. The tests of Now and of short years read the real clock and work out their expectations
 * from it.
 */
#include "platform/text/DateTime.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

// Adding date and time is right only from 1899-12-30 on. Earlier days need the time subtracted:
// 1899-12-29 06:00 is -1.25, while -1 + 0.25 gives -0.75.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

TEST(DateTime, EncodeDateCountsDaysFrom1899_12_30)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2 and earlier dates are negative. The last two
    // rows are the ends of the range, years 1 and 9999.
    const struct {
        int y, m, d;
        double days;
    } cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 29, -1},   {1900, 1, 1, 2},    {2000, 1, 1, 36526},
        {2024, 2, 29, 45351}, {2024, 5, 17, 45429}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.days, y, m, d);
        // The inner parentheses keep the commas of the braces from being read as further macro
        // arguments.
        EXPECT_EQ((std::array{y, m, d}), (std::array{c.y, c.m, c.d})) << c.days;
    }
}

TEST(DateTime, ImpossibleDatesAndTimesAreRefused)
{
    // 2023 is not divisible by 4, and 1900 is divisible by 100 but not by 400, so neither has a 29
    // February. The years 0 and 10000 lie just outside the range.
    const int dates[][3] = {{2024, 2, 30}, {2023, 2, 29}, {1900, 2, 29}, {0, 1, 1},    {10000, 1, 1},
                            {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0},  {2024, 4, 31}};
    for (const auto& d : dates) {
        // 123 is a marker: a refused date must leave the caller's variable as it was.
        TDateTime v = 123;
        EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], v)) << d[0] << "-" << d[1] << "-" << d[2];
        EXPECT_EQ(v, 123);
        EXPECT_THROW(EncodeDate(d[0], d[1], d[2]), EConvertError);
    }
    // 2000 is divisible by 400, so it is a leap year although 1900 is not.
    TDateTime leap = 0;
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, leap));
    // Each row is one step outside a single field's limit. 24:00 is refused, not carried into the
    // next day.
    const int times[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto& t : times)
        EXPECT_THROW(EncodeTime(t[0], t[1], t[2], t[3]), EConvertError);
}

TEST(DateTime, DecodeEncodeRoundTripOverTheWholeRange)
{
    // A step of 89 days tries about 41,000 dates, shifting through months and leap years, without
    // visiting all 3.6 million days. ASSERT stops at the first mismatch, so one error does not
    // print thousands of lines.
    for (int days = -693593; days <= 2958465; days += 89) {
        int y, m, d;
        DecodeDate(days, y, m, d);
        ASSERT_EQ(EncodeDate(y, m, d), days) << y << "-" << m << "-" << d;
    }
}

TEST(DateTime, TimeOfDayIsTheFraction)
{
    int h, n, s, ms;
    DecodeTime(0.5, h, n, s, ms);
    EXPECT_EQ((std::array{h, n, s, ms}), (std::array{12, 0, 0, 0}));
    // The sum is a binary fraction that seldom equals a whole millisecond, so decoding has to
    // round; cutting could give 998.
    DecodeTime(at(2024, 5, 17, 23, 59, 59, 999), h, n, s, ms);
    EXPECT_EQ((std::array{h, n, s, ms}), (std::array{23, 59, 59, 999}));
    // Before 1899-12-30 the fraction still counts forward from midnight.
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ((std::array{h, n, s, ms}), (std::array{6, 0, 0, 0}));
    int y, m, d;
    // The day is the whole part cut toward zero: -1.25 gives -1, the 29th. Rounding down would
    // give -2, the 28th.
    DecodeDate(-1.25, y, m, d);
    EXPECT_EQ((std::array{y, m, d}), (std::array{1899, 12, 29}));
    // A fraction that rounds to a whole day is the next midnight.
    const TDateTime almost = EncodeDate(2024, 5, 17) + 1 - 1e-10;
    // 1e-10 of a day is about 9 microseconds, far less than half a millisecond. Date and time must
    // round alike, or the result would be midnight of the 17th, a day too early.
    DecodeDate(almost, y, m, d);
    DecodeTime(almost, h, n, s, ms);
    EXPECT_EQ((std::array{y, m, d, h, n, s, ms}), (std::array{2024, 5, 18, 0, 0, 0, 0}));
}

TEST(DateTime, NowIsTheLocalClock)
{
    // The clock is read before and after Now, so the result must lie between the two readings
    // however slowly the test runs.
    std::time_t before = std::time(nullptr);
    TDateTime now = Now();
    std::time_t after = std::time(nullptr);
    struct tm a {
    }, b{};
    // localtime_r fills the caller's own struct; both results are needed at once, and localtime
    // would return a shared buffer.
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    TDateTime lo = at(a.tm_year + 1900, a.tm_mon + 1, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec);
    // time() drops the part of a second already gone, while Now may include it, so the upper bound
    // gets one second more: 1/86400 of a day.
    TDateTime hi = at(b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec) + 1.0 / 86400;
    EXPECT_GE(now, lo);
    EXPECT_LE(now, hi);
    EXPECT_EQ(Date(), std::trunc(Now()));
}

TEST(FormatDateTime, PictureLetters)
{
    const TFormatSettings es;
    // One-digit fields tell padded letters from plain ones ("dd" gives 07, "d" gives 7), and 42 ms
    // shows the leading zero of "zzz".
    const TDateTime v = at(2024, 5, 7, 9, 5, 3, 42);
    // Quoted text is copied without its quotes, characters such as brackets pass through, and an
    // empty picture acts like "c", the short date followed by the long time.
    const struct {
        const char* mask;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy", "07/05/2024"},
        {"d/m/yy", "7/5/24"},
        {"DD-MM-YYYY", "07-05-2024"},
        {"hh:nn:ss", "09:05:03"},
        {"h:n:s", "9:5:3"},
        {"hh:mm:ss", "09:05:03"}, // "mm" after an hour is minutes
        {"hh mm", "09 05"},
        {"mm", "05"},
        {"zzz", "042"},
        {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-05-07T09:05:03"},
        {"'Día' d", "Día 7"},
        {"c", "07/05/2024 09:05:03"},
        {"", "07/05/2024 09:05:03"},
        {"[dd]", "[07]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.mask, v, es), c.expected) << c.mask;
    EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(24, 1, 1), es), "0024");
}

TEST(FormatDateTime, LetterCShowsTheTimeOnlyWhenNotMidnight)
{
    const TFormatSettings es;
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 5, 17), es), "17/05/2024");
    // The value 0 is a real date, the first day of the count at midnight, and not an empty one.
    EXPECT_EQ(FormatDateTime("c", 0, es), "30/12/1899");
    EXPECT_EQ(FormatDateTime("c", 0.5, es), "30/12/1899 12:00:00");
    EXPECT_EQ(DateToStr(at(2024, 5, 17, 10), es), "17/05/2024");
    EXPECT_EQ(TimeToStr(at(2024, 5, 17, 10, 20, 30), es), "10:20:30");
}

TEST(FormatDateTime, SeparatorsAndPicturesComeFromTheSettings)
{
    TFormatSettings s;
    s.ShortDateFormat = "yyyy/mm/dd";
    s.LongTimeFormat = "hh:nn";
    // In a picture "/" and ":" stand for these separators, so "yyyy/mm/dd" prints dots and "hh:nn"
    // prints 10h20.
    s.DateSeparator = '.';
    s.TimeSeparator = 'h';
    EXPECT_EQ(FormatDateTime("c", at(2024, 5, 17, 10, 20, 30), s), "2024.05.17 10h20");
    // "mm" occurs twice: after "dd" it is the month, 05, and after "hh" the minute, 20, even with
    // a dot between.
    EXPECT_EQ(FormatDateTime("dd-mm-yyyy hh.mm.ss", at(2024, 5, 17, 10, 20, 30), s),
              "17-05-2024 10.20.30"); // other separators are literal
    s.ShortDateFormat = "c dd";       // a "c" inside the settings does not expand again
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 5, 17), s), " 17");
}

TEST(TryStrToDate, ReadsDayMonthYearInTheShortDateOrder)
{
    TFormatSettings dmy;
    TFormatSettings mdy;
    mdy.ShortDateFormat = "mm/dd/yyyy";
    TFormatSettings ymd;
    ymd.ShortDateFormat = "yyyy-mm-dd";
    ymd.DateSeparator = '-';
    // The text must match as a whole, with the separator of the settings: no spaces, signs, time
    // or extra digits. "24-5-17" goes through the window for short years and gives 2024 as long as
    // the current year is 1975 to 2074.
    const struct {
        const TFormatSettings* settings;
        const char* text;
        bool ok;
        int y, m, d;
    } cases[] = {
        {&dmy, "17/05/2024", true, 2024, 5, 17},
        {&dmy, "1/2/2024", true, 2024, 2, 1},
        {&dmy, "29/02/2024", true, 2024, 2, 29},
        {&dmy, "17/05/0024", true, 24, 5, 17}, // four digits: no window
        {&mdy, "05/17/2024", true, 2024, 5, 17},
        {&ymd, "2024-05-17", true, 2024, 5, 17},
        {&ymd, "24-5-17", true, 2024, 5, 17},
        {&dmy, "31/02/2024", false, 0, 0, 0},
        {&dmy, "29/02/2023", false, 0, 0, 0},
        {&dmy, "17-05-2024", false, 0, 0, 0},
        {&dmy, " 17/05/2024", false, 0, 0, 0},
        {&dmy, "17/05/2024 ", false, 0, 0, 0},
        {&dmy, "17/05/2024 10:00", false, 0, 0, 0},
        {&dmy, "17/05", false, 0, 0, 0},
        {&dmy, "17/05/", false, 0, 0, 0},
        {&dmy, "17/05/20245", false, 0, 0, 0},
        {&dmy, "017/05/2024", false, 0, 0, 0},
        {&dmy, "17/05/2024/1", false, 0, 0, 0},
        {&dmy, "", false, 0, 0, 0},
        {&dmy, "a/b/c", false, 0, 0, 0},
        {&dmy, "+1/05/2024", false, 0, 0, 0},
        {&dmy, "00/05/2024", false, 0, 0, 0},
        {&dmy, "17/05/0000", false, 0, 0, 0},
        {&mdy, "17/05/2024", false, 0, 0, 0},
        {&ymd, "2024/05/17", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // -7 is a marker that no row expects as a result, so a write by a refused text would show.
        TDateTime v = -7;
        EXPECT_EQ(TryStrToDate(c.text, *c.settings, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d)) << c.text;
        else
            EXPECT_EQ(v, -7) << c.text;
    }
    EXPECT_THROW(StrToDate("32/01/2024", dmy), EConvertError);
}

TEST(TryStrToDate, ShortYearsSlideWithTheCurrentYear)
{
    int year, m, d;
    DecodeDate(Now(), year, m, d);
    const TFormatSettings es;
    // The window runs from 50 years back to 49 ahead. In 2024, "74" is 1974, "73" is 2073 and "24"
    // is 2024.
    const struct {
        int typed; // two-digit year as typed
        int expected;
    } cases[] = {
        {(year - 50) % 100, year - 50}, // oldest year of the window
        {(year - 51) % 100, year + 49}, // one before it wraps forward
        {year % 100, year},
    };
    for (const auto& c : cases) {
        // For years below 10 the two formats differ, "05" and "5", and both must read the same.
        for (const char* fmt : {"1/3/%02d", "1/3/%d"}) {
            char text[32];
            std::snprintf(text, sizeof text, fmt, c.typed);
            TDateTime v = 0;
            ASSERT_TRUE(TryStrToDate(text, es, v)) << text;
            // Overwriting year here does no harm to the expectations, which were computed when the
            // table was built.
            DecodeDate(v, year, m, d);
            EXPECT_EQ(year, c.expected) << text;
            DecodeDate(Now(), year, m, d);
        }
    }
}

TEST(TryStrToDate, ReadsWhatDateToStrWrites)
{
    TFormatSettings s;
    s.ShortDateFormat = "dd.mm.yyyy";
    s.DateSeparator = '.';
    // Year 100 is written as "0100"; its four digits keep the window for short years from moving
    // it.
    for (TDateTime v : {EncodeDate(1999, 12, 31), EncodeDate(2024, 2, 29), EncodeDate(100, 1, 1)}) {
        TDateTime back = 0;
        ASSERT_TRUE(TryStrToDate(DateToStr(v, s), s, back)) << DateToStr(v, s);
        EXPECT_EQ(back, v);
    }
}

} // namespace
