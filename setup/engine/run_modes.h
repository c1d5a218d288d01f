// The jobs setup dispatches to: installation, removal and order form. Each returns the exit code.
// This version does their first checks (the description file, the removal key); the jobs
// themselves say that they are not built yet and end with kExitNotBuilt.
#pragma once

#include "vostel/core/string.h"

namespace setup {

int RunInstallation();
// key: the product's uninstall key name, null when the switch had none.
int RunRemoval(const STRING& key);
int RunOrderForm();

}  // namespace setup
