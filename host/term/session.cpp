/*
 * Joins the emulation plug-in to a child program on a pseudo-terminal. The constructor loads the
 * module, creates a vekhost::Terminal and starts it with an options string; StartProgram then runs
 * the command, or the user's shell, with TERM, COLUMNS and LINES set. Pump reads the child's
 * output into Feed, and after every call into the emulation AfterCall sends the emulation's
 * replies to the child, appends captured text to the log and gathers printer-job data. Keys and
 * pastes go out through Send, which queues bytes in pending_ and writes only what the terminal
 * accepts at that moment. SyncTerminalSize keeps the pty's size in step with the screen buffer.
 */
#include "host/term/session.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/codepages.h"
#include "host/options_page.h"
#include "platform/winsys/win_constants.h"
#include "plavan/emulations.h"

namespace halvoterm {

namespace {

// Output is read from the pty in chunks of 64 KiB.
constexpr std::size_t kReadSize = 1 << 16;
// A printer job keeps at most this much text: a program that prints without end costs no more.
constexpr std::size_t kJobLimit = 4 << 20;
// Input the program has not read yet: pastes of this size still go through whole.
constexpr std::size_t kPendingLimit = 16 << 20;

// Only the first of these variables that is set and non-empty decides, as in the C library's order
// of precedence. With LC_ALL=C and LANG ending in .UTF-8, the result is false.
bool LocaleIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            const std::string v = value;
            return v.find("UTF-8") != std::string::npos || v.find("utf8") != std::string::npos ||
                   v.find("UTF8") != std::string::npos || v.find("utf-8") != std::string::npos;
        }
    }
    return false;
}

}  // namespace

// Cell value 0 is shown as a space, and values from 0x100 up are taken as they are. Smaller values
// are bytes decoded through the cell's own code page, or the session's code page when the cell's
// is 0.
char16_t ShownChar(const vekhost::CELL& cell, int sessionCodePage) {
    if (cell.ch == 0) return u' ';
    if (cell.ch >= 0x100) return cell.ch;
    return vekhost::ByteToWide(cell.codepage ? cell.codepage : sessionCodePage,
                               static_cast<unsigned char>(cell.ch));
}

std::string UserShell() {
    // SHELL is used only when it is an absolute path; otherwise the passwd entry is tried, then
    // /bin/sh.
    if (const char* shell = std::getenv("SHELL"); shell && *shell == '/') return shell;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_shell && *pw->pw_shell == '/')
        return pw->pw_shell;
    return "/bin/sh";
}

Session::Session(const TERMSETTINGS& settings)
    : settings_(settings), scrollBack_(std::max(1, settings.scrollBackRows)), readBuffer_(kReadSize) {
    std::string loadError;
    if (!settings_.module.empty()) {
        module_ = vekhost::PluginModule::Load(settings_.module.c_str(), &loadError);
    } else {
        // Beside the program first (where an installation puts it), then the build's own.
        module_ = vekhost::PluginModule::Load("plavan", &loadError);
#ifdef PLAVAN_MODULE_PATH
        // When both load attempts fail, loadError holds the reason from the last attempt.
        if (!module_) module_ = vekhost::PluginModule::Load(PLAVAN_MODULE_PATH, &loadError);
#endif
    }
    if (!module_) {
        error_ = "cannot load the emulation module: " + loadError;
        return;
    }
    int emulation = settings_.emulation;
    // The emulation is checked against the module before any terminal is built for it.
    if (module_->IndexOf(emulation) < 0) {
        error_ = "the module does not offer emulation " + std::string(plavan::EmulationName(emulation));
        return;
    }
    vekhost::Terminal::SETTINGS host;
    host.columns = settings_.columns;
    host.rows = settings_.rows;
    terminal_ = std::make_unique<vekhost::Terminal>(*module_, emulation, host);
    if (!terminal_->HasInstance()) {
        error_ = "the module created no instance";
        return;
    }
    // A live session keeps no per-call records; capture only while the user asks for it.
    terminal_->KeepCallRecords(false);
    terminal_->SetCapturing(false);
    terminal_->Screen().KeepScrolledRows(settings_.scrollBackRows > 0 ? &scrollBack_ : nullptr);

    options_ = settings_.options;
    if (options_.empty()) {
        const bool utf8Class = plavan::IsVt220Class(emulation) || plavan::IsLinuxClass(emulation);
        // Default options when none were stored or given. Example: VT220-class emulation 5 in a
        // UTF-8 locale gives "[5]{utf8}*"; any other locale gives "[5]*".
        options_ =
            "[" + std::to_string(emulation) + "]" + (utf8Class && LocaleIsUtf8() ? "{utf8}" : "") + "*";
    }
    terminal_->Start(options_.c_str());
    // utf8_ comes from the instance's nonzero answer to GetCapabilities(0x20) after Start, not
    // from the locale, and line decoding follows it.
    utf8_ = terminal_->Call([](EmulatorBase& e) { return e.GetCapabilities(0x20); }) != 0;
    terminal_->SetLineUtf8(utf8_);
    vekhost::HOSTWINDOW& window = terminal_->Window();
    window.SetTitle(settings_.title);
}

