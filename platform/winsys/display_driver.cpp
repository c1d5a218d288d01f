// The null driver's measurements, the driver in use, and the choice by HALVO_DISPLAY.

#include "platform/winsys/display_driver.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/winsys/model.h"
#include "platform/winsys/report.h"

namespace winsys {
namespace {

// Holds the installed driver; null means the null driver answers. It is atomic so Driver can be
// read from any thread.
std::atomic<DisplayDriver*> g_driver{nullptr};

// Allocated once and never deleted, so it outlives static destructors that may still call Driver.
DisplayDriver& NullDriver() {
    static DisplayDriver* driver = new DisplayDriver;
    return *driver;
}

std::mutex& MakersMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// Maps registered makers by name, guarded by MakersMutex.
std::map<std::string, DriverMaker>& Makers() {
    static auto* makers = new std::map<std::string, DriverMaker>;
    return *makers;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é", stored as 0xC3 0xA9,
// counts as 1.
std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::mutex& TonesMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::vector<ToneRecord>& Tones() {
    static auto* tones = new std::vector<ToneRecord>;
    return *tones;
}

}  // namespace

void DisplayDriver::Tone(DWORD frequencyHz, DWORD durationMs) {
    std::lock_guard<std::mutex> lock(TonesMutex());
    // Keeps only the latest 256 tones; the oldest is dropped first.
    if (Tones().size() >= 256) Tones().erase(Tones().begin());
    Tones().push_back(ToneRecord{frequencyHz, durationMs});
}

std::vector<ToneRecord> TakeTones() {
    std::lock_guard<std::mutex> lock(TonesMutex());
    std::vector<ToneRecord> out;
    // Swapping empties the record, so each tone is returned exactly once.
    out.swap(Tones());
    return out;
}

// For example, 10 points give width 30/4 = 7 (8 at weight 600 or more), height 130/8 = 16, descent
// 4 and ascent 12. A size of 0 or below counts as 8.
FontMetrics DisplayDriver::MeasureFont(const FontFace& font) {
    int points = font.pointSize > 0 ? font.pointSize : 8;
    FontMetrics metrics;
    metrics.averageWidth = points * 3 / 4 + (font.weight >= 600 ? 1 : 0);
    metrics.height = points * 13 / 8;
    metrics.descent = metrics.height / 4;
    metrics.ascent = metrics.height - metrics.descent;
    return metrics;
}

SIZE DisplayDriver::MeasureText(const FontFace& font, std::string_view text) {
    FontMetrics metrics = MeasureFont(font);
    // Width is code points times the average width, so "abc" at 8 points measures 18 x 13.
    return SIZE{static_cast<LONG>(CodePoints(text) * static_cast<std::size_t>(metrics.averageWidth)),
                metrics.height};
}

DisplayDriver& Driver() {
    DisplayDriver* driver = g_driver.load(std::memory_order_acquire);
    return driver ? *driver : NullDriver();
}

std::unique_ptr<DisplayDriver> SetDisplayDriver(std::unique_ptr<DisplayDriver> driver) {
    // g_driver takes ownership of the new driver, and the previous one is handed back to the
    // caller.
    DisplayDriver* previous = g_driver.exchange(driver.release(), std::memory_order_acq_rel);
    return std::unique_ptr<DisplayDriver>(previous);
}

void ChooseDisplayDriverUnlessSet() {
    if (!g_driver.load(std::memory_order_acquire)) ChooseDisplayDriverFromEnvironment();
}

void RegisterDisplayDriver(const char* name, DriverMaker maker) {
    std::lock_guard<std::mutex> lock(MakersMutex());
    // A null name registers under the empty name. A second registration under the same name
    // replaces the first.
    Makers()[name ? name : ""] = maker;
}

void ChooseDisplayDriverFromEnvironment() {
    const char* asked = std::getenv("HALVO_DISPLAY");
    std::string name = asked && *asked ? asked : "";
    DriverMaker maker = nullptr;
    {
        std::lock_guard<std::mutex> lock(MakersMutex());
        // With HALVO_DISPLAY unset or empty, qt is chosen only when it is registered and DISPLAY
        // or WAYLAND_DISPLAY is non-empty. "null" picks no maker.
        if (name.empty()) {
            const char* display = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            bool haveDisplay = (display && *display) || (wayland && *wayland);
            auto qt = Makers().find("qt");
            if (haveDisplay && qt != Makers().end()) maker = qt->second;
        } else if (name != "null") {
            auto found = Makers().find(name);
            if (found != Makers().end()) maker = found->second;
        }
    }
    if (!name.empty() && name != "null" && !maker) {
        Report(ReportKind::Log,
               "HALVO_DISPLAY=" + name + ": no such display driver in this build; using null");
    }
    std::unique_ptr<DisplayDriver> driver = maker ? maker() : nullptr;
    if (maker && !driver) Report(ReportKind::Log, "display driver " + name + " could not start; using null");
    // The previous driver is destroyed here. A null driver pointer installs the null driver.
    SetDisplayDriver(std::move(driver)).reset();
}

}  // namespace winsys
