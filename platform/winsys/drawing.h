// What was drawn into a window or a memory bitmap, kept as a list of operations so a display
// driver can show it. A window's list starts anew at BeginPaint (a paint redraws it all); drawing
// through GetDC at other times adds to it. The driver hears of new drawing through WindowDrawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/winsys/display_driver.h"
#include "platform/winsys/gdi.h"

namespace winsys {

struct DrawOp {
    enum class Kind { Line, Rectangle, Fill, Text, Image };
    Kind kind = Kind::Line;
    // Line: from (left, top) to (right, bottom), the end point not drawn. Rectangle, Fill, Image:
    // the area, right and bottom excluded. Text: its reference point at (left, top).
    RECT rect;
    // Line and Rectangle: the pen (PS_NULL: no outline).
    COLORREF penColour = 0;
    int penWidth = 1;
    int penStyle = PS_SOLID;
    // Rectangle (its brush) and Fill.
    bool filled = false;
    COLORREF fillColour = 0;
    // Text.
    std::string text;
    FontFace font;
    COLORREF textColour = 0;
    COLORREF backColour = 0;
    bool opaque = false;
    UINT align = TA_LEFT | TA_TOP;
    // Image: a bitmap copied from another context: its resource picture when it came from one,
    // and what was drawn into it; (sourceX, sourceY) of the bitmap lands on the area's corner.
    bool hasSource = false;
    IMAGESOURCE source;
    std::shared_ptr<const std::vector<DrawOp>> picture;
    int sourceX = 0, sourceY = 0;
};

// The window's drawing as it stands (empty for an unknown window).
std::vector<DrawOp> Drawing(HWND hwnd);

}  // namespace winsys