bool Session::EditOptions(HWND owner) {
    if (!HasInstance()) return false;
    std::string options = options_;
    // A copy is edited, so a cancelled page leaves options_ and the running instance untouched.
    if (vekhost::RunOptionsPage(*terminal_, module_->Handle(), owner, options) != IDOK) return false;
    options_ = options;
    terminal_->Call([&](EmulatorBase& e) { return e.SetOptions(options_.c_str()); });
    utf8_ = terminal_->Call([](EmulatorBase& e) { return e.GetCapabilities(0x20); }) != 0;
    terminal_->SetLineUtf8(utf8_);
    return true;
}

Session::~Session() {
    child_.Hangup();
    if (captureFile_) std::fclose(captureFile_);
}

std::string Session::TerminalType() {
    // The buffer starts empty, so an instance that writes no type gives an empty TERM value.
    char type[VEK_TEXTMAX] = "";
    terminal_->Call([&](EmulatorBase& e) { return e.GetTerminalType(0, type); });
    return type;
}

bool Session::StartProgram() {
    std::vector<std::string> command = settings_.command;
    if (command.empty()) command = {UserShell()};
    const vekhost::ScreenBuffer& s = Screen();
    std::vector<std::string> env = {"TERM=" + TerminalType(), "COLUMNS=" + std::to_string(s.Columns()),
                                    "LINES=" + std::to_string(s.Rows())};
    if (!child_.Start(command, s.Columns(), s.Rows(), env, &error_)) return false;
    // The size the pty was started with is remembered, so SyncTerminalSize resizes only after a
    // real change.
    ptyColumns_ = s.Columns();
    ptyRows_ = s.Rows();
    return true;
}

// Pending input is flushed first. The loop then reads until no data is waiting, the terminal is
// gone, or the deadline passes; the deadline is checked only after a chunk was fed, so a busy
// program still gets at least one chunk through. ended_ is never reset once set.
bool Session::Pump(std::chrono::steady_clock::time_point until) {
    FlushOutput();
    bool received = false;
    while (!ended_) {
        const long n = child_.Read(readBuffer_.data(), readBuffer_.size());
        if (n < 0) {
            ended_ = true;
            break;
        }
        if (n == 0) break;
        Feed(std::string_view(readBuffer_.data(), static_cast<std::size_t>(n)));
        received = true;
        if (std::chrono::steady_clock::now() >= until) break;
    }
    // Output can make the emulation change its grid, and the pty follows it here.
    if (received) SyncTerminalSize();
    return received;
}

