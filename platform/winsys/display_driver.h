// The display driver: what shows the model's windows to a person and turns a person's input into
// messages. The model owns every window's state and tells the driver about changes through coarse
// hooks; the base class is the complete null driver, which shows nothing, so a driver overrides
// only what it draws. HALVO_DISPLAY chooses the driver when the window system starts ("null", or
// a name a driver registered; an unknown or unavailable one falls back to null with a log line).
//
// The null driver's fixed metrics, which tests rely on:
// - a font of P points (default 8): every character is P*3/4 pixels wide (P*3/4+1 when bold) and
//   P*13/8 pixels high (rounded down); a text is as wide as its characters (UTF-8 code points);
// - dialog base units are those of the dialog's font (8 points: 6 x 13);
// - the screen is 1920 x 1080, the work area (0, 0, 1920, 1040);
// - windows have no frame: the client area is the whole window;
// - nobody answers questions (CanShowToPerson() is false);
// - it shows no drawing, no notification-area icon, and none of its own questions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winsys/win_defs.h"

namespace winsys {

// What the driver is told about a window when it appears.
struct WindowInfo {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    RECT screenRect;
};

// A font as the driver measures it.
struct FontFace {
    std::string faceName = "MS Shell Dlg";
    int pointSize = 8;
    LONG weight = 400;
    bool italic = false;
};

// How a question the driver asks itself ended (TrackMenu, AskColour, AskFont).
enum class NativeAnswer {
    NotShown,  // the driver has none: the model's own dialog asks
    Chosen,
    Cancelled
};

struct FontMetrics {
    int averageWidth = 6;
    int height = 13;
    int ascent = 10;
    int descent = 3;
};

class DisplayDriver {
public:
    virtual ~DisplayDriver() = default;
    virtual const char* Name() const { return "null"; }

    // Hooks: called on the window's own thread after the model changed, never under its locks.
    // WindowCreated always describes a hidden window; a window made with WS_VISIBLE is shown
    // right after, with WindowShown(true).
    virtual void WindowCreated(const WindowInfo&) {}
    virtual void WindowDestroyed(HWND) {}
    virtual void WindowMoved(HWND, const RECT& /*screenRect*/) {}
    virtual void TextChanged(HWND, std::string_view /*text*/) {}
    virtual void WindowShown(HWND, bool /*visible*/) {}
    // Style, enabled state, check state, selection, items or value changed: read what is needed
    // through messages.
    virtual void StateChanged(HWND) {}
    // The focus window of the window's thread changed (null: no window has it now).
    virtual void FocusChanged(HWND /*newFocus*/) {}
    // The window's drawing changed (read it with winsys::Drawing); called after EndPaint and when
    // a context that drew on the window is released. A driver that shows drawing sends WM_PAINT
    // when the window needs painting (shown, resized, InvalidateRect).
    virtual void WindowDrawn(HWND) {}
    // A notification-area icon was added, changed or removed (read it with winsys::NotifyIcons;
    // gone when it is not there); balloonAsked: the program asked for its balloon just now.
    virtual void NotifyIconChanged(HWND /*window*/, UINT /*id*/, bool /*balloonAsked*/) {}

    // Questions the driver may ask with its own dialogs. The model calls them only when a person,
    // not automation, answers (OnlyAPersonAnswers) and falls back to its own dialog on NotShown.
    // A popup menu at a screen point: picked gets the chosen command id.
    virtual NativeAnswer TrackMenu(HMENU, POINT /*at*/, HWND /*owner*/, UINT_PTR* /*picked*/) {
        return NativeAnswer::NotShown;
    }
    virtual NativeAnswer AskColour(HWND /*owner*/, COLORREF* /*colour: in and out*/) {
        return NativeAnswer::NotShown;
    }
    virtual NativeAnswer AskFont(HWND /*owner*/, LOGFONT* /*font: in and out*/) {
        return NativeAnswer::NotShown;
    }

    // Measuring.
    virtual FontMetrics MeasureFont(const FontFace& font);
    virtual SIZE MeasureText(const FontFace& font, std::string_view text);
    virtual SIZE ScreenSize() { return SIZE{1920, 1080}; }
    virtual RECT WorkArea() { return RECT{0, 0, 1920, 1040}; }
    // The frame around the client area of a window with these styles (null: none).
    virtual RECT FrameInsets(DWORD /*style*/, DWORD /*exStyle*/) { return RECT{}; }
    virtual void Beep(UINT /*type*/) {}
    // A tone (Beep(frequency, duration)); the null driver keeps the latest for TakeTones.
    virtual void Tone(DWORD frequencyHz, DWORD durationMs);

    // Modal questions: whether a person sees them, and the driver's turn while a thread waits for
    // messages (a driver with an event loop of its own runs it here; at most timeoutMs).
    virtual bool CanShowToPerson() const { return false; }
    virtual void ModalLoopStarted(HWND /*dialog*/) {}
    virtual void ModalLoopEnded(HWND /*dialog*/) {}
    // A driver with an event loop of its own answers true; then a thread that waits for messages
    // calls Idle (at most timeoutMs, 10 ms or less) instead of sleeping, and every post or send to
    // a thread calls Wake(threadId) so that Idle can end early.
    virtual bool HasEventLoop() const { return false; }
    virtual void Idle(DWORD /*timeoutMs*/) {}
    virtual void Wake(DWORD /*threadId*/) {}
};

// The tones the null driver was asked for since the last call (at most the latest 256).
struct ToneRecord {
    DWORD frequencyHz;
    DWORD durationMs;
};
std::vector<ToneRecord> TakeTones();

// The driver in use (the null driver until one is chosen). Safe from any thread.
DisplayDriver& Driver();
// Installs a driver (null: the null driver) and returns the previous one.
std::unique_ptr<DisplayDriver> SetDisplayDriver(std::unique_ptr<DisplayDriver> driver);

// Drivers other than null register a maker under their name (e.g. "qt").
using DriverMaker = std::unique_ptr<DisplayDriver> (*)();
void RegisterDisplayDriver(const char* name, DriverMaker maker);
// Chooses by HALVO_DISPLAY (default: "qt" when registered and a display is available, else null);
// logs a line when the asked-for driver is not built in. The window system calls it once, when
// the first thread queue is made; calling it again chooses again.
void ChooseDisplayDriverFromEnvironment();

}  // namespace winsys
