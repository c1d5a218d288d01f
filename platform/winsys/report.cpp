// The report sink: faults to standard error until the class library installs its own.

#include "platform/winsys/report.h"

#include <atomic>
#include <cstdio>

namespace winsys {
namespace {

void DefaultSink(ReportKind kind, const std::string& text) {
    if (kind == ReportKind::Fault) std::fprintf(stderr, "window system: %s\n", text.c_str());
}

std::atomic<ReportSink> g_sink{nullptr};

}  // namespace

ReportSink SetReportSink(ReportSink sink) {
    return g_sink.exchange(sink);
}

void Report(ReportKind kind, const std::string& text) {
    ReportSink sink = g_sink.load();
    (sink ? sink : DefaultSink)(kind, text);
}

}  // namespace winsys
