#pragma once

// The settings store on Windows: the real registry, through the narrow (A)
// calls. The program declares UTF-8 as its active code page in its manifest,
// so the bytes these calls take and give are the same UTF-8 that the engine
// sees on every platform.
//
// The settings key lives under HKEY_LOCAL_MACHINE, which a user without
// administrator rights may read but not write. Such a user's settings are
// kept in the same key path under HKEY_CURRENT_USER instead, and once that
// key is there the load takes the settings from it.

#include "settings/registrystore.h"

#include <memory>
#include <string>

namespace cellwright::settings {

class WindowsRegistryStore final : public RegistryStore
{
public:
    // keyPath is relative to HKEY_LOCAL_MACHINE and to HKEY_CURRENT_USER;
    // tests hand in keys of their own so that they never touch the
    // program's.
    explicit WindowsRegistryStore(std::string keyPath = std::string(kSettingsKeyPath));

    // The key under HKEY_LOCAL_MACHINE. Full: RegCreateKeyExA with
    // KEY_ALL_ACCESS, creating the key and its parents. Read: RegOpenKeyExA
    // with KEY_READ. Null when refused.
    std::unique_ptr<RegistryKey> openKey(Access access) override;

    // The user's key when it exists and may be read; otherwise the machine
    // key, for full access or else for reading.
    std::unique_ptr<RegistryKey> openKeyToLoad() override;

    // The machine key for full access; when that is refused, the user's key
    // for full access, created when missing. Null when both are refused.
    std::unique_ptr<RegistryKey> openKeyToSave() override;

private:
    const std::string m_keyPath;
};

} // namespace cellwright::settings
