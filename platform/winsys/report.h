// Where the window system's reports go: misuse (a destroyed handle, an unknown class in a
// template, a send to a thread that has ended, ...) and the log lines of questions nobody was
// there to answer. The class library routes them into its log and assertion reports; until it
// does, faults go to standard error. Tests install their own sink to see them.
#pragma once

#include <string>

namespace winsys {

enum class ReportKind {
    Fault,  // misuse or bad input: the call failed or was refused
    Log,    // a diagnostic line (questions answered by nobody, driver choice)
};

using ReportSink = void (*)(ReportKind kind, const std::string& text);
// Installs a sink (null: the default); returns the previous one. Safe from any thread.
ReportSink SetReportSink(ReportSink sink);
void Report(ReportKind kind, const std::string& text);

}  // namespace winsys
