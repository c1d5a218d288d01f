/*
 * Turns printer bytes into lines and draws lines onto A4 PDF pages, either directly or on a worker
 * thread. PrinterLines reads the bytes as code page 1252, expands tabs to the next multiple of 8
 * and puts a "\f" entry at each form feed. WriteTextPdf draws each line in a 9-point monospace
 * font and starts a new page at "\f" or once y has passed the page height. PdfPrintQueue keeps at
 * most kMaxQueued waiting jobs under a mutex. The first Add starts the worker, which writes one
 * job at a time with the lock released; the destructor sets stop_ and joins, and the worker ends
 * only when no jobs are left.
 */
#include "host/term/text_pdf.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "host/codepages.h"

namespace halvoterm {

QStringList PrinterLines(std::string_view data) {
    QStringList lines;
    QString line;
    // pending is true while the line holds text not yet added, so "\n\f" adds no blank line before
    // the page mark.
    bool pending = false;
    for (const char ch : data) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\n') {
            lines << line;
            line.clear();
            pending = false;
        } else if (b == '\f') {
            if (pending) lines << line;
            line.clear();
            lines << QStringLiteral("\f");
            pending = false;
        } else if (b == '\t') {
            // For example, "three" has 5 characters, so 3 spaces move it to column 8: "three   x".
            line += QStringLiteral("        ").left(8 - line.size() % 8);
            pending = true;
        } else if (b >= 0x20 && b != 0x7F) {
            line += QChar(vekhost::ByteToWide(1252, b));
            pending = true;
        }
    }
    if (pending) lines << line;
    return lines;
}

bool WriteTextPdf(const QString& path, const QStringList& lines, const QString& title) {
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("halvoterm"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter p;
    if (!p.begin(&writer)) return false;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(9);
    p.setFont(font);
    const QFontMetrics fm(font, &writer);
    const int lineHeight = fm.lineSpacing();
    const int pageHeight = writer.height();
    int y = fm.ascent();
    for (const QString& line : lines) {
        // The check comes before drawing, so a line whose baseline would fall below the page goes
        // at the top of a new page instead.
        if (line == QStringLiteral("\f") || y > pageHeight) {
            writer.newPage();
            y = fm.ascent();
            if (line == QStringLiteral("\f")) continue;
        }
        p.drawText(0, y, line);
        y += lineHeight;
    }
    return p.end();
}

PdfPrintQueue::~PdfPrintQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool PdfPrintQueue::Add(QString path, QStringList lines, QString title) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only jobs still waiting count, because the worker pops a job before writing it; one more
        // job can be in progress.
        if (jobs_.size() >= kMaxQueued) return false;
        jobs_.push_back(JOB{std::move(path), std::move(title), std::move(lines)});
        // The worker is started under the lock, so only one is ever made.
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    }
    wake_.notify_one();
    return true;
}

void PdfPrintQueue::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // After stop_ is set, the worker still drains the queue and returns only when it is empty.
        if (jobs_.empty()) return;  // stopped with nothing left
        JOB job = std::move(jobs_.front());
        jobs_.pop_front();
        // The lock is released during the write, so Add can queue or refuse jobs meanwhile.
        lock.unlock();
        // A file that cannot be written loses that job only; the window said where it went.
        WriteTextPdf(job.path, job.lines, job.title);
        lock.lock();
    }
}

}  // namespace halvoterm
