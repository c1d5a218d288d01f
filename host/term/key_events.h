// Keys of the window system as the emulation instance takes them: a Qt key with its modifiers
// and text becomes a KEYEVENT (flags, character, host key code, PC scan code), and a key the
// instance declines gets the bytes a terminal sends by default.
#pragma once

#include <QString>
#include <Qt>
#include <string>

#include "plavan/vekpublic.h"

namespace halvoterm {

struct KEYINPUT {
    int key = 0;  // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;  // what the window system made of the key
};

KEYEVENT MakeKeyEvent(const KEYINPUT& input);

// The bytes (UTF-8 where the text is not ASCII) sent for a key the instance did not consume;
// empty for keys that send nothing.
std::string DefaultKeyBytes(const KEYINPUT& input);

}  // namespace halvoterm
