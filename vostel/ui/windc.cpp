/*
 * Wraps a device context for drawing, and an off-screen bitmap. WINDC either gets a window's
 * context and releases it itself, or uses one handed in, which it never releases. Its drawing
 * calls do nothing while hDC is null. MEMORYBITMAP owns a memory context and the bitmap selected
 * into it. It puts the context's first bitmap back before freeing both.
 */
#include "vostel/ui/windc.h"

#include <cstring>

#include "platform/winsys/winsys.h"

WINDC::WINDC(HWND window) : hDC(window ? ::GetDC(window) : nullptr), hWnd(window), owned(true) {}

WINDC::WINDC(HDC dc, HWND window) : hDC(dc), hWnd(window), owned(false) {}

WINDC::~WINDC() {
    Release();
}

void WINDC::Release() {
    // Clearing hDC lets Release run again, and from the destructor, without releasing the context
    // twice.
    if (hDC && owned) ReleaseDC(hWnd, hDC);
    hDC = nullptr;
}

void WINDC::MoveTo(int x, int y) {
    if (hDC) MoveToEx(hDC, x, y, nullptr);
}

void WINDC::LineTo(int x, int y) {
    if (hDC) ::LineTo(hDC, x, y);
}

void WINDC::Line(int x1, int y1, int x2, int y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

void WINDC::DrawRect(const RECT& rect) {
    if (hDC) Rectangle(hDC, rect.left, rect.top, rect.right, rect.bottom);
}

void WINDC::Fill(COLORREF colour) {
    RECT client;
    if (hWnd && GetClientRect(hWnd, &client)) FillRect(client, colour);
}

void WINDC::FillRect(const RECT& rect, COLORREF colour) {
    if (!hDC) return;
    // A brush is made and deleted on each call, so the caller is left owning nothing.
    HBRUSH brush = CreateSolidBrush(colour);
    ::FillRect(hDC, &rect, brush);
    ::DeleteObject(brush);
}

void WINDC::StringOut(int x, int y, const char* text) {
    if (hDC && text) TextOut(hDC, x, y, text, static_cast<int>(std::strlen(text)));
}

COLORREF WINDC::SetTextColor(COLORREF colour) {
    return hDC ? ::SetTextColor(hDC, colour) : 0;
}

COLORREF WINDC::SetBkColor(COLORREF colour) {
    return hDC ? ::SetBkColor(hDC, colour) : 0;
}

int WINDC::SetBkMode(int mode) {
    return hDC ? ::SetBkMode(hDC, mode) : 0;
}

UINT WINDC::SetTextAlign(UINT align) {
    return hDC ? ::SetTextAlign(hDC, align) : 0;
}

HGDIOBJ WINDC::SelectObject(HGDIOBJ object) {
    return hDC ? ::SelectObject(hDC, object) : nullptr;
}

void WINDC::DeleteObject(HGDIOBJ object) {
    if (object) ::DeleteObject(object);
}

MEMORYBITMAP::MEMORYBITMAP(HDC compatibleWith, int width, int height)
    : hDC(CreateCompatibleDC(compatibleWith)) {
    Resize(width, height);
}

MEMORYBITMAP::~MEMORYBITMAP() {
    if (hDC && previous) SelectObject(hDC, previous);
    if (hBitmap) DeleteObject(hBitmap);
    if (hDC) DeleteDC(hDC);
}

int MEMORYBITMAP::Resize(int width, int height) {
    if (!hDC || width <= 0 || height <= 0) return 0;
    HBITMAP bitmap = CreateCompatibleBitmap(hDC, width, height);
    if (!bitmap) return 0;
    HGDIOBJ replaced = SelectObject(hDC, bitmap);
    // Only the context's original bitmap is kept, from the first successful Resize, for the
    // destructor to select back.
    if (!previous) previous = replaced;
    // The old bitmap is deleted only after the new one has replaced it in the context.
    if (hBitmap) DeleteObject(hBitmap);
    hBitmap = bitmap;
    width_ = width;
    height_ = height;
    return 1;
}

void MEMORYBITMAP::Draw(HDC target, int x, int y) const {
    // Copies the whole width_ by height_ area, from the bitmap's top-left corner.
    if (hDC && target) BitBlt(target, x, y, width_, height_, hDC, 0, 0, SRCCOPY);
}
