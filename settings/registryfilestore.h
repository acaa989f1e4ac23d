#pragma once

// The settings store where no Windows registry exists: one registry file in
// the REGEDIT4 format, or that of Windows' registry editor (see
// registryfile.h), holding the settings key.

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
    // Null otherwise. A symbolic link is followed: the file it points to is
    // the one read, kept and replaced.
    //
    // A file that cannot be understood is reported by the first open only:
    // it throws ERegistryException naming the file and the line. So one
    // store should serve both the load and the save of a run. Any later
    // Read open of such a file gives null, and a Full open keeps it as
    // Cellwright.reg.bak (or .bak1, .bak2, ... when taken, and not again
    // when a backup holds it already) and goes on with what could be read
    // of it, into which the key is created.
    //
    // The key's writes reach the file at its commit (or when it is closed),
    // in one replacement of the whole file; so does a key that was created.
    std::unique_ptr<RegistryKey> openKey(Access access) override;

    const std::filesystem::path &path() const { return m_path; }

private:
    const std::filesystem::path m_path;
    bool m_opened = false;
};

} // namespace cellwright::settings
