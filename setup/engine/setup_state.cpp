/*
 * Keeps the single StartupState, created on first use, and reads its title.
 */
#include "setup/engine/setup_state.h"

namespace setup {

StartupState& Startup() {
    static StartupState state;
    return state;
}

std::string ApplicationTitle() {
    return Startup().applicationTitle;
}

}  // namespace setup
