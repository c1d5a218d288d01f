// A person's input on the Qt widgets, turned into the model's messages exactly as automation
// posts them: a click is WM_LBUTTONDOWN and WM_LBUTTONUP at the point in the control (for lists,
// tabs and list views the point where the model has the entry), keys are WM_KEYDOWN and WM_KEYUP
// to the model's focus window (typed characters as VK_PACKET with their code point), and the
// window manager's close button is WM_SYSCOMMAND SC_CLOSE. The widgets themselves never react.
#pragma once

#include <QObject>

#include "platform/winsys/win_defs.h"

namespace winsys::qt {

class InputFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The virtual key of a Qt key (0: none, a typed character goes as VK_PACKET).
int VirtualKeyOf(int qtKey);

}  // namespace winsys::qt