void Session::Feed(std::string_view bytes) {
    // pasteWatch_ sees the raw output so Bracketed() can follow what the program asked for. When
    // Decode returns false, the raw bytes go to the terminal instead.
    pasteWatch_.Scan(bytes);
    if (utf8_ && decoder_.Decode(bytes, decoded_))
        terminal_->Feed(std::u16string_view(decoded_));
    else
        terminal_->Feed(bytes);
    AfterCall();
}

void Session::AfterCall() {
    std::string sent = terminal_->TakeSent();
    Send(sent);
    if (captureFile_) {
        const std::string captured = terminal_->TakeCapture();
        if (!captured.empty()) std::fwrite(captured.data(), 1, captured.size(), captureFile_);
    }
    // Printer jobs: their data is taken as it comes; a job that has ended goes to the window.
    const auto& jobs = terminal_->PrinterJobs();
    // jobText_ grows to match the job list; job handles are index plus 1. jobsSeen_ moves past a
    // closed job only when every job before it has been passed too.
    if (jobText_.size() < jobs.size()) jobText_.resize(jobs.size());
    for (std::size_t i = jobsSeen_; i < jobs.size(); ++i) {
        std::string data = terminal_->TakeJobData(static_cast<VEKJOB>(i + 1));
        std::string& text = jobText_[i];
        // Caps each job at kJobLimit (4 MiB). Example: with 10 bytes of room left and 100
        // arriving, 10 bytes are kept; once the job is full, nothing more is added.
        text.append(data, 0, std::min(data.size(), kJobLimit - std::min(kJobLimit, text.size())));
        if (!jobs[i].open) {
            finished_.push_back(FINISHEDJOB{std::move(text)});
            text.clear();
            if (i == jobsSeen_) ++jobsSeen_;
        }
    }
}

void Session::Key(const KEYINPUT& key) {
    const KEYEVENT ev = MakeKeyEvent(key);
    const int consumed = terminal_->Call([&](EmulatorBase& e) { return e.OnKey(&ev); });
    // The emulation's replies go out before any default key bytes.
    AfterCall();
    if (!consumed) {
        const std::string bytes = DefaultKeyBytes(key);
        // Default bytes are treated as UTF-8 text and re-encoded when the line is not in UTF-8.
        if (!bytes.empty()) Send(utf8_ ? bytes : Encode(QString::fromStdString(bytes).toStdU16String()));
    }
}

std::string Session::Encode(const std::u16string& text) const {
    if (utf8_) return QString::fromStdU16String(text).toStdString();
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        // ASCII passes through unchanged; other characters go through code page 1252, and any that
        // has no byte there is sent as '?'.
        const int b = c < 0x80 ? c : vekhost::WideToByte(1252, c);
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

void Session::Paste(const std::u16string& text) {
    std::u16string body;
    body.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // CRLF and a lone LF both become CR, and a lone CR is kept as it is: "a\r\nb\n" becomes
        // "a\rb\r".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        if (c == u'\n') {
            body += u'\r';
        } else if (c == 0x1B && pasteWatch_.Bracketed()) {
            // An ESC could end the bracket early and run what follows as typed commands.
            continue;
        } else {
            body += c;
        }
    }
    std::string bytes = Encode(body);
    // The bracket markers are added only while the program has bracketed paste turned on, and
    // after the ESC characters have been removed from the body.
    if (pasteWatch_.Bracketed()) bytes = "\x1b[200~" + bytes + "\x1b[201~";
    Send(bytes);
}

void Session::Send(const std::string& bytes) {
    if (bytes.empty()) return;
    // pending_ holds at most kPendingLimit (16 MiB); anything past that is counted in dropped_.
    // Example: with 5 bytes of room left, sending 8 bytes keeps 5 and drops 3.
    const std::size_t room = kPendingLimit - std::min(kPendingLimit, pending_.size());
    pending_.append(bytes, 0, std::min(room, bytes.size()));
    dropped_ += bytes.size() - std::min(room, bytes.size());
    FlushOutput();
}

