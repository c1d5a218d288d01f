// The types and records of the window system's interface, in the shape the system's code was
// written against: numbers (WPARAM, LPARAM, ...), procedures, MSG, RECT, POINT, SIZE, the class
// record and the records that go with WM_CREATE, WM_NOTIFY and the common controls.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using BOOL = int;
using ATOM = WORD;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using COLORREF = DWORD;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using HANDLE = void*;

#ifndef TRUE
// These are defined only when no earlier header has defined TRUE, so both stay paired with
// whatever definition of TRUE came first.
#define TRUE 1
#define FALSE 0
#endif

// Opaque handles. HMENU also carries a child window's id through CreateWindowEx.
struct HMENU__;
using HMENU = HMENU__*;
// Incomplete tag types give each handle kind its own pointer type, so passing, for example, an
// HICON where an HDC is wanted fails to compile, while the font, brush and bitmap aliases share
// one type and convert freely.
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HFONT = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HBITMAP = HGDIOBJ;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HDC__;
using HDC = HDC__*;
struct HTREEITEM__;
using HTREEITEM = HTREEITEM__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// One queued message as GetMessage and PeekMessage hand it out; time and pt record when and where
// it was queued, and a default-constructed MSG is all zeros with no window.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    // The class's extra byte count sizes each window's extra storage, so an offset is usable only
    // while offset + sizeof(LONG_PTR) fits, for example offsets 0 and 8 with 16 bytes.
    int cbWndExtra = 0;  // bytes reached through Get/SetWindowLongPtr with offsets >= 0
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};

// The last parameter of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCT {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    // The size comes before the position, in the order cy, cx, y, x, so aggregate initialisation
    // must list the values in that order and not as x, y, cx, cy.
    int cy = 0, cx = 0, y = 0, x = 0;
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

struct STYLESTRUCT {
    DWORD styleOld = 0;
    DWORD styleNew = 0;
};

// WM_HELP's last parameter.
struct HELPINFO {
    // cbSize starts as the record's own size, so a default-constructed HELPINFO already carries a
    // valid size.
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = 0;  // HELPINFO_WINDOW
    int iCtrlId = 0;
    HWND hItemHandle = nullptr;
    DWORD_PTR dwContextId = 0;
    POINT MousePos;
};

// The header of every WM_NOTIFY record.
struct NMHDR {
    // Every WM_NOTIFY record begins with this header as its first member, which is what lets a
    // receiver read code from lParam before it knows the record's full type.
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};

struct NMKEY {  // the key-down records of tab, tree and list controls share this shape
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};
using NMTCKEYDOWN = NMKEY;
using NMTVKEYDOWN = NMKEY;
using NMLVKEYDOWN = NMKEY;

struct TCITEM {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    // An iImage of -1 marks a tab with no image, so a default-constructed TCITEM asks for none.
    int iImage = -1;
    LPARAM lParam = 0;
};

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};

using PFNTVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);
struct TVSORTCB {
    HTREEITEM hParent = nullptr;
    PFNTVCOMPARE lpfnCompare = nullptr;
    LPARAM lParam = 0;
};

struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
    int iIndent = 0;
};

struct LVCOLUMN {
    UINT mask = 0;
    int fmt = 0;
    int cx = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};

struct LVFINDINFO {
    UINT flags = 0;
    LPCSTR psz = nullptr;
    LPARAM lParam = 0;
    POINT pt;
    UINT vkDirection = 0;
};

using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);

struct NMLISTVIEW {
    NMHDR hdr;
    // The default of -1 means the notification concerns no particular item.
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};

// A font as the program asks for it (height in pixels, negative: character height).
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    // The face name is a fixed 32-byte array, so it holds at most 31 characters plus the
    // terminating zero.
    char lfFaceName[32] = {};
};

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};

// Packing of two 16-bit halves, as the messages use it.
inline constexpr WORD LOWORD(DWORD_PTR v) {
    // LOWORD keeps the low 16 bits, so 0x12345678 gives 0x5678 and HIWORD of the same value gives
    // 0x1234; any bits above 32 are dropped by the mask.
    return static_cast<WORD>(v & 0xFFFF);
}
inline constexpr WORD HIWORD(DWORD_PTR v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    // Both halves are widened to 32 bits before the shift, so lo 0x0001 with hi 0x0002 gives
    // 0x00020001.
    return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
    // The value goes through an unsigned DWORD, so a high half of 0xFFFF gives a positive LPARAM
    // such as 0xFFFF0000 wherever LPARAM is wider than 32 bits.
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
inline constexpr LRESULT MAKELRESULT(WORD lo, WORD hi) {
    return MAKELPARAM(lo, hi);
}
inline constexpr int GET_X_LPARAM(LPARAM v) {
    // Casting through short restores the sign of a coordinate, so a low half of 0xFFFE reads as -2
    // and not as 65534.
    return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(v)));
}
inline constexpr int GET_Y_LPARAM(LPARAM v) {
    return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(v)));
}
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    // Red fills the lowest byte and blue the third, so RGB(0x12, 0x34, 0x56) is 0x563412.
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// A resource named by number inside a name pointer.
inline LPSTR MAKEINTRESOURCE(unsigned id) {
    // The id is first cut to 16 bits, so 0x10005 becomes the same pointer value as 5.
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCSTR p) {
    // Any pointer value below 0x10000 counts as a numbered resource and not as a string.
    return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0;
}
