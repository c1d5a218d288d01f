// The jobs setup dispatches to: installation, removal and order form. Each returns the exit code.
#pragma once

#include "vostel/core/string.h"

namespace setup {

int RunInstallation();
// key: the product's uninstall key name, null when the switch had none. From the installation
// folder: the question, then a copy of setup started from a private folder of TEMP with FINAL;
// with FINAL (or when no copy can be made): the removal itself, one per product at a time.
int RunRemoval(const STRING& key);
// The order form, answered by the RESPONSE file when one is given.
int RunOrderForm();

}  // namespace setup
