/*
 * Hosts one emulation instance from a plug-in module and gives it the host's operation tables.
 * ScreenOps draws into the ScreenBuffer and the window record, OutputOps and SendInputThunk
 * collect the bytes meant for the program in sent_, SessionOps steps through sequences, resizes
 * and opens or closes printer jobs, and static thunks take logging, printing, the answerback,
 * beeps, LEDs and emulation changes. The thunks carry no session, so the thread-local current
 * names the Terminal, and Current aborts when none is set. Create, SwitchEmulation and the
 * destructor enter the instance inside a CallScope themselves. A change of emulation is only
 * flagged, and it runs when the outermost CallScope ends. Records build up until ClearRecords.
 */
#include "host/terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/codepages.h"
#include "vostel/core/binary.h"

namespace vekhost {

namespace {

// The record functions of VekPublic carry no session; the host knows which session it is inside.
thread_local Terminal* current = nullptr;

// A character below 0x100 goes out as that single byte; any other is written as the UTF-8 of that
// one character.
void AppendBytes(std::string& out, const unsigned short* chars, int count) {
    for (int i = 0; i < count; ++i) {
        if (chars[i] < 0x100)
            out += static_cast<char>(chars[i]);
        else
            out += Utf8(chars + i, 1);
    }
}

}  // namespace

class Terminal::ScreenOps final : public VekScreen {
public:
    explicit ScreenOps(Terminal& t) : t_(t) {}
    int GetRowText(char* out, int* length, int column, int row, int codepage) override {
        ScreenBuffer& s = t_.screen_;
        // Null pointers or a row or column outside the screen give length 0 and return 0.
        if (!out || !length || row < 0 || row >= s.Rows() || column < 0 || column >= s.Columns()) {
            if (length) *length = 0;
            return 0;
        }
        // For example, on 80 columns, column 75 with *length 10 copies 5 characters.
        const int n = std::min(*length, s.Columns() - column);
        for (int i = 0; i < n; ++i) {
            const int b = WideToByte(codepage, s.Cell(column + i, row).ch);
            // A character that the code page has no byte for becomes '?'.
            out[i] = static_cast<char>(b < 0 ? '?' : b);
        }
        *length = n;
        return n;
    }
    void GetCursor(int* column, int* row) override {
        if (column) *column = t_.screen_.CursorX();
        if (row) *row = t_.screen_.CursorY();
    }
    void SetCodePage(int codepage) override { t_.screen_.codepage = codepage; }
    void SetCursor(int column, int row) override { t_.screen_.SetCursor(column, row); }
    void SetReverse(int on) override { t_.screen_.reverse = on; }
    void SetAttribute(int code) override { t_.screen_.SetAttribute(code); }
    void SizeChanged(int columns, int rows) override {
        // An unchanged size makes no Resize call.
        if (columns != t_.screen_.Columns() || rows != t_.screen_.Rows()) t_.screen_.Resize(columns, rows);
    }
    void ScrollRect(int left, int top, int right, int bottom, int count, int direction) override {
        t_.screen_.Scroll(left, top, right, bottom, count, direction);
    }
    void MoveChars(int sourceColumn, int sourceRow, int targetColumn, int targetRow, int count) override {
        t_.screen_.Move(sourceColumn, sourceRow, targetColumn, targetRow, count);
    }
    void FillChars(int character, int count, int column, int row, int /*attribute*/) override {
        t_.screen_.Fill(static_cast<unsigned short>(character), count, column, row);
    }
    void BlankChars(int column, int row, int count, int flag, int fill) override {
        t_.screen_.Blank(column, row, count, flag == 0, static_cast<unsigned short>(fill));
    }
    void WriteText(const unsigned short* chars, int count) override { t_.screen_.Write(chars, count); }
    void SetLineAttribute(int kind, int a, int b) override {
        switch (kind) {
            case 7:
                // With b of 0, a carries two 16-bit numbers: for example, 0x00180000 gives 0 and
                // 24.
                if (b == 0)
                    t_.screen_.ResetLineSizes(a & 0xFFFF, (a >> 16) & 0xFFFF);
                else
                    t_.screen_.SetLineSize(a, b);
                break;
            case 2:
                t_.window_.sniMode = a;
                break;
            case 8:
                t_.window_.minimized = a;
                break;
            case 9:
                t_.window_.moveA = a;
                t_.window_.moveB = b;
                break;
            // Kinds other than 7, 2, 8 and 9 are ignored.
            default:
                break;
        }
    }
    void ShowCursor(int visible) override { t_.screen_.cursorVisible = visible; }
    void SetCursorSize(int large, int shape) override {
        t_.screen_.cursorLarge = large;
        t_.screen_.cursorShape = shape;
    }
    void SetColors(int background, int foreground) override { t_.screen_.SetColors(background, foreground); }

private:
    Terminal& t_;
};

class Terminal::OutputOps final : public VekOutput {
public:
    explicit OutputOps(Terminal& t) : t_(t) {}
    int MetaAllowed() override { return t_.metaAllowed_ ? 1 : 0; }
    int Transmit(const char* bytes, int count) override {
        if (!bytes) return 0;
        // A negative count means the bytes end at a NUL.
        if (count < 0) count = static_cast<int>(std::strlen(bytes));
        t_.sent_.append(bytes, static_cast<std::size_t>(count));
        return count;
    }

private:
    Terminal& t_;
};

class Terminal::SessionOps final : public VekSession {
public:
    explicit SessionOps(Terminal& t) : t_(t) {}
    int AdvanceSequence(int* state, int character, int /*flag*/) override {
        // Outside a sequence only ESC and CSI can open one, in every emulation; the rest of the
        // text needs no step of the instance's recogniser.
        if (*state == 0 && (character & 0xFF) != 0x1B && (character & 0xFF) != 0x9B) return 0;
        return t_.emulator_->IsSequence(state, character);
    }
    int SetScreenSize(int columns, int rows) override {
        SESSIONPROFILEDATA& p = *t_.profile_;
        p.columns = columns;
        // Rows of -1 keep the current row count, so SetScreenSize(132, -1) gives 132 × 24 on a
        // 24-row screen; the profile, the screen and the instance all take the same size.
        if (rows != -1) p.rows = rows;
        t_.screen_.Resize(p.columns, p.rows);
        t_.emulator_->Resize(p.columns, p.rows);
        return 1;
    }
    VEKJOB PrinterControl(int code, int /*arg*/) override {
        // The plug-in asks for the open job around every run of text and every sequence: those
        // two questions stay free of the job list's bookkeeping.
        if (code == 0) return t_.job_;
        if (code == 3) {
            ++t_.textWithoutJob_;
            return 0;
        }
        return ChangeJob(code);
    }

private:
    [[gnu::noinline]] VEKJOB ChangeJob(int code) {
        switch (code) {
            case 4:
                // Job handles are 1-based indexes into jobs_, and 0 means no job; the entry is
                // only marked closed and is kept.
                if (t_.job_) t_.jobs_[static_cast<std::size_t>(t_.job_ - 1)].open = false;
                t_.job_ = 0;
                return 0;
            case 5:
                // An open job is returned as it stands; a new one opens only when none is open and
                // a printer is available, otherwise 0 is returned.
                if (!t_.job_ && t_.printerAvailable_) {
                    PRINTJOB job;
                    if (!t_.printFolder_.empty()) {
                        // Files are numbered by the count of jobs so far, so the third job is
                        // job3.prn; "wb" creates it empty before anything is appended.
                        job.path = t_.printFolder_ + "/job" + std::to_string(t_.jobs_.size() + 1) + ".prn";
                        // A job that cannot have its file is not opened: the printer is not there.
                        std::FILE* file = std::fopen(job.path.c_str(), "wb");
                        if (!file) return 0;
                        std::fclose(file);
                    }
                    t_.jobs_.push_back(std::move(job));
                    t_.job_ = static_cast<VEKJOB>(t_.jobs_.size());
                }
                return t_.job_;
            default:
                return 0;
        }
    }

