// WINDOWFONT and DIALOGITEMFONT: a font made for a window or for one item of a dialog, set on it
// and deleted with the object (the window keeps using it only while the object lives).
#pragma once

#include "vostel/ui/window.h"

class WINDOWFONT {
public:
    WINDOWFONT() = default;
    WINDOWFONT(HWND window, const char* face, int pointSize, int weight = 400, int italic = 0);
    ~WINDOWFONT();
    WINDOWFONT(const WINDOWFONT&) = delete;
    WINDOWFONT& operator=(const WINDOWFONT&) = delete;

    // Makes the font and sets it on the window, replacing (and deleting) one made before.
    int SetFont(HWND window, const char* face, int pointSize, int weight = 400, int italic = 0);
    HFONT GetHandle() const { return hFont; }

protected:
    HFONT hFont = nullptr;
};

class DIALOGITEMFONT : public WINDOWFONT {
public:
    DIALOGITEMFONT() = default;
    DIALOGITEMFONT(HWND dialog, int itemId, const char* face, int pointSize, int weight = 400,
                   int italic = 0);
    int SetFont(HWND dialog, int itemId, const char* face, int pointSize, int weight = 400, int italic = 0);
};
