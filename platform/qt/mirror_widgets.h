// The Qt widget for each window class of the model (push button, check box, list, tree, ...) and
// how it is brought up to the model's state: text, check, items, selection, value, enabled and
// shown. The widgets never change state on their own; the model is the only source.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <string>

#include "platform/winsys/display_driver.h"
#include "platform/winsys/gdi.h"

namespace winsys::qt {

// Makes the widget of a window (parent: the parent window's widget; null for a top-level window).
QWidget* MakeMirror(const WindowInfo& info, QWidget* parent);
// Brings the widget up to the model's state of hwnd (on the window's own thread it also asks the
// control for what only messages tell: ranges, column headers, the open drop-down).
void RefreshMirror(HWND hwnd, QWidget* widget);
// The Qt font for a font of the model; the original platform's dialog-font names mean the
// system's dialog font.
QFont QtFont(const FontFace& asked);
// A caption as a label shows it: "&&" is "&", a single "&" marks the mnemonic and is dropped.
QString LabelText(const std::string& text);
// The picture of an icon or bitmap resource (stock icons as Qt's standard ones; null when unreadable).
QPixmap PictureOfSource(const IMAGESOURCE& source, QWidget* widget);
// Sends WM_PAINT to a shown window that draws itself (its widget a Canvas), on its own thread only,
// so what it draws reaches the widget.
void AskToPaint(HWND hwnd, QWidget* widget);
// The handle a widget shows, kept on the widget; null for widgets that are no window's.
HWND HandleOf(const QWidget* widget);

}  // namespace winsys::qt
