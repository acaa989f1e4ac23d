/*
 * Picks the settings store at compile time: a Windows registry store on Windows, otherwise a
 * registry file store at defaultStorePath().
 */
#include "settings/defaultstore.h"

#ifdef _WIN32
#include "settings/windowsregistrystore.h"
#else
#include "settings/registryfilestore.h"
#endif

namespace cellwright::settings {

std::unique_ptr<RegistryStore> openDefaultStore()
{
#ifdef _WIN32
    return std::make_unique<WindowsRegistryStore>();
#else
    return std::make_unique<RegistryFileStore>(defaultStorePath());
#endif
}

} // namespace cellwright::settings
