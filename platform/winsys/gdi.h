// Drawing objects and device contexts as state: fonts, brushes, pens and bitmaps remember what
// was asked for, a context remembers what is selected into it and its colours, and drawing
// calls are kept as the drawing of the window or memory bitmap (drawing.h) for the display driver
// to show. Text is measured through the driver. Icons come from a module's icon resources or the stock ones.
#pragma once

#include "platform/winsys/win_defs.h"

using HPEN = HGDIOBJ;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int BLACK_PEN = 7;
inline constexpr UINT LWA_COLORKEY = 0x1;
inline constexpr UINT LWA_ALPHA = 0x2;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_SHARED = 0x8000;
// The stock icons by number (MAKEINTRESOURCE(IDI_...) with a null module).
inline constexpr unsigned IDI_APPLICATION = 32512;
inline constexpr unsigned IDI_HAND = 32513;
inline constexpr unsigned IDI_QUESTION = 32514;
inline constexpr unsigned IDI_EXCLAMATION = 32515;
inline constexpr unsigned IDI_ASTERISK = 32516;

// ---- Fonts
HFONT CreateFontIndirect(const LOGFONT* font);
// Face name, height in points, weight, italic: the shape the system's code asks for fonts in.
HFONT CreatePointFont(LPCSTR faceName, int pointSize, LONG weight, BOOL italic);
int GetObject(HGDIOBJ object, int size, LPVOID out);  // a font: its LOGFONT
// Stock objects: DEFAULT_GUI_FONT and SYSTEM_FONT (the 8-point dialog font), WHITE_BRUSH,
// BLACK_BRUSH, NULL_BRUSH, BLACK_PEN.
HGDIOBJ GetStockObject(int which);
BOOL DeleteObject(HGDIOBJ object);

// ---- Brushes, pens, bitmaps
HBRUSH CreateSolidBrush(COLORREF colour);
HPEN CreatePen(int style, int width, COLORREF colour);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// The colour of a solid brush (a driver painting WM_CTLCOLOR* answers asks it).
BOOL GetBrushColor(HBRUSH brush, COLORREF* colour);

// ---- Colours of the system's own windows (faces, shadows and highlights of 3-D edges, texts)
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
COLORREF GetSysColor(int index);  // black for an unknown index

// ---- Device contexts
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // returns the object of that kind it replaces
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);
// What a context holds now (a driver reads them after a WM_CTLCOLOR* answer).
COLORREF GetTextColor(HDC dc);
COLORREF GetBkColor(HDC dc);
int GetBkMode(HDC dc);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length);
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);

// ---- Painting: WM_PAINT's context. BeginPaint starts the window's drawing anew; EndPaint tells
// the display driver it is complete.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// ---- Icons: from a module's icon resources (null module: the stock IDI_* icons).
HICON LoadIcon(HINSTANCE module, LPCSTR name);
// IMAGE_ICON or IMAGE_BITMAP from the module's resources, at the size asked for (0: the image's).
HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int width, int height, UINT flags);
BOOL DestroyIcon(HICON icon);
// An icon's size and the resource it came from (stock icons: id 32512-32516, no module).
BOOL GetIconSize(HICON icon, SIZE* size, unsigned* resourceId);
// Where an icon or bitmap from LoadIcon/LoadImage came from, so a driver can read the image
// (platform::LoadIconResource / LoadBitmapResource with the module and the number or name).
struct IMAGESOURCE {
    UINT type = 0;  // IMAGE_ICON or IMAGE_BITMAP
    HINSTANCE module = nullptr;
    unsigned id = 0;  // 0: named
    char name[64] = {};
};
BOOL GetImageSource(HANDLE image, IMAGESOURCE* source);
