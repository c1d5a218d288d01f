// The order form run of setup: "order.cfg" loaded from the current folder, the order wizard
// walked (answered by a response file when one is given), the closing message, and the settings
// saved without the card data however the wizard ended.
#pragma once

#include "vostel/core/string.h"

namespace setup {

// kExitOk when the wizard was finished, kExitCancelled when it was cancelled, kExitFailed when
// the response file cannot be read.
int RunOrderFormSequence(const STRING& responseFile);

}  // namespace setup
