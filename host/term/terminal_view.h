// The terminal's window contents: draws the session's screen (renditions, colours, line sizes,
// the cursor, the scroll-back), turns keys, the mouse and the wheel into input, selection, copy
// and paste, and paints at most once a display frame however fast the program writes.
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "host/term/session.h"

namespace halvoterm {

class TerminalView : public QWidget {
    Q_OBJECT

public:
    TerminalView(Session& session, int fontSize, QWidget* parent = nullptr);

    // Starts taking what the program writes.
    void Attach();
    // Takes in what the program has written so far, as when it becomes readable.
    void TakeOutput() { Readable(); }
    // Stops watching the program's terminal (before it is closed).
    void Detach();
    void SetFontSize(int points);
    int FontSize() const { return fontSize_; }
    // The widget size that holds the grid exactly.
    QSize SizeForGrid(int columns, int rows) const;
    QSize CellSize() const { return {cellWidth_, cellHeight_}; }
    QSize sizeHint() const override;

    void CopySelection(bool toClipboard);
    void PasteClipboard(bool fromSelection);
    // Lines back from the live screen shown at the top (0: the live screen).
    int ScrollOffset() const { return scrollOffset_; }
    void ScrollBy(int rows);

Q_SIGNALS:
    // The emulation changed its own size (132 columns, CSI 8 t): the window should fit the grid.
    void GridSizeRequested(int columns, int rows);
    void ProgramEnded();
    void JobsFinished();
    void WindowRequest();  // iconify, move: see the host window record

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A place in the history and the screen together: line numbers stay with their text as it
    // scrolls into the history.
    struct PLACE {
        long long line = 0;
        int column = 0;
        bool operator<(const PLACE& o) const { return line != o.line ? line < o.line : column < o.column; }
        bool operator==(const PLACE& o) const { return line == o.line && column == o.column; }
    };

    void Readable();
    void AfterOutput(bool received);
    void RequestFrame();
    void UpdateMetrics();
    PLACE PlaceAt(QPoint point) const;
    long long TopLine() const;  // the line shown in the first row
    // A row of the history or the screen by line number; null when there is none.
    const vekhost::CELL* LineCells(long long line, int& columns, int& lineSize) const;
    bool Selected(long long line, int column) const;
    QString SelectedText() const;
    void DrawRow(QPainter& p, int y, const vekhost::CELL* cells, int columns, int lineSize, long long line);

    Session& session_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QSocketNotifier> writable_;  // on while input waits for the program
    void WatchPendingOutput();
    QFont font_;
    int fontSize_;
    int cellWidth_ = 8, cellHeight_ = 16, ascent_ = 12;
    int scrollOffset_ = 0;
    long long pushedSeen_ = 0;

    QTimer frameTimer_;
    QElapsedTimer sinceFrame_;
    int frameMs_ = 16;

    QTimer blinkTimer_;
    bool blinkOn_ = true;
    bool focused_ = false;
    QTimer bellTimer_;
    bool bellFlash_ = false;

    bool selecting_ = false;
    bool hasSelection_ = false;
    PLACE anchor_, extent_;
};

}  // namespace halvoterm
