// OSYS: the clock, dates in fixed and localised forms, and date arithmetic.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "vostel/os/clock_text.h"
#include "vostel/os/osys.h"

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that February's leap day falls at the end of the year.
    // January and February therefore belong to the year before.
    y -= m <= 2;
    // Floor division into eras of 400 years, each 146097 days long, which stays correct for
    // negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // doy counts days from 1 March: 1 March gives 0, 1 January gives (153*10+2)/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 come out as 0. For example, 2000-03-01 gives 11017.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: 0 gives 1970-01-01 and -1 gives 1969-12-31.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

unsigned DaysInMonth(std::int64_t y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 1900 is not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

STRING Text(const std::string& text) {
    return STRING(text.c_str());
}

std::tm Local(unsigned long t) {
    const std::time_t when = static_cast<std::time_t>(t);
    std::tm local{};
    // If localtime_r fails, every field stays 0.
    localtime_r(&when, &local);
    return local;
}

std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Base of RelTime in steady-clock milliseconds, together with whether any call has set it yet.
std::atomic<bool> gRelTimeSet{false};
std::atomic<std::int64_t> gRelTimeBase{0};

// The first n characters of UTF-8 text (not bytes, so that no character is cut in two).
std::string FirstCharacters(const std::string& text, int n) {
    // Each step takes one lead byte and the continuation bytes after it. On "Mittwoch" with n 2
    // the result is "Mi"; a text shorter than n comes back whole.
    std::size_t i = 0;
    while (i < text.size() && n > 0) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return text.substr(0, i);
}

}  // namespace

unsigned long OSYS::GetLTime() {
    return static_cast<unsigned long>(std::time(nullptr));
}

// Measured on the monotonic clock, so that neither a change of month nor a clock adjustment
// makes the value jump.
unsigned long OSYS::RelTime(int reset) {
    const std::int64_t now = SteadyMilliseconds();
    // exchange lets exactly one first call, from any thread, set the base even without reset.
    const bool first = !gRelTimeSet.exchange(true);
    if (reset || first) gRelTimeBase = now;
    // Milliseconds since the last reset, or since the first call, truncated to unsigned long.
    return static_cast<unsigned long>(now - gRelTimeBase.load());
}

STRING OSYS::CurrentDate() {
    return Text(halvo::CurrentDateText());
}
STRING OSYS::CurrentTime() {
    return Text(halvo::CurrentTimeText());
}
STRING OSYS::CurrentDateLocalized() {
    return Text(halvo::CurrentDateLocalizedText());
}
STRING OSYS::CurrentTimeLocalized() {
    return Text(halvo::CurrentTimeLocalizedText());
}

STRING OSYS::CurrentDateLocalizedLong() {
    return Text(halvo::FormatLocalTime(halvo::LongDateFormat().c_str(), std::time(nullptr)));
}

STRING OSYS::DateTimeFromLtime(unsigned long t) {
    const std::tm local = Local(t);
    STRING text;
    // tm_year counts from 1900 and tm_mon from 0. Two spaces separate the date and the time.
    text.Format("%04d-%02d-%02d  %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

STRING OSYS::DateTimeFromLtimeLocalized(unsigned long t) {
    std::string date = halvo::FormatLocalTime("%x", static_cast<std::time_t>(t));
    std::string time = halvo::FormatLocalTime("%H:%M:%S", static_cast<std::time_t>(t));
    // A failed half shows "<error>" while the other half is kept.
    if (date.empty()) date = "<error>";
    if (time.empty()) time = "<error>";
    return Text(date + "  " + time);
}

STRING OSYS::DateTimeFromLtimeLocalizedSmart(unsigned long t) {
    const auto when = static_cast<std::time_t>(t);
    // Counts whole periods of 86400 seconds since the epoch, once for now and once for t. Seven or
    // more back shows a two-character weekday and the date, 2 to 6 back shows the weekday name,
    // and 1 back shows yesterday.
    const long long days = static_cast<long long>(GetLTime() / 86400) - static_cast<long long>(t / 86400);
    // Only the language "de" gets the German words; every other language gets English.
    const bool german = halvo::TimeLocaleLanguage() == "de";
    std::string date;
    if (days > 6) {
        date =
            FirstCharacters(halvo::FormatLocalTime("%A", when), 2) + " " + halvo::FormatLocalTime("%x", when);
    } else if (days >= 2) {
        date = halvo::FormatLocalTime("%A", when);
    } else if (days == 1) {
        date = german ? "Gestern" : "Yesterday";
    } else {
        // A time still to come reads like one of today.
        date = german ? "Heute" : "Today";
    }
    return Text(date + "  " + halvo::FormatLocalTime("%H:%M:%S", when));
}

STRING OSYS::DateTimeArithmetic(const char* when, const SYSTEMTIME& delta, int factor) {
    if (!when) return STRING();
    short y, mo, d, h, mi, s;
    // All six fields must be present, separated as in "Y-M-D h:m:s", or the result is empty.
    if (std::sscanf(when, "%hd-%hd-%hd %hd:%hd:%hd", &y, &mo, &d, &h, &mi, &s) != 6) return STRING();
    // Fields the calendar does not have give no result rather than an invented date.
    if (y < 1601 || mo < 1 || mo > 12 || d < 1 || static_cast<unsigned>(d) > DaysInMonth(y, mo) || h < 0 ||
        h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return STRING();
    // Seconds since 1970, in 64 bits, so dates up to the year 30827 fit.
    const std::int64_t seconds = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    // Only the day, hour, minute and second fields of delta count. factor scales the whole offset,
    // so a factor of -1 subtracts it.
    const std::int64_t offset = (static_cast<std::int64_t>(delta.wDay) * 86400 + delta.wHour * 3600 +
                                 delta.wMinute * 60 + delta.wSecond) *
                                factor;
    const std::int64_t result = seconds + offset;
    // Floor division keeps rest within 0..86399 for times before 1970. A result of -1 gives day -1
    // and rest 86399.
    const std::int64_t days = result >= 0 ? result / 86400 : (result - 86399) / 86400;
    const std::int64_t rest = result - days * 86400;
    std::int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    // A result outside the years 1601 to 30827 gives an empty STRING.
    if (year < 1601 || year > 30827) return STRING();
    STRING text;
    text.Format("%02d-%02u-%02u %02d:%02d:%02d", static_cast<int>(year), month, day,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}
