#pragma once

// The settings store where no Windows registry exists: one registry file in
// the REGEDIT4 format (see registryfile.h) holding the settings key.

#include "settings/registrystore.h"

#include <filesystem>

namespace cellwright::settings {

// $XDG_CONFIG_HOME/Vardholm/Cellwright.reg, or ~/.config/Vardholm/Cellwright.reg
// when XDG_CONFIG_HOME is not set (or not an absolute path).
std::filesystem::path defaultStorePath();

class RegistryFileStore final : public RegistryStore
{
public:
    explicit RegistryFileStore(std::filesystem::path path);

    // Full: the folder and the file may be written; creates them and the key
    // when missing. Read: the file exists, can be read and holds the key.
    // Null otherwise.
    //
    // A file that cannot be understood is reported once: the first open
    // throws ERegistryException naming the file and the line. After that a
    // Read open gives null, and a Full open keeps the damaged file as
    // Cellwright.reg.bak (or .bak1, .bak2, ... when taken) and starts a new
    // file with the key. So one store should serve both the load and the
    // save of a run.
    std::unique_ptr<RegistryKey> openKey(Access access) override;

    const std::filesystem::path &path() const { return m_path; }

private:
    bool keepDamagedFile() const;

    const std::filesystem::path m_path;
    bool m_damageReported = false;
};

} // namespace cellwright::settings
