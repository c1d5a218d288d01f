// The installation's wizard pages (welcome, licence, target folder, copy, shortcuts, advertise,
// finish) and the step table that names them. The pages read and change the run's InstallState.
#pragma once

#include <string>

#include "platform/winsys/win_defs.h"
#include "setup/engine/install_state.h"
#include "setup/engine/setup_dialog_box.h"

namespace setup {

// The state the pages work on, for the length of a run.
void SetPagesState(InstallState* state);

void BuildInstallSteps(SETUPSTEP (&steps)[kInstallSteps]);

// The licence text for a language code: "LIZENZ.TXT" (49), "LICENSEFR.TXT" (12), else
// "LICENSE.TXT" from the current folder, or the built-in German (49) or English text; "$PROGRAM"
// replaced, line ends CR LF.
std::string LicenceText(int languageCode, const std::string& productTitle);

// Prints the licence: the print dialog, then one document "ORDER" in Courier New 12 point between
// margins of 25, 25, 15 and 20 mm. Tests put their own printer in.
using LICENCEPRINTER = bool (*)(HWND owner, const std::string& text);
void SetLicencePrinter(LICENCEPRINTER printer);

}  // namespace setup
