// Keys: OnKey turns a key event into the bytes the emulated terminal sends, SendKey sends a key by
// its name. Until the key tables are in place every key is declined, so the host's own key handling
// applies, and no name is known.

#include "plavan/plavan.h"

int PLAVAN::OnKey(const KEYEVENT* /*key*/) {
    MetaState = 0;
    return 0;
}

int PLAVAN::SendKey(const char* /*name*/) {
    return 0;
}