void Session::FlushOutput() {
    if (pending_.empty()) return;
    // A partial write leaves the rest in pending_ for the next flush, which Pump does on every
    // pass.
    const long n = child_.WriteSome(pending_.data(), pending_.size());
    if (n < 0)
        pending_.clear();  // the program is gone
    else
        pending_.erase(0, static_cast<std::size_t>(n));
}

void Session::Resize(int columns, int rows) {
    // Out-of-range sizes are clamped, so 500 by 1 becomes 400 by 2. The profile and the buffer are
    // resized before the emulation is told about the new size.
    columns = std::clamp(columns, 2, 400);
    rows = std::clamp(rows, 2, 200);
    vekhost::ScreenBuffer& s = terminal_->Screen();
    if (columns != s.Columns() || rows != s.Rows()) {
        SESSIONPROFILEDATA& p = terminal_->Profile();
        p.columns = columns;
        p.rows = rows;
        s.Resize(columns, rows);
        terminal_->Call([&](EmulatorBase& e) { return e.Resize(columns, rows); });
        AfterCall();
    }
    SyncTerminalSize();
}

void Session::SyncTerminalSize() {
    const vekhost::ScreenBuffer& s = Screen();
    // The pty is touched only on a change; its resize makes the kernel send SIGWINCH.
    if (s.Columns() == ptyColumns_ && s.Rows() == ptyRows_) return;
    ptyColumns_ = s.Columns();
    ptyRows_ = s.Rows();
    child_.Resize(ptyColumns_, ptyRows_);
}

int Session::TakeBeeps() {
    // Returns only the beeps since the previous call, e.g. a total of 7 with 5 already seen gives
    // 2.
    const int beeps = terminal_->Beeps() - beepsSeen_;
    beepsSeen_ = terminal_->Beeps();
    return beeps;
}

bool Session::SetCaptureLog(const std::string& path) {
    if (captureFile_) {
        // Capture text that is still waiting is written to the old file before it closes; this
        // AfterCall also sends replies and collects job data.
        AfterCall();
        std::fclose(captureFile_);
        captureFile_ = nullptr;
    }
    terminal_->SetCapturing(false);
    if (path.empty()) return true;
    captureFile_ = std::fopen(path.c_str(), "ab");
    if (!captureFile_) return false;
    // Capture text taken before the file was opened is discarded, so the log starts from this
    // point. The file is opened for appending.
    terminal_->TakeCapture();
    terminal_->SetCapturing(true);
    return true;
}

bool Session::StartPrinterJob() {
    const bool opened = terminal_->OpenPrinterJob() != 0;
    // AfterCall collects whatever opening the job produced, including replies for the child.
    AfterCall();
    return opened;
}

void Session::EndPrinterJob() {
    terminal_->EndPrinterJob();
    AfterCall();
}

std::vector<FINISHEDJOB> Session::TakeFinishedJobs() {
    return std::exchange(finished_, {});
}

std::string Session::ScreenText() const {
    const vekhost::ScreenBuffer& s = Screen();
    // The first line is the size-and-cursor header, then one line per row with trailing spaces
    // removed, written as UTF-8.
    std::string text = "size " + std::to_string(s.Columns()) + " " + std::to_string(s.Rows()) + " cursor " +
                       std::to_string(s.CursorX()) + " " + std::to_string(s.CursorY()) + "\n";
    for (int r = 0; r < s.Rows(); ++r) {
        // Cells below 0x100 are bytes of their code page: shown as the characters they stand for.
        std::u16string row;
        for (int c = 0; c < s.Columns(); ++c) row += ShownChar(s.Cell(c, r), CodePage());
        while (!row.empty() && row.back() == u' ') row.pop_back();
        text += QString::fromStdU16String(row).toStdString();
        text += '\n';
    }
    return text;
}

}  // namespace halvoterm
