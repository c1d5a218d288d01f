/*
 * Draws a Session's screen and scroll-back as a grid of fixed-size cells and turns keys, mouse,
 * wheel and clipboard actions into calls on the Session. Every line has one running number:
 * history lines lie below History().Pushed(), and live screen rows start there. scrollOffset_
 * counts how many rows the view is moved back into history. Attach must run once the program has
 * started, so that notifiers on the pseudo-terminal's master descriptor drive Readable and the
 * flushing of pending input. AfterOutput then updates the scroll position, bell, grid size and
 * window requests, and RequestFrame limits painting to about one frame per screen refresh.
 */
#include "host/term/terminal_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace halvoterm {

namespace {

constexpr int ATTR_BOLD = 1 << 1, ATTR_FAINT = 1 << 2, ATTR_UNDERLINE = 1 << 4, ATTR_BLINK = 1 << 5,
              ATTR_REVERSE = 1 << 7, ATTR_HIDDEN = 1 << 8;

// Line sizes as the emulation sets them: double-height top and bottom halves, double width.
constexpr int LINE_DOUBLE_TOP = 3, LINE_DOUBLE_BOTTOM = 4, LINE_DOUBLE_WIDTH = 6;

// The eight colours and their bright forms, indexed as the emulation's colour numbers.
const QColor kPalette[16] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Both double-height halves are also double width, so three line sizes draw each cell two cells
// wide.
int WidthScale(int lineSize) {
    return lineSize == LINE_DOUBLE_TOP || lineSize == LINE_DOUBLE_BOTTOM || lineSize == LINE_DOUBLE_WIDTH ? 2
                                                                                                          : 1;
}

// Stands in for every cell of a row that has no cells (past the history or the screen), so such
// rows paint as default blanks.
const vekhost::CELL kBlank{};

}  // namespace

// The widget is marked opaque because paintEvent fills every row itself. The blink timer toggles
// blinkOn_ every 530 ms for blinking text and the cursor. The single-shot frame timer defers a
// repaint, and the bell timer ends the bell flash.
TerminalView::TerminalView(Session& session, int fontSize, QWidget* parent)
    : QWidget(parent), session_(session), fontSize_(fontSize) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setMouseTracking(false);
    setCursor(Qt::IBeamCursor);
    UpdateMetrics();

    frameTimer_.setSingleShot(true);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { update(); });
    sinceFrame_.start();
    blinkTimer_.setInterval(530);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        blinkOn_ = !blinkOn_;
        update();
    });
    blinkTimer_.start();
    bellTimer_.setSingleShot(true);
    connect(&bellTimer_, &QTimer::timeout, this, [this] {
        bellFlash_ = false;
        update();
    });
}

// A 60 Hz screen gives 1000/60, so frameMs_ becomes 16 ms. Refresh rates below 20 keep the
// default. The write notifier stays off until input is pending. pushedSeen_ starts at the current
// count, so AfterOutput measures history growth from this point.
void TerminalView::Attach() {
    if (const QScreen* s = screen(); s && s->refreshRate() >= 20)
        frameMs_ = std::max(4, static_cast<int>(1000.0 / s->refreshRate()));
    notifier_ = std::make_unique<QSocketNotifier>(session_.Child().MasterFd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminalView::Readable);
    writable_ = std::make_unique<QSocketNotifier>(session_.Child().MasterFd(), QSocketNotifier::Write);
    writable_->setEnabled(false);
    connect(writable_.get(), &QSocketNotifier::activated, this, [this] {
        session_.FlushOutput();
        WatchPendingOutput();
    });
    pushedSeen_ = session_.History().Pushed();
}

// The width of 'M' is rounded up to whole pixels. For example, an advance of 7.2 gives cells 8
// pixels wide and 0.8 pixels of added letter spacing.
void TerminalView::UpdateMetrics() {
    font_ = QFont(QStringLiteral("DejaVu Sans Mono"));
    font_.setStyleHint(QFont::Monospace);
    font_.setPointSize(fontSize_);
    font_.setKerning(false);
    const QFontMetricsF fm(font_);
    const qreal advance = fm.horizontalAdvance(QLatin1Char('M'));
    cellWidth_ = std::max(1, static_cast<int>(std::ceil(advance)));
    // Runs are drawn as strings: the spacing makes each character take exactly one cell.
    font_.setLetterSpacing(QFont::AbsoluteSpacing, cellWidth_ - advance);
    cellHeight_ = std::max(1, static_cast<int>(std::ceil(fm.height())));
    ascent_ = static_cast<int>(std::round(fm.ascent()));
}

