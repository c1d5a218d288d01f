// One running terminal: the emulation instance on the reference host's screen, the program on its
// pseudo-terminal, and what goes between them (received bytes in large reads, decoded when the
// emulation takes UTF-8; keys, pastes and replies towards the program; the capture log and the
// printer jobs). No window: the view draws what this holds.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin_module.h"
#include "host/scroll_back.h"
#include "host/term/key_events.h"
#include "host/term/pty_child.h"
#include "host/term/term_settings.h"
#include "host/term/utf8_decoder.h"
#include "host/terminal.h"

namespace halvoterm {

// A printer job that has ended: its text, to be printed (as PDF) by the window.
struct FINISHEDJOB {
    std::string text;
};

class Session {
public:
    // Loads the module and creates the instance; Error() says why when HasInstance() is false.
    explicit Session(const TERMSETTINGS& settings);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool HasInstance() const { return terminal_ && terminal_->HasInstance(); }
    const std::string& Error() const { return error_; }
    // Starts the program (the settings' command or the user's shell).
    bool StartProgram();

    vekhost::Terminal& Host() { return *terminal_; }
    const vekhost::ScreenBuffer& Screen() const { return const_cast<Session*>(this)->terminal_->Screen(); }
    const vekhost::ScrollBack& History() const { return scrollBack_; }
    PtyChild& Child() { return child_; }
    const std::string& Options() const { return options_; }
    // Runs the emulation's options page (a dialog of the window system) over owner; on OK the
    // instance takes the page's options string. True when the options were changed.
    bool EditOptions(HWND owner = nullptr);
    int CodePage() const { return const_cast<Session*>(this)->terminal_->Profile().codepage; }
    std::string TerminalType();

    // Reads what the program wrote until nothing is left or the time is up, feeding it to the
    // instance; true when anything was received. Ended() once the program's side has closed.
    bool Pump(std::chrono::steady_clock::time_point until);
    bool Ended() const { return ended_; }

    // A key: through the instance's OnKey, the default bytes when it declines.
    void Key(const KEYINPUT& key);
    // Pasted text, with the bracketing markers when the program asked for them.
    void Paste(const std::u16string& text);
    bool BracketedPaste() const { return pasteWatch_.Bracketed(); }
    // Bytes straight to the program. What its terminal cannot take now waits here (up to a
    // limit, beyond which input is dropped), so a program that reads nothing never blocks us.
    void Send(const std::string& bytes);
    bool HasPendingOutput() const { return !pending_.empty(); }
    void FlushOutput();
    std::size_t DroppedOutput() const { return dropped_; }

    // The window's new size in cells: the instance, the screen and the pseudo-terminal.
    void Resize(int columns, int rows);
    // The emulation's own size changes (132 columns, CSI 8 t) reach the pseudo-terminal here.
    void SyncTerminalSize();

    // Beeps since the last call.
    int TakeBeeps();

    // Capture log into a file (appended), or off with an empty path. False when it cannot open.
    bool SetCaptureLog(const std::string& path);
    bool Capturing() const { return captureFile_ != nullptr; }
    // Printer-controller mode from the user's side.
    bool StartPrinterJob();
    void EndPrinterJob();
    bool PrinterJobOpen() { return terminal_->OpenJob() != 0; }
    std::vector<FINISHEDJOB> TakeFinishedJobs();
    bool HasFinishedJobs() const { return !finished_.empty(); }

    // The screen as text: a line "size C R cursor X Y" and then each row.
    std::string ScreenText() const;

private:
    void Feed(std::string_view bytes);
    void AfterCall();  // hands on replies, capture and printer data
    std::string Encode(const std::u16string& text) const;

    TERMSETTINGS settings_;
    std::string error_;
    std::unique_ptr<vekhost::PluginModule> module_;
    std::unique_ptr<vekhost::Terminal> terminal_;
    vekhost::ScrollBack scrollBack_;
    PtyChild child_;
    std::string options_;
    bool utf8_ = false;
    Utf8Decoder decoder_;
    std::u16string decoded_;
    PasteModeWatch pasteWatch_;
    std::vector<char> readBuffer_;
    bool ended_ = false;
    int beepsSeen_ = 0;
    int ptyColumns_ = 0, ptyRows_ = 0;
    std::FILE* captureFile_ = nullptr;
    std::vector<std::string> jobText_;  // by job number - 1
    std::size_t jobsSeen_ = 0;
    std::vector<FINISHEDJOB> finished_;
    std::string pending_;  // for the program, not yet taken by its terminal
    std::size_t dropped_ = 0;
};

// What a cell shows: characters below 0x100 are bytes of the cell's code page (0: the session's).
char16_t ShownChar(const vekhost::CELL& cell, int sessionCodePage);

// The user's shell: $SHELL, the password database's, or /bin/sh.
std::string UserShell();

}  // namespace halvoterm
