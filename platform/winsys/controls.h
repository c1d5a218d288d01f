// Helpers shared by the built-in controls: reaching a control's state under the model lock,
// its style and client size, line heights from its font, and text comparisons without case.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/winsys/message_queue.h"
#include "platform/winsys/model.h"
#include "platform/winsys/window.h"

namespace winsys {

// Runs fn(state, record) under the model lock; a default result when the window or its state is gone.
template <class State, class Fn>
auto WithState(HWND hwnd, Fn&& fn) {
    using Result = std::invoke_result_t<Fn, State&, WindowRecord&>;
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    State* state = StateOf<State>(record);
    if constexpr (std::is_void_v<Result>) {
        if (state) fn(*state, *record);
    } else {
        if (!state) return Result{};
        return fn(*state, *record);
    }
}

// Installs a fresh state for a control being created.
template <class State>
void InstallState(HWND hwnd) {
    ModelLock lock(ModelMutex());
    if (WindowRecord* record = Lookup(hwnd)) record->control = std::make_unique<State>();
}

inline DWORD StyleOf(HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    return record ? record->style : 0;
}

inline SIZE ClientSize(HWND hwnd) {
    RECT rect;
    GetClientRect(hwnd, &rect);
    return SIZE{rect.right, rect.bottom};
}

// The height of one line of the control's font (a list's entry, a tree's row).
inline int LineHeight(HWND hwnd) {
    return Driver().MeasureFont(WindowFont(hwnd)).height;
}

inline int TextWidth(HWND hwnd, std::string_view text) {
    return Driver().MeasureText(WindowFont(hwnd), text).cx;
}

inline char FoldChar(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldChar(x) == FoldChar(y); });
}

inline bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

inline int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char x = FoldChar(a[i]), y = FoldChar(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

inline const char* TextParam(LPARAM lParam) {
    return lParam ? reinterpret_cast<const char*>(lParam) : "";
}

inline bool ModifierDown(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

}  // namespace winsys
