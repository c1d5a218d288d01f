// The widget of a window that draws itself (the program's own classes, dialogs): it paints what
// the window drew through its contexts (winsys::Drawing), over the background its WM_CTLCOLOR*
// answer or class chose.
#pragma once

#include <QPainter>
#include <QWidget>
#include <vector>

#include "platform/winsys/drawing.h"

namespace winsys::qt {

class Canvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Replays drawing operations in the painter's coordinates (a widget's client pixels).
void PaintDrawing(QPainter& painter, const std::vector<DrawOp>& ops, QWidget* styleSource);
QColor QtColour(COLORREF colour);

}  // namespace winsys::qt
