#include "settings/registrystore.h"

namespace cellwright::settings {

std::unique_ptr<RegistryKey> RegistryStore::openKeyToLoad()
{
    // A user who may read the settings but not change them still gets them;
    // only their changes are not kept.
    if (std::unique_ptr<RegistryKey> key = openKey(Access::Full))
        return key;
    return openKey(Access::Read);
}

std::unique_ptr<RegistryKey> RegistryStore::openKeyToSave()
{
    return openKey(Access::Full);
}

} // namespace cellwright::settings
