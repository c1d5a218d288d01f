// Text printed to a PDF file, page after page in a fixed-pitch font: the terminal's printer.
#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

namespace halvoterm {

// Printer data (bytes of code page 1252) as lines: CR LF and LF end lines, FF starts a new page
// (an empty line "\f" marks it), other control characters are dropped.
QStringList PrinterLines(std::string_view data);
// False when the file could not be written.
bool WriteTextPdf(const QString& path, const QStringList& lines, const QString& title);

// Jobs printed one after the other on a thread of their own, so that a long job never stops the
// window; a queue already full refuses further jobs (a program printing without end).
class PdfPrintQueue {
public:
    PdfPrintQueue() = default;
    ~PdfPrintQueue();  // finishes the jobs already queued
    PdfPrintQueue(const PdfPrintQueue&) = delete;
    PdfPrintQueue& operator=(const PdfPrintQueue&) = delete;

    // False when the queue is full and the job was dropped.
    bool Add(QString path, QStringList lines, QString title);

private:
    struct JOB {
        QString path, title;
        QStringList lines;
    };
    void Work();

    static constexpr std::size_t kMaxQueued = 4;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<JOB> jobs_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace halvoterm
