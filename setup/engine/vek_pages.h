// The two wizard pages the version-5 product hook puts in front of the advertise step: the
// default configuration (step 16, template 2011) and the configuration folder (step 15,
// template 2010), and the work done after the folder page: "admin.ini", the configuration
// folder, the record of it, and the migration of an older version's data.
#pragma once

#include <string>

#include "setup/engine/setup_dialog_box.h"

namespace setup {

int DefaultConfigPage(SETUPDIALOGBOX& wizard, DATADIALOG& page);
int ConfigFolderPage(SETUPDIALOGBOX& wizard, DATADIALOG& page);

// Whether the configuration pages have nothing to ask: an update or repair, data already in the
// target folder, or an "admin.ini" there. A missing "admin.ini" then gets the three default lines.
bool ConfigPagesSkipped(bool writeDefault);

// What follows the folder page when it was left with Next: the configuration folder of the
// choice, its record in the uninstall key "VEK5", "admin.ini", the folder made, the migration
// question and copies.
void ApplyConfigFolderChoice(int choice, const std::string& typedFolder);

}  // namespace setup
