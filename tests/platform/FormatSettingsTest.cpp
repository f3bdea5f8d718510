/*
 * Checks how the date, time and number formats of a locale become a TFormatSettings, and that
 * whatever cannot be mapped falls back to Spanish defaults. PictureOfLocaleFormat translates a
 * single strftime format, FormatSettingsForLocale fills the settings for a locale name, and
 * LoadFormatSettings renews the shared object behind FormatSettings(). The tests choose locales
 * through environment variables, which EnvGuard objects hold for the length of a test. Real
 * locales are compiled once and shared by the tests of one fixture.
 */
#include "platform/text/FormatSettings.h"

#include "support/EnvGuard.h"
#include "support/TiedChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <vector>

namespace {

// The caller passes what to name the case, because a failure is reported at a line of this helper.
void expectSpanishDefaults(const TFormatSettings& s, const std::string& what)
{
    EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy") << what;
    EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss") << what;
    EXPECT_EQ(s.DateSeparator, '/') << what;
    EXPECT_EQ(s.TimeSeparator, ':') << what;
    EXPECT_EQ(s.ThousandSeparator, '.') << what;
    EXPECT_EQ(s.DecimalSeparator, ',') << what;
}

TEST(FormatSettings, PlainLocalesGiveTheSpanishDefaults)
{
    // The C locale's own date format is month first, "%m/%d/%y", yet it must not be taken over. An
    // unknown locale gives the same defaults and no error.
    for (const char* name : {"C", "POSIX", "C.UTF-8", "C.utf8", "xx_NOWHERE.UTF-8"})
        expectSpanishDefaults(FormatSettingsForLocale(name), name);
}

TEST(FormatSettings, TheEnvironmentsLocaleIsReadWithoutChangingTheProcessLocale)
{
    // LC_ALL outranks LANG and the other LC_ variables, so the machine's own settings cannot
    // affect the result.
    EnvGuard all("LC_ALL", std::string("C.UTF-8"));
    // With nullptr setlocale only reports the current locale. The text is copied because a later
    // call may overwrite the returned buffer.
    const std::string before = ::setlocale(LC_ALL, nullptr);
    // This marks the shared settings, so the check below passes only if loading really rewrites
    // them.
    FormatSettings().DecimalSeparator = '?';
    LoadFormatSettings();
    expectSpanishDefaults(FormatSettings(), "LC_ALL=C.UTF-8");
    EXPECT_EQ(::setlocale(LC_ALL, nullptr), before);
}

// Real locales, compiled from the system's locale sources (Debian package
// "locales"; the machine may have none of them installed). Compiling takes
// seconds, so they are kept in the build tree for later runs, never in the
// sources.
class FormatSettingsLocales : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // With an error code the filesystem calls do not throw: a build tree that cannot be
        // written leads to a folder in the temporary directory instead.
        std::error_code ec;
        folder_ = new std::filesystem::path(GD_LOCALE_DIR);
        std::filesystem::create_directories(*folder_, ec);
        if (ec) {
            *folder_ = std::filesystem::temp_directory_path() / ("gd-locales-" + std::to_string(::getpid()));
            std::filesystem::create_directories(*folder_, ec);
        }
        struct Child {
            pid_t pid;
            std::filesystem::path temp, final;
        };
        std::vector<Child> children;
        for (const char* name : {"es_ES", "en_US", "de_CH", "ja_JP"}) {
            std::filesystem::path final = *folder_ / (std::string(name) + ".UTF-8");
            // This one file stands for the whole locale, because a locale gets its final name only
            // after localedef has succeeded.
            if (std::filesystem::exists(final / "LC_TIME"))
                continue;
            // The temporary folder lies beside the final one, so a rename is enough to publish it,
            // and the process id keeps test runs in parallel apart.
            std::filesystem::path temp = final;
            temp += ".tmp-" + std::to_string(::getpid());
            // All compilers are started before the first wait, so they run side by side.
            const pid_t pid = StartTiedChild({"localedef", "-i", name, "-f", "UTF-8", temp.string()});
            if (pid > 0)
                children.push_back({pid, temp, final});
        }
        for (const Child& child : children) {
            int status = 0;
            ::waitpid(child.pid, &status, 0);
            // The exit status means something only if the child ended normally, hence the order of
            // the two tests. If another run has already put the locale in place, the rename fails
            // without throwing.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                std::filesystem::rename(child.temp, child.final, ec);
            // After a successful rename nothing is left under this name and the call does nothing;
            // otherwise it clears the failed or surplus result.
            std::filesystem::remove_all(child.temp, ec);
        }
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    // glibc looks for compiled locales in the folder named by LOCPATH. The guard is an optional
    // filled here and ends with the fixture object, so each test sets the variable anew.
    void SetUp() override { locpath_.emplace("LOCPATH", folder_->string()); }

    bool Has(const std::string& name) const { return std::filesystem::exists(*folder_ / name / "LC_TIME"); }

    static std::filesystem::path* folder_;
    std::optional<EnvGuard> locpath_;
};

std::filesystem::path* FormatSettingsLocales::folder_ = nullptr;

