// ICON: an icon from a module's icon resources (or a stock one), shown as a window's icon or on
// a button. Copies share the handle; Destroy frees it. FICON frees its icon with the object.
#pragma once

#include "platform/winsys/win_defs.h"

class ICON {
public:
    ICON() = default;
    virtual ~ICON() = default;

    // module null: the application's resource module. 1 when loaded.
    int Load(int iconId, HINSTANCE module = nullptr);
    int LoadSized(int iconId, int width, int height, HINSTANCE module = nullptr);
    // big: the caption's icon, else the small one.
    void AttachToWindow(HWND window, int big = 1) const;
    void AttachToButton(HWND button) const;
    void DetachFromWindow(HWND window, int big = 1) const;
    void DetachFromButton(HWND button) const;
    HICON GetHandle() const { return hIcon; }
    void Destroy();

protected:
    HICON hIcon = nullptr;
};

class FICON : public ICON {
public:
    FICON() = default;
    explicit FICON(int iconId, HINSTANCE module = nullptr) { Load(iconId, module); }
    ~FICON() override { Destroy(); }
    FICON(const FICON&) = delete;
    FICON& operator=(const FICON&) = delete;
};
