/*
 * Tests the OSYS date and time helpers: adding a scaled day, hour, minute and second delta to a
 * date string, fixed and localised forms of a seconds count, the "smart" form that names recent
 * days, and the relative clock. OsysTimeTest pins TZ to UTC and clears the locale variables,
 * calling tzset after setting them and again after TearDown restores them, so results do not
 * depend on the host.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "os_sandbox.h"
#include "vostel/os/clock_text.h"
#include "vostel/os/osys.h"

namespace {

std::string Text(const STRING& s) {
    return s.IsNull() ? "<null>" : s.CStr();
}

SYSTEMTIME Delta(int days, int hours, int minutes, int seconds) {
    SYSTEMTIME t{};
    t.wYear = 7;  // year and month of a delta are not used
    t.wMonth = 5;
    // The fields are unsigned 16-bit, so every part must be non-negative. Subtraction goes through
    // a negative factor instead.
    t.wDay = static_cast<std::uint16_t>(days);
    t.wHour = static_cast<std::uint16_t>(hours);
    t.wMinute = static_cast<std::uint16_t>(minutes);
    t.wSecond = static_cast<std::uint16_t>(seconds);
    return t;
}

TEST(OsysTime, DateTimeArithmetic) {
    struct Case {
        const char* when;
        SYSTEMTIME delta;
        int factor;
        const char* expected;
    };
    // Each case is when + factor x delta. For example, 2004-01-10 10:00:00 plus 3 x (1 day
    // 1:01:01) = 3 days 3:03:03 gives 2004-01-13 13:03:03. Several spaces may separate date and
    // time, but the result has one. 2100 is not a leap year, and a result before 1601-01-01 gives
    // null.
    const Case cases[] = {
        {"2004-02-28  23:00:00", Delta(0, 2, 0, 0), 1, "2004-02-29 01:00:00"},
        {"2004-02-28  23:00:00", Delta(0, 2, 0, 0), -1, "2004-02-28 21:00:00"},
        {"2003-12-31 23:59:59", Delta(0, 0, 0, 1), 1, "2004-01-01 00:00:00"},
        {"2005-03-01   00:00:00", Delta(1, 0, 0, 0), -1, "2005-02-28 00:00:00"},
        {"2004-01-10 10:00:00", Delta(1, 1, 1, 1), 3, "2004-01-13 13:03:03"},
        {"2100-02-28 12:00:00", Delta(1, 0, 0, 0), 1, "2100-03-01 12:00:00"},
        // What is no date and time gives no result.
        {"yesterday", Delta(1, 0, 0, 0), 1, "<null>"},
        {"2004-02-30 00:00:00", Delta(0, 0, 0, 0), 1, "<null>"},
        {"2004-13-01 00:00:00", Delta(0, 0, 0, 0), 1, "<null>"},
        {"2004-01-01 24:00:00", Delta(0, 0, 0, 0), 1, "<null>"},
        {"1601-01-01 00:00:00", Delta(0, 0, 0, 1), -1, "<null>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(OSYS::DateTimeArithmetic(c.when, c.delta, c.factor)), c.expected)
            << c.when << " " << c.factor;
    EXPECT_TRUE(OSYS::DateTimeArithmetic(nullptr, Delta(0, 0, 0, 0), 1).IsNull());
}

class OsysTimeTest : public OsSandboxTest {
protected:
    void SetUp() override {
        OsSandboxTest::SetUp();
        // An empty locale means the C library falls back to the C locale. tzset makes it reread
        // TZ.
        Set("TZ", "UTC");
        Set("LC_ALL", "");
        Set("LC_TIME", "");
        Set("LANG", "");
        tzset();
    }
    void TearDown() override {
        OsSandboxTest::TearDown();
        // Runs after the base class restores the environment, so later tests see the original
        // zone.
        tzset();
    }
};

TEST_F(OsysTimeTest, FixedAndLocalisedForms) {
    // 2004-02-29 01:02:03 UTC, a Sunday
    const unsigned long t = 1078016523;
    // The fixed form puts two spaces between date and time. In the C locale the localised one is
    // month/day/two-digit year.
    EXPECT_EQ(Text(OSYS::DateTimeFromLtime(t)), "2004-02-29  01:02:03");
    EXPECT_EQ(Text(OSYS::DateTimeFromLtimeLocalized(t)), "02/29/04  01:02:03");
    EXPECT_EQ(halvo::LongDateFormat(), "%A %B %e %Y");
    EXPECT_TRUE(std::regex_match(Text(OSYS::CurrentDate()), std::regex(R"(\d{4}-\d{2}-\d{2})")));
    EXPECT_TRUE(std::regex_match(Text(OSYS::CurrentTime()), std::regex(R"(\d{2}:\d{2}:\d{2})")));
    EXPECT_TRUE(std::regex_match(Text(OSYS::CurrentDateLocalizedLong()),
                                 std::regex(R"([A-Z][a-z]+day [A-Z][a-z]+ [ 0-9]\d \d{4})")));
    const unsigned long now = OSYS::GetLTime();
    // GetLTime may lag time() by at most one second.
    EXPECT_LE(static_cast<unsigned long>(std::time(nullptr)) - now, 1ul);
}

TEST_F(OsysTimeTest, SmartDatesNameRecentDays) {
    const unsigned long now = OSYS::GetLTime();
    // now / 86400 * 86400 truncates to 00:00 UTC today, and 12 hours are added. Subtracting whole
    // days then keeps "12:00:00" in every case.
    const unsigned long midday = now / 86400 * 86400 + 12 * 3600;  // today 12:00 UTC
    struct Case {
        long days;
        const char* language;
        std::string date;
    };
    const std::string weekday3 = halvo::FormatLocalTime("%A", static_cast<std::time_t>(midday - 3 * 86400));
    const std::string old =
        halvo::FormatLocalTime("%A", static_cast<std::time_t>(midday - 9 * 86400)).substr(0, 2) + " " +
        halvo::FormatLocalTime("%x", static_cast<std::time_t>(midday - 9 * 86400));
    const Case cases[] = {{0, "", "Today"},     {0, "de_DE.UTF-8", "Heute"},
                          {1, "", "Yesterday"}, {1, "de_DE.UTF-8", "Gestern"},
                          {3, "", weekday3},    {9, "", old},
                          {-2, "", "Today"}};
    for (const auto& c : cases) {
        Set("LANG", c.language);
        // For days = -2 the signed product is negative, and the cast wraps it, so t becomes midday
        // + 2 days in unsigned arithmetic.
        const unsigned long t = midday - static_cast<unsigned long>(c.days * 86400);
        EXPECT_EQ(Text(OSYS::DateTimeFromLtimeLocalizedSmart(t)), c.date + "  12:00:00")
            << c.days << c.language;
    }
}

TEST(OsysTime, RelTimeCountsFromItsBase) {
    // RelTime(1) resets the base and returns the time since it, while RelTime(0) only reads. After
    // the sleep the reading is at least 30, and a fresh reset right after returns less than 5.
    OSYS::RelTime(1);
    OSYS::Sleep(30);
    const unsigned long a = OSYS::RelTime(0);
    EXPECT_GE(a, 30ul);
    EXPECT_LT(a, 5000ul);
    EXPECT_LT(OSYS::RelTime(1), 5ul);
    EXPECT_GE(OSYS::RelTime(0), 0ul);
}

}  // namespace
