// WINDC: a device context of a window (or one handed in) with the drawing calls the system
// uses; MEMORYBITMAP: an off-screen bitmap with its own context, drawn onto another context.
#pragma once

#include "platform/winsys/gdi.h"
#include "platform/winsys/win_defs.h"

class WINDC {
public:
    explicit WINDC(HWND window);           // the window's context, released with the object
    WINDC(HDC dc, HWND window = nullptr);  // a context owned elsewhere (WM_PAINT's)
    ~WINDC();
    WINDC(const WINDC&) = delete;
    WINDC& operator=(const WINDC&) = delete;

    HDC GetHandle() const { return hDC; }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Line(int x1, int y1, int x2, int y2);
    void DrawRect(const RECT& rect);
    // The window's client area / a rectangle in one colour.
    void Fill(COLORREF colour);
    void FillRect(const RECT& rect, COLORREF colour);
    void StringOut(int x, int y, const char* text);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    int SetBkMode(int mode);
    UINT SetTextAlign(UINT align);
    HGDIOBJ SelectObject(HGDIOBJ object);
    void DeleteObject(HGDIOBJ object);
    void Release();

private:
    HDC hDC = nullptr;
    HWND hWnd = nullptr;
    bool owned = false;
};

class MEMORYBITMAP {
public:
    MEMORYBITMAP(HDC compatibleWith, int width, int height);
    ~MEMORYBITMAP();
    MEMORYBITMAP(const MEMORYBITMAP&) = delete;
    MEMORYBITMAP& operator=(const MEMORYBITMAP&) = delete;

    // A new bitmap of the size (the old content is dropped); 1 when made.
    int Resize(int width, int height);
    // Copies the bitmap to target at (x, y).
    void Draw(HDC target, int x, int y) const;
    HDC GetDC() const { return hDC; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    HDC hDC = nullptr;
    HBITMAP hBitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int width_ = 0, height_ = 0;
};
