/*
 * Converts between calendar fields, day-number values and text. Encoding validates the fields and
 * counts days; decoding goes through splitValue, which rounds to whole milliseconds, so the date
 * and the time taken from one value agree on the day. Formatting decodes the value once and then
 * walks the picture letter by letter. Parsing takes the field order from the short date picture,
 * resolves short years against the clock and leaves the range checks to TryEncodeDate. The Try
 * functions report failure by returning false, and their counterparts throw EConvertError.
 */
#include "platform/text/DateTime.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <ctime>

namespace {

// The count takes 0001-01-01 as day 1, so encoding 1899-12-30 gives 693594 - 693594 = 0.
constexpr int kDateDelta = 693594; // days from 0001-01-01 to 1899-12-30
constexpr double kMSecsPerDay = 86400000.0;
// Two-digit years fall within this many years before the current one.
constexpr int kCenturyWindow = 50;

bool isLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// month must already be 1..12, since it indexes the table directly.
int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

std::string twoDigits(int n)
{
    std::string text = std::to_string(n);
    return text.size() < 2 ? "0" + text : text;
}

// Pads but never cuts: a number wider than width is written in full.
std::string padded(int n, std::size_t width)
{
    std::string text = std::to_string(n);
    return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

int currentYear()
{
    int year, month, day;
    DecodeDate(Now(), year, month, day);
    return year;
}

// Reads 1..maxDigits decimal digits at text[pos].
bool readNumber(std::string_view text, std::size_t& pos, std::size_t maxDigits, int& value, std::size_t& digits)
{
    std::size_t start = pos;
    value = 0;
    // The digit limit also bounds the value: callers ask for at most 4 digits, so the int cannot
    // overflow. Digits beyond the limit stay unread, and the caller then fails on them where it
    // expects a separator or the end.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < maxDigits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    digits = pos - start;
    return digits > 0;
}

enum class DateOrder { DMY, MDY, YMD };

// The first date letter decides alone: a leading year implies month then day, a leading month
// implies day then year. A picture without date letters counts as day first.
DateOrder dateOrder(std::string_view format)
{
    for (char c : format) {
        switch (c) {
        case 'y':
        case 'Y':
            return DateOrder::YMD;
        case 'm':
        case 'M':
            return DateOrder::MDY;
        case 'd':
        case 'D':
            return DateOrder::DMY;
        default:
            break;
        }
    }
    return DateOrder::DMY;
}

// Holds one value already split into fields, plus a reference to the settings, which must outlive
// the formatter.
class DateTimeFormatter {
public:
    DateTimeFormatter(TDateTime value, const TFormatSettings& settings) : settings_(settings)
    {
        DecodeDate(value, year_, month_, day_);
        DecodeTime(value, hour_, minute_, second_, msec_);
    }

    std::string Format(std::string_view mask, int depth = 0) const
    {
        std::string out;
        char lastToken = 0;
        for (std::size_t i = 0; i < mask.size();) {
            char c = mask[i];
            char lower = AsciiLower(c);
            std::size_t run = 1;
            // A run is the same letter repeated in either case, so "Dd" counts as "dd"; its length
            // selects the field's width.
            while (i + run < mask.size() && AsciiLower(mask[i + run]) == lower)
                ++run;
            switch (lower) {
            case 'c':
                // The settings' own pictures cannot expand "c" again.
                if (depth > 0) {
                    // Skipping the letter ends the recursion: a ShortDateFormat containing "c"
                    // would otherwise call itself without end.
                    i += 1;
                    continue;
                }
                out += dateAndTime(depth);
                i += 1;
                // Forgetting the last field makes an "m" after "c" a month, even when the long
                // time ended in hours.
                lastToken = 0;
                continue;
            case 'd':
            case 'm':
            case 'y':
            case 'h':
            case 'n':
            case 's':
            case 'z':
                // "m" right after an hour is the minute.
                out += field(lower == 'm' && lastToken == 'h' ? 'n' : lower, run);
                break;
            case '/':
                out.append(run, settings_.DateSeparator);
                break;
            case ':':
                out.append(run, settings_.TimeSeparator);
                break;
            case '"':
            case '\'': {
                // Only the same quote character closes the text, so "'" can stand inside double
                // quotes. An unclosed quote runs to the end of the mask.
                std::size_t close = mask.find(c, i + 1);
                if (close == std::string_view::npos)
                    close = mask.size();
                out += mask.substr(i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
            default:
                out.append(mask.substr(i, run));
                i += run;
                continue;
            }
            // Separators, like the literals and quoted text that skip this line, leave lastToken
            // alone. That is how the "mm" of "hh:mm" still sees the hour before it and becomes
            // minutes, while in "hh:nn mm" it follows "n" and is the month.
            if (lower != '/' && lower != ':')
                lastToken = lower;
            i += run;
        }
        return out;
    }

private:
    // "c": the short date, then the long time unless the value is midnight.
    std::string dateAndTime(int depth) const
    {
        std::string out = Format(settings_.ShortDateFormat, depth + 1);
        if (hour_ || minute_ || second_ || msec_) {
            out += ' ';
            out += Format(settings_.LongTimeFormat, depth + 1);
        }
        return out;
    }

    // One numeric field written `run` letters long.
    std::string field(char letter, std::size_t run) const
    {
        switch (letter) {
        case 'd':
            return run == 1 ? std::to_string(day_) : twoDigits(day_);
        case 'm':
            return run == 1 ? std::to_string(month_) : twoDigits(month_);
        case 'y':
            // Three letters already give the four-digit year: 2024 is "24" under "yy" and "2024"
            // under "yyy".
            return run <= 2 ? twoDigits(year_ % 100) : padded(year_, 4);
        case 'h':
            return run == 1 ? std::to_string(hour_) : twoDigits(hour_);
        case 'n':
            return run == 1 ? std::to_string(minute_) : twoDigits(minute_);
        case 's':
            return run == 1 ? std::to_string(second_) : twoDigits(second_);
        case 'z':
            return run < 3 ? std::to_string(msec_) : padded(msec_, 3);
        default:
            return {};
        }
    }

    const TFormatSettings& settings_;
    int year_, month_, day_;
    int hour_, minute_, second_, msec_;
};

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    // The month is tested before daysInMonth is called, as that call needs a valid one. On failure
    // value is left untouched.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    int days = day;
    for (int m = 1; m < month; ++m)
        days += daysInMonth(year, m);
    int y = year - 1;
    // The full years before this one contribute 365 days each plus their leap days. For
    // 2024-03-01, y is 2023: 738395 + 505 - 20 + 5 + 61 = 738946, less 693594 gives 45352.
    const int dayNumber = y * 365 + y / 4 - y / 100 + y / 400 + days - kDateDelta;
    value = static_cast<double>(dayNumber);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    // The result lies in [0, 1): 06:00 is 21600000 / 86400000 = 0.25.
    value = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime value;
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError("Fecha no válida");
    return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    TDateTime value;
    if (!TryEncodeTime(hour, minute, second, millisecond, value))
        throw EConvertError("Hora no válida");
    return value;
}

namespace {

// Whole days from 0001-01-01 and milliseconds of the day.
void splitValue(TDateTime value, long long& days, long long& msecs)
{
    // NaN, infinities and huge values become midnight of 1899-12-30, which keeps the casts to
    // integer below within range.
    if (!std::isfinite(value) || std::fabs(value) > 3e6) {
        days = kDateDelta;
        msecs = 0;
        return;
    }
    // The whole part counts days and the fraction's magnitude is the time, also before the epoch:
    // -1.25 is 1899-12-29 at 06:00, not 18:00 of the day before.
    days = static_cast<long long>(std::trunc(value)) + kDateDelta;
    msecs = std::llround(std::fabs(value - std::trunc(value)) * kMSecsPerDay);
    // Rounding can fill the day: 0.9999999999 comes to 86400000 ms, which must become midnight of
    // day 1 because an hour of 24 is not a valid time.
    if (msecs >= static_cast<long long>(kMSecsPerDay)) {
        msecs -= static_cast<long long>(kMSecsPerDay);
        days += value < 0 ? -1 : 1;
    }
}

} // namespace

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    long long days, msecs;
    splitValue(value, days, msecs);
    // Days before 0001-01-01 have no calendar date here and decode as 0, 0, 0.
    if (days <= 0) {
        year = month = day = 0;
        return;
    }
    long long d = days - 1; // days since 0001-01-01
    // Peels off cycles of 400, 100, 4 and 1 years, which have 146097, 36524, 1461 and 365 days
    // before any extra leap day.
    long long y400 = d / 146097;
    d %= 146097;
    long long y100 = d / 36524;
    // The last day of a 400-year cycle divides to 4 and belongs to the fourth century, index 3.
    // The year step below has the same case: 2000-12-31 needs both caps, or it would fall into a
    // later year.
    if (y100 == 4)
        y100 = 3;
    d -= y100 * 36524;
    long long y4 = d / 1461;
    d %= 1461;
    long long y1 = d / 365;
    if (y1 == 4)
        y1 = 3;
    d -= y1 * 365;
    year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    month = 1;
    // d is a zero-based day of the year, so it runs out by December and month stays within 1..12.
    while (d >= daysInMonth(year, month)) {
        d -= daysInMonth(year, month);
        ++month;
    }
    day = static_cast<int>(d) + 1;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the system's signature, hour to millisecond
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond)
{
    long long days, msecs;
    splitValue(value, days, msecs);
    // splitValue keeps msecs below 86400000, so the hour is at most 23.
    hour = static_cast<int>(msecs / 3600000);
    minute = static_cast<int>(msecs / 60000 % 60);
    second = static_cast<int>(msecs / 1000 % 60);
    millisecond = static_cast<int>(msecs % 1000);
}

TDateTime Now()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local {};
    ::localtime_r(&ts.tv_sec, &local);
    // struct tm counts years from 1900 and months from 0.
    TDateTime date = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second reads as the last second of the minute.
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return date + EncodeTime(local.tm_hour, local.tm_min, second, static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime Date()
{
    return std::trunc(Now());
}

bool TryStrToDate(std::string_view text, const TFormatSettings& settings, TDateTime& value)
{
    int numbers[3];
    std::size_t digits[3];
    const DateOrder order = dateOrder(settings.ShortDateFormat);
    // The year is either first or last in the three supported orders, never in the middle.
    const int yearIndex = order == DateOrder::YMD ? 0 : 2;
    std::size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != settings.DateSeparator)
                return false;
            ++pos;
        }
        if (!readNumber(text, pos, k == yearIndex ? 4 : 2, numbers[k], digits[k]))
            return false;
    }
    // Trailing characters, blanks included, reject the text.
    if (pos != text.size())
        return false;

