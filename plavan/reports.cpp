// Requests for replies to the host computer: device attributes (CSI c), status reports (CSI n),
// window operations (CSI t) and identify (ESC Z). They are recognised and dispatched here; until
// the replies are in place they are accepted without an answer.

#include "plavan/plavan.h"

using namespace plavan;

const char* PLAVAN::Report(const CSIPARAMS& /*p*/, int /*emulation*/) {
    return nullptr;
}

void PLAVAN::Identify(int /*emulation*/) {}
