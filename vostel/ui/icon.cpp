/*
 * Loads icons from a resource module and sets them as a window's big or small icon or as a
 * button's image. ICON's destructor leaves the handle alone; only Destroy, or a new load, frees
 * it.
 */
#include "vostel/ui/icon.h"

#include "platform/winsys/winsys.h"
#include "vostel/os/halvoapp.h"

namespace {
// The wParam values WM_SETICON uses for the small and the big icon.
constexpr WPARAM kIconSmall = 0;
constexpr WPARAM kIconBig = 1;

HINSTANCE ModuleOf(HINSTANCE module) {
    return HALVOAPP::ResourceModule(module ? module : HINSTANCE_APPRES);
}
}  // namespace

int ICON::Load(int iconId, HINSTANCE module) {
    // The previous icon is freed even if the new load fails, which leaves hIcon null and returns
    // 0.
    Destroy();
    hIcon = LoadIcon(ModuleOf(module), MAKEINTRESOURCE(static_cast<unsigned>(iconId)));
    return hIcon ? 1 : 0;
}

int ICON::LoadSized(int iconId, int width, int height, HINSTANCE module) {
    Destroy();
    hIcon = static_cast<HICON>(LoadImage(ModuleOf(module), MAKEINTRESOURCE(static_cast<unsigned>(iconId)),
                                         IMAGE_ICON, width, height, 0));
    return hIcon ? 1 : 0;
}

void ICON::AttachToWindow(HWND window, int big) const {
    if (window) SendMessage(window, WM_SETICON, big ? kIconBig : kIconSmall, reinterpret_cast<LPARAM>(hIcon));
}

void ICON::AttachToButton(HWND button) const {
    if (button) SendMessage(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon));
}

void ICON::DetachFromWindow(HWND window, int big) const {
    // Sending 0 removes the icon from the window. This should be done before Destroy so the window
    // does not keep a freed handle.
    if (window) SendMessage(window, WM_SETICON, big ? kIconBig : kIconSmall, 0);
}

void ICON::DetachFromButton(HWND button) const {
    if (button) SendMessage(button, BM_SETIMAGE, IMAGE_ICON, 0);
}

void ICON::Destroy() {
    if (hIcon) DestroyIcon(hIcon);
    hIcon = nullptr;
}
