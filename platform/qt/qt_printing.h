// Printing under the Qt driver: the print question is Qt's print dialog when a person can see it
// (a cancelled dialog prints nothing), else the PDF file; the device draws through a QPainter on
// the chosen QPrinter, in the asked-for face or, when the system lacks it, its fixed-pitch font.
#pragma once

#include <memory>

#include "platform/print_device.h"

class QPrinter;

namespace winsys::qt {

void InstallQtPrintQuestion();
// A device over a printer (owned from now on); tests give one in PDF mode.
std::unique_ptr<platform::PrintDevice> OpenQtPrintDevice(std::unique_ptr<QPrinter> printer);

}  // namespace winsys::qt
