// Drawing operations replayed with a QPainter.

#include "platform/qt/canvas.h"

#include <QFontMetrics>
#include <QPaintEvent>

#include "platform/qt/mirror_widgets.h"

namespace winsys::qt {
namespace {

// Pen styles other than dash, dot and null become a solid line.
QPen PenOf(const DrawOp& op) {
    if (op.penStyle == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(QtColour(op.penColour));
    pen.setWidth(op.penWidth);
    pen.setStyle(op.penStyle == PS_DASH ? Qt::DashLine : op.penStyle == PS_DOT ? Qt::DotLine : Qt::SolidLine);
    // Square ends cover the pixels the line's own width reaches, as a one-pixel line does.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void PaintLine(QPainter& painter, const DrawOp& op) {
    painter.setPen(PenOf(op));
    QPoint from(op.rect.left, op.rect.top), to(op.rect.right, op.rect.bottom);
    // The end point is not drawn: a line stops one pixel before it.
    QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    if (from == to) return;
    QPoint last = to - step;
    // A line one pixel long, such as (0,0) to (1,1), leaves only its start point.
    if (from == last)
        painter.drawPoint(from);
    else
        painter.drawLine(from, last);
}

void PaintText(QPainter& painter, const DrawOp& op) {
    QFont font = QtFont(op.font);
    QFontMetrics metrics(font);
    QString text = QString::fromUtf8(op.text.data(), static_cast<qsizetype>(op.text.size()));
    int width = metrics.horizontalAdvance(text);
    int x = op.rect.left, top = op.rect.top;
    // Masking with TA_CENTER and TA_BASELINE isolates the horizontal and vertical alignment
    // choices; left and top need no shift.
    UINT horizontal = op.align & TA_CENTER;
    if (horizontal == TA_CENTER)
        x -= width / 2;
    else if (horizontal == TA_RIGHT)
        x -= width;
    // With ascent 12, a baseline at y 100 puts the cell's top at 88.
    UINT vertical = op.align & TA_BASELINE;
    if (vertical == TA_BASELINE)
        top -= metrics.ascent();
    else if (vertical == TA_BOTTOM)
        top -= metrics.height();
    if (op.opaque) painter.fillRect(QRect(x, top, width, metrics.height()), QtColour(op.backColour));
    painter.setFont(font);
    painter.setPen(QtColour(op.textColour));
    // drawText takes the baseline, hence top plus ascent.
    painter.drawText(QPoint(x, top + metrics.ascent()), text);
}

void PaintImage(QPainter& painter, const DrawOp& op, QWidget* styleSource) {
    QRect target(op.rect.left, op.rect.top, op.rect.right - op.rect.left, op.rect.bottom - op.rect.top);
    if (target.isEmpty()) return;
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    // Shifts so the source point lands on the target's corner: target left 10 and sourceX 4
    // translate by 6.
    painter.translate(target.left() - op.sourceX, target.top() - op.sourceY);
    if (op.hasSource) painter.drawPixmap(0, 0, PictureOfSource(op.source, styleSource));
    if (op.picture) PaintDrawing(painter, *op.picture, styleSource);
    // Restoring drops the clip and translation, so later operations are unaffected.
    painter.restore();
}

}  // namespace

QColor QtColour(COLORREF colour) {
    // COLORREF keeps red in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void PaintDrawing(QPainter& painter, const std::vector<DrawOp>& ops, QWidget* styleSource) {
    // Operations paint in order, later ones over earlier ones; a nested picture recurses through
    // here.
    for (const DrawOp& op : ops) {
        QRect area(op.rect.left, op.rect.top, op.rect.right - op.rect.left, op.rect.bottom - op.rect.top);
        switch (op.kind) {
            case DrawOp::Kind::Line:
                PaintLine(painter, op);
                break;
            case DrawOp::Kind::Rectangle:
                if (area.isEmpty()) break;
                if (op.filled) painter.fillRect(area, QtColour(op.fillColour));
                if (op.penStyle != PS_NULL) {
                    // The outline runs inside the rectangle, right and bottom excluded.
                    QPen pen = PenOf(op);
                    // A one-pixel pen, so each rectangle adjusted by -1 covers the pixels from
                    // left to right minus one.
                    pen.setWidth(1);
                    painter.setPen(pen);
                    painter.setBrush(Qt::NoBrush);
                    // Draws penWidth rings, each one pixel further in; a 10 by 4 area with width 3
                    // gets two rings, since a third would meet the middle.
                    for (int inset = 0;
                         inset < op.penWidth && inset * 2 < std::min(area.width(), area.height()); ++inset)
                        painter.drawRect(area.adjusted(inset, inset, -inset - 1, -inset - 1));
                }
                break;
            case DrawOp::Kind::Fill:
                if (!area.isEmpty()) painter.fillRect(area, QtColour(op.fillColour));
                break;
            case DrawOp::Kind::Text:
                PaintText(painter, op);
                break;
            case DrawOp::Kind::Image:
                PaintImage(painter, op, styleSource);
                break;
        }
    }
}

void Canvas::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    HWND hwnd = HandleOf(this);
    if (!hwnd) return;
    // Widgets without a handle or without recorded operations keep only what the base class
    // painted.
    std::vector<DrawOp> ops = Drawing(hwnd);
    if (ops.empty()) return;
    QPainter painter(this);
    PaintDrawing(painter, ops, this);
}

}  // namespace winsys::qt