    Terminal& t_;
};

class Terminal::CodePageOps final : public VekCodePages {
public:
    unsigned short ToWide(int codepage, int byte) override {
        return ByteToWide(codepage, static_cast<unsigned char>(byte));
    }
};

void HOSTWINDOW::SetTitle(std::string_view text) {
    // Longer text is cut to leave room for the NUL.
    const std::size_t n = std::min(text.size(), sizeof title - 1);
    std::memcpy(title, text.data(), n);
    title[n] = '\0';
}

// The previous Terminal is kept, so a scope nested inside another Terminal's scope puts it back on
// exit.
Terminal::CallScope::CallScope(Terminal* t) : previous_(current), terminal_(t) {
    current = t;
    ++t->depth_;
}

Terminal::CallScope::~CallScope() {
    // The instance may not be replaced while one of its operations runs.
    if (--terminal_->depth_ == 0 && terminal_->switchPending_) terminal_->SwitchEmulation();
    current = previous_;
}

namespace {

// Bytes to 16-bit characters, zero-extended: sixteen at a time where the processor has SSE2.
void WidenBytes(const char* in, std::size_t count, unsigned short* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Unpacking each byte with zero gives zero-extended 16-bit values, 8 from the low half and 8
    // from the high half.
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < count; ++i) out[i] = static_cast<unsigned char>(in[i]);
}

[[noreturn, gnu::cold, gnu::noinline]] void OutsideOperation() {
    std::fprintf(stderr, "vekhost: a host function was called outside an instance operation\n");
    std::abort();
}

}  // namespace

