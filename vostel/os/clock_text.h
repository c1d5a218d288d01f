// Date and time texts of the local clock, fixed ("2026-12-12", "13:05:09") and in the user's
// locale. The log and the assertion report use them; OSYS offers them to everyone else.
#pragma once

#include <ctime>
#include <string>

namespace halvo {

std::string CurrentDateText();           // "%04d-%02d-%02d"
std::string CurrentTimeText();           // "%02d:%02d:%02d"
std::string CurrentDateLocalizedText();  // the locale's short date
std::string CurrentTimeLocalizedText();  // the locale's time; "HH:mm:ss" form when it has none

// strftime of t in local time with the names and formats of the user's locale (LC_ALL, LC_TIME,
// LANG; the C locale when that one is not installed). Empty when nothing could be formatted.
std::string FormatLocalTime(const char* format, std::time_t t);

// The user's long date form: the locale's date-and-time format without its time-of-day parts,
// with full weekday and month names ("%A %B %e %Y" in the C locale).
std::string LongDateFormat();

// The two-letter language of the user's time locale ("de", "en", ...); "" when none is set.
std::string TimeLocaleLanguage();

}  // namespace halvo
