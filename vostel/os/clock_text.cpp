#include "vostel/os/clock_text.h"

#include <ctime>

namespace halvo {
namespace {

std::string FormatNow(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

}  // namespace

std::string CurrentDateText() { return FormatNow("%Y-%m-%d"); }
std::string CurrentTimeText() { return FormatNow("%H:%M:%S"); }
std::string CurrentDateLocalizedText() { return FormatNow("%x"); }

std::string CurrentTimeLocalizedText() {
    std::string text = FormatNow("%X");
    return text.empty() ? CurrentTimeText() : text;
}

}  // namespace halvo
