// Local clock texts through the C library's locale data, read per call so that a changed
// environment takes effect; the process's global locale is never touched.
#include "vostel/os/clock_text.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace halvo {
namespace {

// The user's time locale; a locale that is not installed falls back to the C locale.
class UserLocale {
public:
    // Reads the user's time settings from the environment. If that locale is not installed,
    // newlocale fails and the C locale is tried. If both fail, loc_ stays null and Format falls
    // back to plain strftime.
    UserLocale() {
        loc_ = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        if (!loc_) loc_ = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }
    ~UserLocale() {
        if (loc_) freelocale(loc_);
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    locale_t get() const { return loc_; }

private:
    locale_t loc_;
};

// Uses a 256-byte buffer. strftime returns 0 when the text does not fit or is empty, so both cases
// give an empty string. A null locale uses the process's global locale.
std::string Format(const char* format, std::time_t t, locale_t loc) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[256];
    const std::size_t n = loc ? strftime_l(text, sizeof text, format, &local, loc)
                              : std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// The fixed formats are all digits, so the global locale serves them.
std::string FormatNow(const char* format) {
    return Format(format, std::time(nullptr), nullptr);
}

}  // namespace

std::string CurrentDateText() {
    return FormatNow("%Y-%m-%d");
}
std::string CurrentTimeText() {
    return FormatNow("%H:%M:%S");
}

std::string FormatLocalTime(const char* format, std::time_t t) {
    UserLocale loc;
    return Format(format, t, loc.get());
}

std::string CurrentDateLocalizedText() {
    return FormatLocalTime("%x", std::time(nullptr));
}

std::string CurrentTimeLocalizedText() {
    // %X can come out empty; the fixed "HH:MM:SS" text then stands in.
    std::string text = FormatLocalTime("%X", std::time(nullptr));
    return text.empty() ? CurrentTimeText() : text;
}

// Example with the fallback format "%a %b %e %H:%M:%S %Z %Y": %H, %M, %S, %Z and their colons are
// dropped, and %a and %b widen to %A and %B. This gives "%A %B %e   %Y", which the tidy pass turns
// into "%A %B %e %Y".
std::string LongDateFormat() {
    UserLocale loc;
    // _DATE_FMT is a glibc item; a missing or empty value falls back to the C locale's format.
    const char* full = loc.get() ? nl_langinfo_l(_DATE_FMT, loc.get()) : nullptr;
    const std::string_view source = full && *full ? full : "%a %b %e %H:%M:%S %Z %Y";
    constexpr std::string_view kTimeParts = "HIklMSTrRXpPZzs";
    std::string out;
    bool dropSeparator = false;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '%') {
            // The ":" between dropped hours, minutes and seconds goes with them.
            if (!(dropSeparator && source[i] == ':')) out += source[i];
            continue;
        }
        std::size_t j = i + 1;
        while (j < source.size() && std::string_view("-_0^#").find(source[j]) != std::string_view::npos) ++j;
        while (j < source.size() && std::isdigit(static_cast<unsigned char>(source[j]))) ++j;
        if (j < source.size() && (source[j] == 'E' || source[j] == 'O')) ++j;
        // A '%' at the end, or one with no conversion letter, ends the scan and is dropped.
        if (j >= source.size()) break;
        const char conversion = source[j];
        if (kTimeParts.find(conversion) != std::string_view::npos) {
            dropSeparator = true;
        } else {
            dropSeparator = false;
            // Flags and width are kept with the rewritten conversion; "%-e" stays "%-e".
            std::string directive(source.substr(i, j - i));
            directive += conversion == 'a' ? 'A' : (conversion == 'b' || conversion == 'h') ? 'B' : conversion;
            out += directive;
        }
        // The loop's ++i then steps past the conversion letter.
        i = j;
    }
    // Blanks left where the time stood collapse to one.
    std::string tidy;
    // Also drops leading blanks, because a blank is skipped while tidy is still empty.
    for (char c : out) {
        if (c == ' ' && (tidy.empty() || tidy.back() == ' ')) continue;
        tidy += c;
    }
    while (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
    return tidy;
}

// Only the first variable that is set and not empty counts. It is cut at '_', '.' or '@', so
// "de_DE.UTF-8" gives "de" and "C" gives "C".
std::string TimeLocaleLanguage() {
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value) continue;
        const std::string text(value);
        return text.substr(0, text.find_first_of("_.@"));
    }
    return {};
}

}  // namespace halvo