    int year = numbers[yearIndex];
    int month, day;
    switch (order) {
    case DateOrder::DMY:
        day = numbers[0];
        month = numbers[1];
        break;
    case DateOrder::MDY:
        month = numbers[0];
        day = numbers[1];
        break;
    case DateOrder::YMD:
    default:
        month = numbers[1];
        day = numbers[2];
        break;
    }
    // The number of digits typed decides, not the value: "0024" stays year 24. If the current year
    // is 2024 the base is 1974, so "74" gives 1974, while "73" gives 1973, falls below the base
    // and becomes 2073.
    if (digits[yearIndex] <= 2) {
        int centuryBase = currentYear() - kCenturyWindow;
        year += centuryBase / 100 * 100;
        if (year < centuryBase)
            year += 100;
    }
    return TryEncodeDate(year, month, day, value);
}

bool TryStrToDate(std::string_view text, TDateTime& value)
{
    return TryStrToDate(text, FormatSettings(), value);
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings)
{
    TDateTime value;
    if (!TryStrToDate(text, settings, value))
        throw EConvertError("'" + std::string(text) + "' no es una fecha válida");
    return value;
}

std::string FormatDateTime(std::string_view mask, TDateTime value, const TFormatSettings& settings)
{
    DateTimeFormatter formatter(value, settings);
    return formatter.Format(mask.empty() ? std::string_view("c") : mask);
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings)
{
    // An empty picture would reach FormatDateTime as "c", which can append the time, so a
    // date-only picture replaces it. Its "/" is still written as the settings' separator.
    return FormatDateTime(settings.ShortDateFormat.empty() ? "dd/mm/yyyy" : settings.ShortDateFormat, value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime(settings.LongTimeFormat.empty() ? "hh:nn:ss" : settings.LongTimeFormat, value, settings);
}
