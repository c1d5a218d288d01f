// setup: installs, removes or orders a product, as its command line says.
#include "setup/engine/setup_entry.h"

int main(int argc, char** argv) {
    return setup::SetupEntry(argc, argv);
}
