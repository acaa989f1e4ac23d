#pragma once

// The store the program keeps its settings in on this platform.

#include "settings/registrystore.h"

#include <memory>

namespace cellwright::settings {

// On Windows the registry key under HKEY_LOCAL_MACHINE, or the same key
// under HKEY_CURRENT_USER for a user who may not write the machine's;
// elsewhere the registry file at defaultStorePath(). Opening it touches
// nothing yet.
std::unique_ptr<RegistryStore> openDefaultStore();

} // namespace cellwright::settings