// After the font changes, the window is asked to keep the same columns and rows, so the pixel size
// follows the font instead of the grid following the window.
void TerminalView::SetFontSize(int points) {
    fontSize_ = std::clamp(points, 4, 96);
    UpdateMetrics();
    const vekhost::ScreenBuffer& s = session_.Screen();
    Q_EMIT GridSizeRequested(s.Columns(), s.Rows());
    update();
}

QSize TerminalView::SizeForGrid(int columns, int rows) const {
    return {columns * cellWidth_, rows * cellHeight_};
}

QSize TerminalView::sizeHint() const {
    return SizeForGrid(session_.Screen().Columns(), session_.Screen().Rows());
}

void TerminalView::Readable() {
    // A time slice of reading; the rest waits for the next turn of the event loop, so input and
    // painting keep their turns however fast the program writes.
    const bool received = session_.Pump(std::chrono::steady_clock::now() + std::chrono::milliseconds(8));
    AfterOutput(received);
}

// release() gives up ownership before deleteLater. That way the unique_ptr never deletes a
// notifier while its own signal is still running, and both pointers end up null, so a second
// Detach does nothing.
void TerminalView::Detach() {
    // Called also from a notifier's own signal: the notifiers go once it has returned.
    for (std::unique_ptr<QSocketNotifier>* n : {&notifier_, &writable_})
        if (*n) {
            (*n)->setEnabled(false);
            n->release()->deleteLater();
        }
}

// The write notifier is enabled only while bytes are waiting.
void TerminalView::WatchPendingOutput() {
    if (writable_) writable_->setEnabled(session_.HasPendingOutput());
}

// An ended program still has its last received output handled below. While the view is scrolled
// back, the offset grows by the lines pushed since the last call, so the same history stays in
// view. For example, an offset of 10 with 3 new lines becomes 13, capped at the history size.
void TerminalView::AfterOutput(bool received) {
    if (session_.Ended()) {
        Detach();
        Q_EMIT ProgramEnded();
    }
    WatchPendingOutput();
    if (!received) return;
    const long long pushed = session_.History().Pushed();
    if (scrollOffset_ > 0)
        scrollOffset_ = static_cast<int>(
            std::min<long long>(scrollOffset_ + (pushed - pushedSeen_), session_.History().Size()));
    pushedSeen_ = pushed;
    if (session_.TakeBeeps() > 0) {
        QApplication::beep();
        bellFlash_ = true;
        bellTimer_.start(100);
    }
    const vekhost::ScreenBuffer& s = session_.Screen();
    // The emulation changed its own grid (for example, to 132 columns), so the window is asked to
    // fit it.
    if (s.Columns() != width() / cellWidth_ || s.Rows() != height() / cellHeight_)
        Q_EMIT GridSizeRequested(s.Columns(), s.Rows());
    if (session_.HasFinishedJobs()) Q_EMIT JobsFinished();
    Q_EMIT WindowRequest();
    RequestFrame();
}

// Paints at once if a frame interval has passed since the last paint. Otherwise a single timer
// waits out the rest. For example, with frameMs_ 16 and 5 ms elapsed, it waits 11 ms, and further
// calls in the meantime reuse that pending timer.
void TerminalView::RequestFrame() {
    const qint64 since = sinceFrame_.elapsed();
    if (since >= frameMs_) {
        frameTimer_.stop();
        update();
    } else if (!frameTimer_.isActive()) {
        frameTimer_.start(static_cast<int>(frameMs_ - since));
    }
}

// With offset 0, the top line is the first row of the live screen.
long long TerminalView::TopLine() const {
    return session_.History().Pushed() - scrollOffset_;
}

const vekhost::CELL* TerminalView::LineCells(long long line, int& columns, int& lineSize) const {
    const vekhost::ScrollBack& h = session_.History();
    const vekhost::ScreenBuffer& s = session_.Screen();
    const long long pushed = h.Pushed();
    if (line >= pushed) {
        const long long row = line - pushed;
        if (row >= s.Rows()) return nullptr;
        columns = s.Columns();
        lineSize = s.LineSize(static_cast<int>(row));
        return &s.Cell(0, static_cast<int>(row));
    }
    const long long index = line - (pushed - h.Size());
    if (index < 0) return nullptr;
    columns = h.Columns(static_cast<int>(index));
    lineSize = h.LineSize(static_cast<int>(index));
    return h.Cells(static_cast<int>(index));
}