TEST_F(FormatSettingsLocales, LocaleFormatsInPictureLetters)
{
    // The braces follow the field order of TFormatSettings: short date, long time, then the date,
    // time, thousand and decimal separators. Each part falls back by itself: Japanese dates take
    // the default picture but keep their own number separators.
    const struct {
        const char* locale;
        TFormatSettings expected;
    } cases[] = {
        // "%d/%m/%y", "%T", "," and "."
        {"es_ES.UTF-8", {"dd/mm/yy", "hh:nn:ss", '/', ':', '.', ','}},
        // "%m/%d/%Y"; "%r" has a 12-hour clock, which does not map
        {"en_US.UTF-8", {"mm/dd/yyyy", "hh:nn:ss", '/', ':', ',', '.'}},
        // "%d.%m.%Y"; the thousands separator is U+2019 (multi-byte) and the
        // fallback "." is the decimal separator already
        {"de_CH.UTF-8", {"dd.mm.yyyy", "hh:nn:ss", '.', ':', ',', '.'}},
        // "%Y年%m月%d日" and "%H時%M分%S秒" do not map
        {"ja_JP.UTF-8", {"dd/mm/yyyy", "hh:nn:ss", '/', ':', ',', '.'}},
    };
    if (!std::filesystem::exists("/usr/share/i18n/locales/es_ES"))
        GTEST_SKIP() << "no locale sources (Debian package locales)";
    for (const auto& c : cases) {
        // Without this check a missing locale would quietly give the Spanish defaults and look
        // like a mapping error. The loop goes on, so the other locales are still tested.
        if (!Has(c.locale)) {
            ADD_FAILURE() << "locale " << c.locale << " could not be compiled";
            continue;
        }
        TFormatSettings s = FormatSettingsForLocale(c.locale);
        EXPECT_EQ(s.ShortDateFormat, c.expected.ShortDateFormat) << c.locale;
        EXPECT_EQ(s.LongTimeFormat, c.expected.LongTimeFormat) << c.locale;
        EXPECT_EQ(s.DateSeparator, c.expected.DateSeparator) << c.locale;
        EXPECT_EQ(s.TimeSeparator, c.expected.TimeSeparator) << c.locale;
        EXPECT_EQ(s.ThousandSeparator, c.expected.ThousandSeparator) << c.locale;
        EXPECT_EQ(s.DecimalSeparator, c.expected.DecimalSeparator) << c.locale;
    }
}

TEST_F(FormatSettingsLocales, EachCategoryComesFromItsOwnVariable)
{
    if (!Has("en_US.UTF-8") || !Has("es_ES.UTF-8"))
        GTEST_SKIP() << "locales could not be compiled";
    // LC_ALL must be unset, as it would override the three variables below. LANG counts only for
    // categories without a variable of their own, so no American value may appear in the results.
    EnvGuard all("LC_ALL", std::nullopt);
    EnvGuard lang("LANG", std::string("en_US.UTF-8"));
    EnvGuard numeric("LC_NUMERIC", std::string("es_ES.UTF-8"));
    EnvGuard time("LC_TIME", std::string("C"));
    // An empty name means the locale named by the environment, category by category.
    TFormatSettings s = FormatSettingsForLocale("");
    EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy"); // LC_TIME=C
    EXPECT_EQ(s.DecimalSeparator, ',');         // LC_NUMERIC=es_ES
    EXPECT_EQ(s.ThousandSeparator, '.');
}

} // namespace

namespace {

TEST(FormatSettings, LocaleFormatsMapToPictureLetters)
{
    // A date needs day, month and year once each, with a separator; a time needs a 24-hour hour,
    // while seconds may be absent. "%e" and "%k" become the unpadded "d" and "h", and "%M" becomes
    // "nn" because "mm" is the month.
    const struct {
        const char* format;
        bool date;
        const char* picture; // nullptr: does not map
        char separator;
    } cases[] = {
        {"%d/%m/%Y", true, "dd/mm/yyyy", '/'},
        {"%d/%m/%y", true, "dd/mm/yy", '/'},
        {"%D", true, "mm/dd/yy", '/'},
        {"%e.%m.%Y", true, "d.mm.yyyy", '.'},
        {"%Y-%m-%d", true, "yyyy-mm-dd", '-'},
        {"%Y%m%d", true, nullptr, 0},      // no separator
        {"%d/%m", true, nullptr, 0},       // no year
        {"%d/%m/%Y/%d", true, nullptr, 0}, // a field twice
        {"%a %d %b %Y", true, nullptr, 0}, // names
        {"%-d/%m/%Y", true, nullptr, 0},   // flags
        {"%Y年%m月%d日", true, nullptr, 0},
        {"%d/%m/%Y x", true, nullptr, 0}, // a letter would read as a picture letter
        {"", true, nullptr, 0},
        {"%T", false, "hh:nn:ss", ':'},
        {"%R", false, "hh:nn", ':'},
        {"%H.%M.%S", false, "hh.nn.ss", '.'},
        {"%k:%M:%S", false, "h:nn:ss", ':'},
        {"%r", false, nullptr, 0}, // 12-hour clock
        {"%I:%M:%S %p", false, nullptr, 0},
        {"%M:%S", false, nullptr, 0}, // no hour
        {"%H時%M分%S秒", false, nullptr, 0},
        {"%H:%M:%S %Z", false, nullptr, 0},
    };
    for (const auto& c : cases) {
        // Both outputs start with markers, since a format that does not map must leave them alone.
        std::string picture = "unchanged";
        char separator = '?';
        bool mapped = PictureOfLocaleFormat(c.format, c.date, picture, separator);
        EXPECT_EQ(mapped, c.picture != nullptr) << c.format;
        EXPECT_EQ(picture, c.picture ? c.picture : "unchanged") << c.format;
        EXPECT_EQ(separator, c.picture ? c.separator : '?') << c.format;
    }
}

} // namespace