Terminal& Terminal::Current() {
    Terminal* const t = current;
    if (!t) [[unlikely]]
        OutsideOperation();
    return *t;
}

Terminal::Terminal(const PluginModule& module, int emulationNumber, SETTINGS settings)
    : module_(module),
      number_(emulationNumber),
      profile_(std::make_unique<SESSIONPROFILEDATA>()),
      screen_(settings.columns, settings.rows),
      screenOps_(std::make_unique<ScreenOps>(*this)),
      outputOps_(std::make_unique<OutputOps>(*this)),
      sessionOps_(std::make_unique<SessionOps>(*this)),
      codePageOps_(std::make_unique<CodePageOps>()) {
    SESSIONPROFILEDATA& p = *profile_;
    // The whole profile is zeroed before its fields are set, and sizeof_opts records the struct's
    // size.
    std::memset(&p, 0, sizeof p);
    p.sizeof_opts = sizeof(SESSIONPROFILEDATA);
    p.emulation = emulationNumber;
    // announced_ starts at the same number, so only a real change is counted as a switch.
    announced_ = emulationNumber;
    p.columns = screen_.Columns();
    p.rows = screen_.Rows();
    p.codepage = settings.codepage;
    p.capture_filter = settings.captureFilter;
    p.batch_scroll = settings.batchScroll;
    p.default_background = 0;
    p.default_foreground = 7;
    p.cursor_shape = 25;

    // The instance reaches window_ and owner_ through mainWindow_ and ownerWindow_, which vek_
    // points to.
    mainWindow_ = static_cast<VEKWINDOWRECORD*>(&window_);
    ownerWindow_ = static_cast<VEKWINDOWRECORD*>(&owner_);
    vek_.MainWindow = &mainWindow_;
    vek_.OwnerWindow = &ownerWindow_;
    vek_.popts = profile_.get();
    vek_.Screen = screenOps_.get();
    vek_.Output = outputOps_.get();
    vek_.Session = sessionOps_.get();
    vek_.CodePages = codePageOps_.get();
    vek_.PrintData = &PrintDataThunk;
    vek_.LogSequence = &LogSequenceThunk;
    vek_.LogText = &LogTextThunk;
    vek_.SendInput = &SendInputThunk;
    vek_.GetAnswerback = &GetAnswerbackThunk;
    vek_.Beep = &BeepThunk;
    vek_.EmulationChanged = &EmulationChangedThunk;
    vek_.SetLed = &SetLedThunk;
    vek_.ShowLeds = &ShowLedsThunk;
    // hostWords_ is what Create hands to the module's Initialize.
    hostWords_[0] = &vek_;

    // emulator_ stays null when the module has no such emulation.
    emulator_ = Create(emulationNumber);
}

Terminal::~Terminal() {
    if (emulator_) {
        CallScope scope(this);
        delete emulator_;
        emulator_ = nullptr;
        // The flag is cleared before the scope closes, so ~CallScope does not switch emulations on
        // the deleted instance.
        switchPending_ = false;
    }
}

EmulatorBase* Terminal::Create(int number) {
    const int index = module_.IndexOf(number);
    // An emulation that is not in the module returns nullptr without entering the module.
    if (index < 0) return nullptr;
    CallScope scope(this);
    return module_.Initialize(hostWords_, index);
}

void Terminal::Start(const char* options) {
    // The options are kept so that an instance made later by SwitchEmulation can be reset with
    // them.
    options_ = options ? options : "";
    Call([&](EmulatorBase& e) { return e.Reset(options); });
    if (options) Call([&](EmulatorBase& e) { return e.SetOptions(options); });
}

void Terminal::Feed(std::string_view bytes) {
    // feedBuffer_ is resized on each call rather than made anew.
    feedBuffer_.resize(bytes.size());
    WidenBytes(bytes.data(), bytes.size(), feedBuffer_.data());
    Call([&](EmulatorBase& e) {
        e.Receive(feedBuffer_.data(), static_cast<int>(feedBuffer_.size()));
        return 0;
    });
}

void Terminal::Feed(std::u16string_view chars) {
    feedBuffer_.assign(chars.begin(), chars.end());
    Call([&](EmulatorBase& e) {
        e.Receive(feedBuffer_.data(), static_cast<int>(feedBuffer_.size()));
        return 0;
    });
}

