/*
 * Turns a tip file's text into a list of tips, and decides from day numbers whether tips are due.
 * TipsFromFileText trims each line. It takes every non-empty line as a tip, unless a "[TIP]"
 * marker is present; then it gathers sections, whose "title=" line becomes the heading. TipDue and
 * TipToday share one unit: whole days since 1970 in UTC.
 */
#include "vostel/ui/tip_list.h"

#include <strings.h>

#include <ctime>
#include <string>
#include <string_view>

namespace halvo::ui {

namespace {

// Gives the view without leading and trailing characters of set; a line made only of them, such as
// " \t\r", gives an empty view.
std::string_view Trimmed(std::string_view line, std::string_view set) {
    const std::size_t first = line.find_first_not_of(set);
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(set) - first + 1);
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

STRINGARRAY TipsFromFileText(const STRING& fileText) {
    STRINGARRAY tips;
    std::string text(fileText.IsNull() ? "" : fileText.CStr());
    const bool sections = STRING(text.c_str()).iFind("[TIP]");
    // The added marker closes the last section, which would otherwise stay in body when the loop
    // ends.
    if (sections) text += "\n[TIP]";
    std::string heading, body;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = Trimmed(std::string_view(text).substr(start, end - start), "\r\n \t");
        start = end + 1;
        if (!sections) {
            if (!line.empty()) tips.AppendItem(STRING(std::string(line).c_str()));
            continue;
        }
        // Only a line that is exactly the marker, in any case, closes a section; lines before the
        // first marker form a tip of their own.
        if (line.size() == 5 && StartsNoCase(line, "[TIP]")) {
            while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) body.pop_back();
            if (!body.empty())
                tips.AppendItem(STRING((heading.empty() ? body : heading + "|" + body).c_str()));
            heading.clear();
            body.clear();
        } else if (StartsNoCase(line, "title=")) {
            heading = line.substr(6);
        } else if (line.empty()) {
            // A blank line keeps a paragraph break; other lines are joined with one space, so "a"
            // and "b" give "a b ".
            body += "\r\n\r\n";
        } else {
            body.append(line).append(" ");
        }
    }
    return tips;
}

// Example: lastDay 100 and today 102 are due for styles 1, 2 and 3 but not 4. A lastDay after
// today is due only for style 1.
bool TipDue(int style, long lastDay, long today) {
    switch (style) {
        case 1:
            return true;
        case 2:
            return lastDay < today;
        case 3:
            return today - lastDay > 1;
        case 4:
            return today - lastDay > 6;
        default:
            return false;
    }
}

long TipToday() {
    return static_cast<long>(std::time(nullptr) / 86400);
}

}  // namespace halvo::ui