// The range runs from the smaller of anchor and extent (inclusive) to the larger (exclusive), so
// dragging in either direction works.
bool TerminalView::Selected(long long line, int column) const {
    if (!hasSelection_) return false;
    const PLACE here{line, column};
    const PLACE& from = std::min(anchor_, extent_);
    const PLACE& to = std::max(anchor_, extent_);
    return !(here < from) && here < to;
}

// Consecutive cells with the same colours and style are drawn as one run with a single drawText
// call. shown is the number of cells that fit on screen; for example, 80 visible cells on a
// double-width row give (80+1)/2 = 40 columns.
void TerminalView::DrawRow(QPainter& p, int y, const vekhost::CELL* cells, int columns, int lineSize,
                           long long line) {
    const int sx = WidthScale(lineSize);
    const bool doubleHeight = lineSize == LINE_DOUBLE_TOP || lineSize == LINE_DOUBLE_BOTTOM;
    const bool screenReverse = session_.Screen().reverse != 0;
    const int codepage = session_.CodePage();
    const int shown = std::min(columns, (width() / cellWidth_ + sx - 1) / sx);

    p.save();
    p.setClipRect(0, y, width(), cellHeight_);
    // The bottom half is moved up one cell, so that after the height is doubled its lower half
    // lands inside this row's clip.
    p.translate(0, lineSize == LINE_DOUBLE_BOTTOM ? y - cellHeight_ : y);
    p.scale(sx, doubleHeight ? 2 : 1);
    // Beyond the row's cells (a narrower history row, or half a double-width row): background.
    const QColor& screenBackground = kPalette[screenReverse ? 7 : 0];
    p.fillRect(QRect(0, 0, width(), cellHeight_), screenBackground);

    QString run;
    for (int c = 0; c < shown;) {
        const vekhost::CELL& first = cells ? cells[c] : kBlank;
        const auto colours = [&](const vekhost::CELL& cell, int column, QColor& fg, QColor& bg, int& style) {
            // Bold raises colours 0 to 7 to their bright forms. The cell's reverse is combined
            // with the screen's reverse by XOR, and selection flips the result once more. Hidden
            // text and blinking text in its off phase take the background colour, so only the box
            // shows.
            int f = cell.fg & 0x0F, b = cell.bg & 0x0F;
            if ((cell.attr & ATTR_BOLD) && f < 8) f += 8;
            bool reverse = ((cell.attr & ATTR_REVERSE) != 0) != screenReverse;
            if (Selected(line, column)) reverse = !reverse;
            if (reverse) std::swap(f, b);
            fg = kPalette[f];
            bg = kPalette[b];
            if (cell.attr & ATTR_FAINT) fg = fg.darker(150);
            if ((cell.attr & ATTR_HIDDEN) || ((cell.attr & ATTR_BLINK) && !blinkOn_)) fg = bg;
            style = cell.attr & (ATTR_BOLD | ATTR_UNDERLINE);
        };
        QColor fg, bg;
        int style;
        colours(first, c, fg, bg, style);
        run.clear();
        int end = c;
        for (; end < shown; ++end) {
            const vekhost::CELL& cell = cells ? cells[end] : kBlank;
            QColor f2, b2;
            int s2;
            colours(cell, end, f2, b2, s2);
            // The first cell always joins, since it is compared with its own colours; the first
            // differing cell ends the run.
            if (f2 != fg || b2 != bg || s2 != style) break;
            run += QChar(ShownChar(cell, codepage));
        }
        const QRect box(c * cellWidth_, 0, (end - c) * cellWidth_, cellHeight_);
        p.fillRect(box, bg);
        // An all-blank run needs no text, because the box fill already painted it; underline still
        // has to be drawn.
        if (!run.trimmed().isEmpty() || (style & ATTR_UNDERLINE)) {
            QFont f = font_;
            f.setBold((style & ATTR_BOLD) != 0);
            f.setUnderline((style & ATTR_UNDERLINE) != 0);
            p.setFont(f);
            p.setPen(fg);
            p.drawText(QPoint(c * cellWidth_, ascent_), run);
        }
        c = end;
    }
    p.restore();
}

