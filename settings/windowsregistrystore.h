#pragma once

// The settings store on Windows: the real registry, under HKEY_LOCAL_MACHINE,
// through the narrow (A) calls. The program declares UTF-8 as its active code
// page in its manifest, so the bytes these calls take and give are the same
// UTF-8 that the engine sees on every platform.

#include "settings/registrystore.h"

#include <memory>
#include <string>

namespace cellwright::settings {

class WindowsRegistryStore final : public RegistryStore
{
public:
    // keyPath is relative to HKEY_LOCAL_MACHINE; tests hand in keys of their
    // own so that they never touch the program's.
    explicit WindowsRegistryStore(std::string keyPath = std::string(kSettingsKeyPath));

    // Full: RegCreateKeyExA with KEY_ALL_ACCESS, creating the key and its
    // parents. Read: RegOpenKeyExA with KEY_READ. Null when refused.
    std::unique_ptr<RegistryKey> openKey(Access access) override;

private:
    const std::string m_keyPath;
};

} // namespace cellwright::settings
