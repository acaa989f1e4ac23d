// The store contract on the registry file. Each case has a folder of its
// own; the store's file is one folder down, so that the first load also has
// to create the folder.

#include "settings/registryfile.h"
#include "settings/registryfilestore.h"
#include "tests/settings/storecontract.h"
#include "tests/support/files.h"

#include <optional>

namespace cellwright::settings::contract {
namespace {

namespace fs = std::filesystem;
using testing::ActingAsNobody;
using testing::TemporaryFolder;

// Every raw read and write the backend makes goes to this one key, the same path the store keeps
// its values under.
constexpr std::string_view kKeyPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright";

constexpr fs::perms kReadWrite =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Each backend owns a fresh temporary folder; each raw change reads the whole file, changes the
// parsed copy and writes it back whole, so the store under test always sees a complete file.
class RegistryFileBackend final : public StoreBackend
{
public:
    std::unique_ptr<RegistryStore> makeStore() override
    {
        return std::make_unique<RegistryFileStore>(m_file);
    }

    // The existence check comes first, because file() turns a missing file into an empty
    // RegistryFile.
    bool keyExists() override { return fs::exists(m_file) && file().hasKey(kKeyPath); }

    void createKey() override
    {
        // Read, change, write: the other keys and values in the file stay as they were.
        RegistryFile changed = file();
        changed.createKey(kKeyPath);
        write(changed);
    }

    void setRawValue(std::string_view name, ValueType type, std::string_view bytes) override
    {
        RegistryFile changed = file();
        changed.setValue(kKeyPath, name, {type, std::string(bytes)});
        write(changed);
    }

    std::optional<RawValue> rawValue(std::string_view name) override
    {
        // With no file there can be no value, and nothing is parsed.
        if (!fs::exists(m_file))
            return std::nullopt;
        const auto value = file().value(kKeyPath, name);
        if (!value)
            return std::nullopt;
        return RawValue{value->type, value->data};
    }

    // Permissions stop everyone but root; root is made to act as nobody,
    // whom the folder lets in but not write.
    Arrangement makeReadOnly() override { return restrictTo(kReadOnly); }
    Arrangement makeUnopenable() override { return restrictTo(fs::perms::none); }

    void restoreAccess() override
    {
        // The nobody identity is dropped before the permissions change, so the change is made as
        // the user who owns the file.
        m_actingAsNobody.reset();
        fs::permissions(m_file, kReadWrite);
    }

private:
    RegistryFile file() const
    {
        return fs::exists(m_file) ? RegistryFile::parse(testing::readFile(m_file)) : RegistryFile();
    }

    void write(const RegistryFile &changed)
    {
        testing::writeFile(m_file, changed.text());
        // The execute bits let other users, nobody among them, into the folder; without them the
        // read-only case could not read at all.
        fs::permissions(m_file.parent_path(), kReadWrite | fs::perms::owner_exec |
                                                  fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(m_file, kReadWrite);
    }

    Arrangement restrictTo(fs::perms permissions)
    {
        fs::permissions(m_file, permissions);
        // Only root gets past the file permissions, so only then does the backend act as nobody.
        if (testing::runningAsRoot())
            m_actingAsNobody.emplace();
        return Arrangement::arranged();
    }

    TemporaryFolder m_folder;
    // Declared after m_folder, so the folder's path exists when this is initialised.
    const fs::path m_file = m_folder.path() / "Vardholm" / "Cellwright.reg";
    std::optional<ActingAsNobody> m_actingAsNobody;
};

} // namespace
} // namespace cellwright::settings::contract

// Runs the shared store contract as the RegistryFile suite, with a new backend, and so a new
// folder, for each case.
CELLWRIGHT_INSTANTIATE_STORE_CONTRACT(RegistryFile, [] {
    return std::make_unique<cellwright::settings::contract::RegistryFileBackend>();
});