// One extra row covers a partly visible last row. Rows without cells are painted blank at the
// screen's width. The cursor row shifts down by scrollOffset_ and is not drawn once it falls below
// the shown rows. An unfocused cursor is always drawn, as an outline.
void TerminalView::paintEvent(QPaintEvent*) {
    sinceFrame_.restart();
    QPainter p(this);
    const vekhost::ScreenBuffer& s = session_.Screen();
    const long long top = TopLine();
    const int rowsShown = height() / cellHeight_ + 1;
    for (int r = 0; r < rowsShown; ++r) {
        int columns = 0, lineSize = 0;
        const vekhost::CELL* cells = LineCells(top + r, columns, lineSize);
        DrawRow(p, r * cellHeight_, cells, cells ? columns : s.Columns(), cells ? lineSize : 0, top + r);
    }

    // The cursor, where the live screen shows it.
    const int cursorRow = s.CursorY() + scrollOffset_;
    const bool steady = session_.Host().Profile().steady_cursor != 0;
    if (s.cursorVisible && cursorRow < rowsShown && (steady || blinkOn_ || !focused_)) {
        const int sx = WidthScale(s.LineSize(s.CursorY()));
        // On double-width lines, both the column position and the box width are doubled.
        const QRect box(s.CursorX() * cellWidth_ * sx, cursorRow * cellHeight_, cellWidth_ * sx, cellHeight_);
        if (focused_) {
            const vekhost::CELL& cell = s.Cell(s.CursorX(), s.CursorY());
            p.fillRect(box, kPalette[7]);
            QFont f = font_;
            p.save();
            p.setClipRect(box);
            p.translate(box.x(), box.y());
            p.scale(sx, 1);
            p.setFont(f);
            p.setPen(kPalette[0]);
            p.drawText(QPoint(0, ascent_), QString(QChar(ShownChar(cell, session_.CodePage()))));
            p.restore();
        } else {
            p.setPen(kPalette[7]);
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
    // A translucent white wash over the whole view during the 100 ms after a bell.
    if (bellFlash_) p.fillRect(rect(), QColor(255, 255, 255, 60));
}

void TerminalView::resizeEvent(QResizeEvent*) {
    // Whatever fits in whole cells, but never less than 2 by 2; leftover pixels stay unused.
    const int columns = std::max(2, width() / cellWidth_), rows = std::max(2, height() / cellHeight_);
    session_.Resize(columns, rows);
    vekhost::HOSTWINDOW& w = session_.Host().Window();
    const QRect frame = window()->frameGeometry();
    w.left = frame.x();
    w.top = frame.y();
    w.width = width();
    w.height = height();
    // Resizing can shrink the history, so the offset is kept within it.
    scrollOffset_ = std::min(scrollOffset_, session_.History().Size());
    update();
}

bool TerminalView::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Every key is the terminal's but the window's own Ctrl+Shift shortcuts.
        const auto* k = static_cast<QKeyEvent*>(e);
        const auto mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        // Accepting the override makes Qt deliver the key as a key press instead of a shortcut.
        // Only exactly Ctrl+Shift, without Alt, stays free for shortcuts.
        if (mods != (Qt::ControlModifier | Qt::ShiftModifier)) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Tab and Backtab are handled here because QWidget::event would otherwise use them to move
        // focus.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(static_cast<QKeyEvent*>(e));
            return true;
        }
    }
    return QWidget::event(e);
}

void TerminalView::ScrollBy(int rows) {
    const int before = scrollOffset_;
    // Positive rows move back into history, and the offset is clamped to 0 through the history
    // size.
    scrollOffset_ = std::clamp(scrollOffset_ + rows, 0, session_.History().Size());
    if (scrollOffset_ != before) update();
}

void TerminalView::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const auto mods = e->modifiers();
    if ((mods & Qt::ShiftModifier) && !(mods & Qt::ControlModifier) &&
        (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // A page is the screen height less one row, so 24 rows scroll by 23 and one row overlaps.
        const int page = std::max(1, session_.Screen().Rows() - 1);
        ScrollBy(key == Qt::Key_PageUp ? page : -page);
        return;
    }
    if ((mods & Qt::ShiftModifier) && key == Qt::Key_Insert) {
        PasteClipboard(true);
        return;
    }
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
        case Qt::Key_AltGr:
        case Qt::Key_unknown:
            return;
        default:
            break;
    }
    // Any key except Alt, including one sent to the program, returns the view to the live screen.
    if (scrollOffset_ != 0 && key != Qt::Key_Alt) {
        scrollOffset_ = 0;
        update();
    }
    session_.Key(KEYINPUT{key, mods, e->text()});
    // Key may have left bytes waiting for the program, so the write notifier is re-armed here.
    WatchPendingOutput();
}