void Terminal::SwitchEmulation() {
    // The flag is cleared first; the scopes opened below then end with depth 0 and no pending
    // switch, so they do not call this again.
    switchPending_ = false;
    const int wanted = profile_->emulation;
    if (wanted == number_) return;
    // An instance that changed its emulation itself (as into VT52 mode and back) is kept: it
    // remembers where it came from.
    if (emulator_) {
        char current[VEK_TEXTMAX] = "";
        {
            CallScope scope(this);
            emulator_->GetDefaultOptions(current);
        }
        // For example, with wanted 4, an instance whose default options read "[4]*" already serves
        // emulation 4 and is kept.
        if (std::string_view(current) == "[" + std::to_string(wanted) + "]*") {
            number_ = wanted;
            return;
        }
    }
    // An emulation that the module lacks leaves the current instance in place.
    if (module_.IndexOf(wanted) < 0) return;
    {
        CallScope scope(this);
        delete emulator_;
        emulator_ = nullptr;
    }
    number_ = wanted;
    emulator_ = Create(wanted);
    // The new instance is reset with the options saved in Start.
    if (emulator_) Call([&](EmulatorBase& e) { return e.Reset(options_.c_str()); });
}

std::string Terminal::Capture() const {
    std::string out;
    AppendBytes(out, reinterpret_cast<const unsigned short*>(capture_.data()),
                static_cast<int>(capture_.size()));
    return out;
}

void Terminal::ClearRecords() {
    capture_.clear();
    sent_.clear();
    loggedSequences_.clear();
    loggedTexts_.clear();
    // Jobs are kept, with only their data cleared, so that open handles stay valid.
    for (PRINTJOB& job : jobs_) job.data.clear();
}

int Terminal::PrintDataThunk(VEKJOB job, const char* bytes, int count) {
    Terminal& t = Current();
    // The handle must lie between 1 and the number of jobs.
    if (job < 1 || job > static_cast<VEKJOB>(t.jobs_.size()) || !bytes || count < 0) return 0;
    PRINTJOB& printing = t.jobs_[static_cast<std::size_t>(job - 1)];
    printing.data.append(bytes, static_cast<std::size_t>(count));
    // Each call opens the file for appending; a write or close failure returns 0, though the bytes
    // are already kept in data.
    if (!printing.path.empty()) {
        std::FILE* file = std::fopen(printing.path.c_str(), "ab");
        const bool written = file && std::fwrite(bytes, 1, static_cast<std::size_t>(count), file) ==
                                         static_cast<std::size_t>(count);
        if (file && std::fclose(file) != 0) return 0;
        if (!written) return 0;
    }
    return count;
}

int Terminal::LogSequenceThunk(const char* bytes, int count) {
    Terminal& t = Current();
    if (!bytes || count < 0) return 0;
    // A host that only shows the screen keeps nothing: that case stays a test and a return.
    if (!t.capturing_ && !t.keepCalls_) return count;
    [&t, bytes, count]() __attribute__((noinline)) {
        if (t.capturing_)
            for (int i = 0; i < count; ++i)
                t.capture_ += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
        if (t.keepCalls_) t.loggedSequences_.emplace_back(bytes, static_cast<std::size_t>(count));
    }();
    return count;
}

int Terminal::LogTextThunk(const unsigned short* chars, int count) {
    Terminal& t = Current();
    if (!chars || count < 0) return 0;
    if (!t.capturing_ && !t.keepCalls_) return count;
    [&t, chars, count]() __attribute__((noinline)) {
        const std::u16string_view text(reinterpret_cast<const char16_t*>(chars),
                                       static_cast<std::size_t>(count));
        if (t.capturing_) t.capture_ += text;
        if (t.keepCalls_) t.loggedTexts_.emplace_back(text);
    }();
    return count;
}

int Terminal::SendInputThunk(const unsigned short* chars, int count) {
    Terminal& t = Current();
    if (!chars) return 0;
    // A negative count is measured up to a zero character.
    if (count < 0)
        for (count = 0; chars[count];) ++count;
    AppendBytes(t.sent_, chars, count);
    return count;
}

BINARY Terminal::GetAnswerbackThunk() {
    const SESSIONPROFILEDATA& p = *Current().profile_;
    // strnlen stops at the array's size, so an answerback that fills the array without a NUL is
    // still read correctly.
    return BINARY(p.answerback, static_cast<int>(strnlen(p.answerback, sizeof p.answerback)));
}

void Terminal::BeepThunk() {
    ++Current().beeps_;
}

void Terminal::EmulationChangedThunk() {
    Terminal& t = Current();
    // Every change is counted, also one that a later change in the same block undoes.
    if (t.profile_->emulation != t.announced_) ++t.switches_;
    t.announced_ = t.profile_->emulation;
    // The instance is replaced only when the outermost CallScope ends.
    t.switchPending_ = true;
}

void Terminal::SetLedThunk(int led, int on, int /*flag*/) {
    // led & 3 uses only the two low bits, so led 5 sets leds_[1].
    Current().leds_[led & 3] = on;
}

void Terminal::ShowLedsThunk(int flag) {
    Current().ledsShown_ = flag;
}

}  // namespace vekhost
