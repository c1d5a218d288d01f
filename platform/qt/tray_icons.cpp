// The program's notification-area icons as QSystemTrayIcon: icon, tip and balloon from the model,
// and a person's clicks on them posted as the icon's callback message, as automation clicks them.

#include <QIcon>

#include "platform/qt/mirror_widgets.h"
#include "platform/qt/qt_display_driver.h"
#include "platform/winsys/shell_notify.h"
#include "platform/winsys/win_constants.h"

namespace winsys::qt {
namespace {

// Maps Qt's activation reason to the mouse messages of a click: a single click gives left down
// then up, a double click gives left double-click then up, the context request gives right down
// then up, and any other reason posts nothing.
void PostClicks(HWND hwnd, UINT id, QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            ClickNotifyIcon(hwnd, id, WM_LBUTTONDOWN);
            ClickNotifyIcon(hwnd, id, WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::DoubleClick:
            ClickNotifyIcon(hwnd, id, WM_LBUTTONDBLCLK);
            ClickNotifyIcon(hwnd, id, WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::Context:
            ClickNotifyIcon(hwnd, id, WM_RBUTTONDOWN);
            ClickNotifyIcon(hwnd, id, WM_RBUTTONUP);
            break;
        default:
            break;
    }
}

// Only the low two bits of the flags choose the icon, so higher flag bits never change it; a value
// that matches no constant gives NoIcon.
QSystemTrayIcon::MessageIcon BalloonIcon(DWORD flags) {
    switch (flags & 3) {
        case NIIF_INFO:
            return QSystemTrayIcon::Information;
        case NIIF_WARNING:
            return QSystemTrayIcon::Warning;
        case NIIF_ERROR:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

}  // namespace

void QtDisplayDriver::NotifyIconChanged(HWND hwnd, UINT id, bool balloonAsked) {
    // All the work runs on the GUI thread; the model's icon list is searched for this window and
    // id, and when the icon is gone its Qt tray icon is erased and so destroyed.
    OnGuiThread([this, hwnd, id, balloonAsked] {
        std::optional<NotifyIcon> now;
        for (const NotifyIcon& icon : NotifyIcons()) {
            // Should the list hold the pair twice, the last match wins.
            if (icon.hwnd == hwnd && icon.id == id) now = icon;
        }
        auto key = std::make_pair(hwnd, id);
        if (!now) {
            trayIcons_.erase(key);
            return;
        }
        std::unique_ptr<QSystemTrayIcon>& tray = trayIcons_[key];
        // Signals are connected only when the Qt icon is first made; the lambdas capture window
        // and id by value, so they still post to the right icon later.
        if (!tray) {
            tray = std::make_unique<QSystemTrayIcon>();
            QObject::connect(
                tray.get(), &QSystemTrayIcon::activated,
                [hwnd, id](QSystemTrayIcon::ActivationReason reason) { PostClicks(hwnd, id, reason); });
            QObject::connect(tray.get(), &QSystemTrayIcon::messageClicked,
                             [hwnd, id] { ClickNotifyIcon(hwnd, id, NIN_BALLOONUSERCLICK); });
        }
        IMAGESOURCE source;
        QPixmap picture;
        if (now->icon && GetImageSource(now->icon, &source)) picture = PictureOfSource(source, nullptr);
        // With no icon, or one whose source gives no picture, the stock application icon is used
        // so the tray never shows an empty image.
        if (picture.isNull()) {
            source = IMAGESOURCE{};
            source.type = IMAGE_ICON;
            source.id = IDI_APPLICATION;
            picture = PictureOfSource(source, nullptr);
        }
        tray->setIcon(QIcon(picture));
        tray->setToolTip(QString::fromStdString(now->tip));
        // Shown only where a system tray exists; the balloon below needs the icon visible, so
        // without a tray no balloon appears.
        if (QSystemTrayIcon::isSystemTrayAvailable()) tray->show();
        if (balloonAsked && !now->balloonText.empty() && tray->isVisible())
            tray->showMessage(QString::fromStdString(now->balloonTitle),
                              QString::fromStdString(now->balloonText), BalloonIcon(now->balloonFlags));
    });
}

// Looks up without creating: find rather than operator[] keeps this const and adds no empty entry,
// and nullptr means no icon for the pair.
QSystemTrayIcon* QtDisplayDriver::TrayIconOf(HWND hwnd, UINT id) const {
    auto found = trayIcons_.find(std::make_pair(hwnd, id));
    return found == trayIcons_.end() ? nullptr : found->second.get();
}

}  // namespace winsys::qt
