// Text printed to a PDF file, page after page in a fixed-pitch font: the terminal's printer.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

namespace halvoterm {

// Printer data (bytes of code page 1252) as lines: CR LF and LF end lines, FF starts a new page
// (an empty line "\f" marks it), other control characters are dropped.
QStringList PrinterLines(std::string_view data);
// False when the file could not be written.
bool WriteTextPdf(const QString& path, const QStringList& lines, const QString& title);

}  // namespace halvoterm
