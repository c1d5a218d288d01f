// Date and time texts of the local clock, fixed ("2026-12-12", "13:05:09") and in the user's
// locale. The log and the assertion report use them; OSYS offers them to everyone else.
#pragma once

#include <string>

namespace halvo {

std::string CurrentDateText();           // "%04d-%02d-%02d"
std::string CurrentTimeText();           // "%02d:%02d:%02d"
std::string CurrentDateLocalizedText();  // the locale's short date
std::string CurrentTimeLocalizedText();  // the locale's time; "HH:mm:ss" form when it has none

}  // namespace halvo
