// The names a script may use without defining them: the window, dialog and control styles, the
// standard command ids, resource types and font weights of the original platform's headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc {

std::optional<std::uint32_t> BuiltinValue(std::string_view name);

// Class-name macros of the common controls (WC_TREEVIEW, PROGRESS_CLASS, ...).
std::optional<std::string_view> BuiltinClassName(std::string_view name);

bool IsBuiltin(std::string_view name);

// Headers of the original platform whose names are built in; including them is a no-op.
bool IsSystemHeader(std::string_view name);

}  // namespace rc
