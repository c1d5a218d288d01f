/*
 * Shows an emulation's options page modally and carries the session's options string through it.
 * RunOptionsPage copies the string into a PAGESTATE on its own stack and lends that buffer to the
 * instance. It passes the state's address with the dialog; PageProc takes it back from the
 * window's user data and hands each message to the instance first. The buffer is taken back from
 * the instance before the state goes out of scope.
 */
#include "host/options_page.h"

#include <cstdio>

#include "platform/winsys/winsys.h"
#include "plavan/emulations.h"

namespace vekhost {
namespace {

struct PAGESTATE {
    Terminal* terminal;
    char buffer[kOptionsBufferSize];
};

// Every message goes to the instance first; OK and Cancel end the page when it leaves them alone.
INT_PTR PageProc(HWND page, UINT message, WPARAM word, LPARAM data) {
    if (message == WM_INITDIALOG) SetWindowLongPtr(page, DWLP_USER, data);
    auto* state = reinterpret_cast<PAGESTATE*>(GetWindowLongPtr(page, DWLP_USER));
    // Messages sent before WM_INITDIALOG find no state stored yet and get the default handling.
    if (!state) return FALSE;
    const INT_PTR handled =
        state->terminal->Call([&](EmulatorBase& e) { return e.OptionsDlgProc(page, message, word, data); });
    if (message == WM_COMMAND && !handled && (LOWORD(word) == IDOK || LOWORD(word) == IDCANCEL)) {
        EndDialog(page, LOWORD(word));
        return TRUE;
    }
    return handled;
}

}  // namespace

unsigned OptionsPageId(int emulationNumber) {
    const plavan::EMULATION* emulation = plavan::FindEmulation(emulationNumber);
    return emulation ? static_cast<unsigned>(emulation->optionsPage) : 0;
}

std::intptr_t RunOptionsPage(Terminal& terminal, HINSTANCE resources, HWND owner, std::string& options) {
    const unsigned id = OptionsPageId(terminal.EmulationNumber());
    if (!id || !terminal.HasInstance()) return 0;
    PAGESTATE state{&terminal, {}};
    // Options longer than 255 characters are cut to fit; the buffer always ends in a NUL.
    std::snprintf(state.buffer, sizeof state.buffer, "%s", options.c_str());
    terminal.Call([&](EmulatorBase& e) { return e.SetOptionsBuffer(state.buffer); });
    const INT_PTR result =
        DialogBoxParam(resources, MAKEINTRESOURCE(id), owner, PageProc, reinterpret_cast<LPARAM>(&state));
    // The buffer lives no longer than the page.
    terminal.Call([](EmulatorBase& e) { return e.SetOptionsBuffer(nullptr); });
    // Cancel, or a page that could not run, leaves options as they were passed in.
    if (result == IDOK) options = state.buffer;
    return result == IDOK || result == IDCANCEL ? result : 0;
}

}  // namespace vekhost