TerminalView::PLACE TerminalView::PlaceAt(QPoint point) const {
    const int row = std::max(0, point.y()) / cellHeight_;
    const long long line = TopLine() + row;
    int columns = 0, lineSize = 0;
    const vekhost::CELL* cells = LineCells(line, columns, lineSize);
    const int cellW = cellWidth_ * WidthScale(cells ? lineSize : 0);
    // The column is rounded to the nearest cell boundary. For example, with 8-pixel cells, x = 13
    // gives (13+4)/8 = 2, so a click in a cell's right half starts after it. Lines without cells
    // give column 0.
    const int column = std::clamp((std::max(0, point.x()) + cellW / 2) / cellW, 0, cells ? columns : 0);
    return PLACE{line, column};
}

void TerminalView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // A press only sets the anchor; hasSelection_ turns true once a move reaches a different
        // place.
        anchor_ = extent_ = PlaceAt(e->position().toPoint());
        selecting_ = true;
        hasSelection_ = false;
        update();
    } else if (e->button() == Qt::MiddleButton) {
        PasteClipboard(true);
    }
}

void TerminalView::mouseMoveEvent(QMouseEvent* e) {
    if (!selecting_) return;
    extent_ = PlaceAt(e->position().toPoint());
    hasSelection_ = !(anchor_ == extent_);
    update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !selecting_) return;
    selecting_ = false;
    // A drag copies to the selection buffer, or to the clipboard where there is no selection
    // buffer.
    if (hasSelection_) CopySelection(false);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The word under the pointer: characters that are not blanks.
    PLACE at = PlaceAt(e->position().toPoint());
    int columns = 0, lineSize = 0;
    const vekhost::CELL* cells = LineCells(at.line, columns, lineSize);
    if (!cells) return;
    const int codepage = session_.CodePage();
    const auto blank = [&](int c) {
        return c < 0 || c >= columns || QChar(ShownChar(cells[c], codepage)).isSpace();
    };
    // Unlike PlaceAt, the column here is truncated rather than rounded, and capped at the last
    // cell.
    int c = std::min(static_cast<int>(e->position().x()) / (cellWidth_ * WidthScale(lineSize)), columns - 1);
    if (blank(c)) return;
    int from = c, to = c;
    while (!blank(from - 1)) --from;
    while (!blank(to + 1)) ++to;
    anchor_ = PLACE{at.line, from};
    // The selection end is exclusive, so it is one past the word's last character.
    extent_ = PLACE{at.line, to + 1};
    hasSelection_ = true;
    selecting_ = false;
    CopySelection(false);
    update();
}

QString TerminalView::SelectedText() const {
    if (!hasSelection_) return {};
    const PLACE from = std::min(anchor_, extent_), to = std::max(anchor_, extent_);
    const int codepage = session_.CodePage();
    QString text;
    for (long long line = from.line; line <= to.line; ++line) {
        int columns = 0, lineSize = 0;
        const vekhost::CELL* cells = LineCells(line, columns, lineSize);
        QString row;
        const int first = line == from.line ? from.column : 0;
        // Every line but the last loses its trailing spaces and gets a newline, and the last line
        // stops at to.column. A line without cells contributes only its newline.
        const int last = line == to.line ? std::min(to.column, columns) : columns;
        for (int c = first; cells && c < last; ++c) row += QChar(ShownChar(cells[c], codepage));
        if (line != to.line) {
            while (row.endsWith(QLatin1Char(' '))) row.chop(1);
            row += QLatin1Char('\n');
        }
        text += row;
    }
    return text;
}

void TerminalView::CopySelection(bool toClipboard) {
    const QString text = SelectedText();
    if (text.isEmpty()) return;
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
    // The text always goes to the selection buffer where one exists. It goes to the clipboard as
    // well when asked to, or when there is no selection buffer.
    if (toClipboard || !clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Clipboard);
}

void TerminalView::PasteClipboard(bool fromSelection) {
    QClipboard* clipboard = QApplication::clipboard();
    const QString text = clipboard->text(
        fromSelection && clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
    if (text.isEmpty()) return;
    // A paste returns the view to the live screen; an empty clipboard changes nothing.
    scrollOffset_ = 0;
    session_.Paste(text.toStdU16String());
    WatchPendingOutput();
}

void TerminalView::wheelEvent(QWheelEvent* e) {
    // A positive delta, with the wheel turned away from the user, scrolls back into history. A
    // delta smaller than 40 in size moves nothing.
    const int notches = e->angleDelta().y() / 40;  // three rows a notch
    if (notches) ScrollBy(notches);
    e->accept();
}

void TerminalView::focusInEvent(QFocusEvent*) {
    // Focus changes only how the cursor is drawn and whether it blinks.
    focused_ = true;
    update();
}

void TerminalView::focusOutEvent(QFocusEvent*) {
    focused_ = false;
    update();
}

}  // namespace halvoterm
