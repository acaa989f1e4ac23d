// The settings store on the Windows registry: the store contract on the
// machine key, then where a user's settings go when the machine key may not
// be written. Each case works on a key path of its own, under
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER alike, so that cases can run at
// the same time and the program's own keys are never touched.

#include "core/errors.h"
#include "settings/settings.h"
#include "settings/windowsregistrystore.h"
#include "tests/settings/storecontract.h"

#include <windows.h>

#include <sddl.h>

#include <atomic>
#include <string>
#include <vector>

namespace cellwright::settings::contract {
namespace {

constexpr std::string_view kDelimiter = "Delimiter";
constexpr std::string_view kDisCopyConf = "DisCopyConf";

// Anyone may read the key; nobody may write it.
constexpr const char *kReadOnlyAccess = "D:P(A;;KR;;;WD)";
// An empty access list: nobody may open the key, except its owner for
// changing the list back.
constexpr const char *kNoAccess = "D:P";

std::string uniqueKeyPath()
{
    static std::atomic<unsigned> counter = 0;
    return "SOFTWARE\\Vardholm\\CellwrightTests\\" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++counter);
}

// One key of a test under one root, set up and looked at behind the store's
// back. The destructor gives back its access and removes it with all it
// holds.
class TestKey
{
public:
    TestKey(HKEY root, std::string path) : m_root(root), m_path(std::move(path)) {}

    ~TestKey()
    {
        restoreAccess();
        RegDeleteTreeA(m_root, m_path.c_str());
        RegDeleteKeyA(m_root, m_path.c_str());
    }

    TestKey(const TestKey &) = delete;
    TestKey &operator=(const TestKey &) = delete;

    bool exists() const
    {
        HKEY key = nullptr;
        const LSTATUS status = RegOpenKeyExA(m_root, m_path.c_str(), 0, READ_CONTROL, &key);
        if (status == ERROR_SUCCESS)
            RegCloseKey(key);
        return status != ERROR_FILE_NOT_FOUND;
    }

    void create() { RegCloseKey(openForWriting()); }

    void setRawValue(std::string_view name, ValueType type, std::string_view bytes)
    {
        const HKEY key = openForWriting();
        // RegSetValueExA counts a missing terminator in when the byte after
        // the data is zero (as Windows does for string types), which would
        // turn "data without a zero byte" into data with one. A non-zero
        // byte after the data keeps it exactly as given.
        std::string data(bytes);
        data.push_back('\x01');
        const LSTATUS status =
            RegSetValueExA(key, std::string(name).c_str(), 0, type,
                           reinterpret_cast<const BYTE *>(data.data()), DWORD(bytes.size()));
        RegCloseKey(key);
        ASSERT_EQ(status, ERROR_SUCCESS) << "setting up " << name;
    }

    std::optional<RawValue> rawValue(std::string_view name) const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(m_root, m_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        const std::string valueName(name);
        std::optional<RawValue> result;
        DWORD type = REG_NONE;
        DWORD size = 0;
        if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type, nullptr, &size) ==
            ERROR_SUCCESS) {
            std::string data(size, '\0');
            if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE *>(data.data()), &size) == ERROR_SUCCESS) {
                data.resize(size);
                result = RawValue{type, std::move(data)};
            }
        }
        RegCloseKey(key);
        return result;
    }

    // Replaces the key's access list with the one sddl describes, keeping
    // the first list it had for restoreAccess.
    Arrangement restrictTo(const char *sddl)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(m_root, m_path.c_str(), 0, READ_CONTROL | WRITE_DAC, &key) !=
            ERROR_SUCCESS)
            return Arrangement::impossible("the key cannot be opened to change its access");

        if (m_savedSecurity.empty()) {
            DWORD size = 0;
            RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
            m_savedSecurity.resize(size);
            if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, m_savedSecurity.data(), &size) !=
                ERROR_SUCCESS)
                m_savedSecurity.clear();
        }

        PSECURITY_DESCRIPTOR restricted = nullptr;
        LSTATUS status = ERROR_INVALID_PARAMETER;
        if (!m_savedSecurity.empty() && ConvertStringSecurityDescriptorToSecurityDescriptorA(
                                            sddl, SDDL_REVISION_1, &restricted, nullptr)) {
            status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, restricted);
            LocalFree(restricted);
        }
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return Arrangement::impossible("the key's access list cannot be changed");
        return Arrangement::arranged();
    }

    void restoreAccess()
    {
        if (m_savedSecurity.empty())
            return;
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(m_root, m_path.c_str(), 0, WRITE_DAC, &key), ERROR_SUCCESS);
        const LSTATUS status =
            RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, m_savedSecurity.data());
        RegCloseKey(key);
        ASSERT_EQ(status, ERROR_SUCCESS);
        m_savedSecurity.clear();
    }

private:
    HKEY openForWriting()
    {
        HKEY key = nullptr;
        const LSTATUS status =
            RegCreateKeyExA(m_root, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
        EXPECT_EQ(status, ERROR_SUCCESS) << "creating " << m_path;
        return key;
    }

    const HKEY m_root;
    const std::string m_path;
    std::vector<BYTE> m_savedSecurity;
};

// The contract runs on the machine key. A save that may not write it goes to
// the user's key of the same path, which is removed with the machine key.
class WindowsRegistryBackend final : public StoreBackend
{
public:
    WindowsRegistryBackend() : m_keyPath(uniqueKeyPath()) {}

    std::unique_ptr<RegistryStore> makeStore() override
    {
        return std::make_unique<WindowsRegistryStore>(m_keyPath);
    }

    bool keyExists() override { return m_machineKey.exists(); }
    void createKey() override { m_machineKey.create(); }

    void setRawValue(std::string_view name, ValueType type, std::string_view bytes) override
    {
        m_machineKey.setRawValue(name, type, bytes);
    }

    std::optional<RawValue> rawValue(std::string_view name) override
    {
        return m_machineKey.rawValue(name);
    }

    Arrangement makeReadOnly() override { return m_machineKey.restrictTo(kReadOnlyAccess); }
    Arrangement makeUnopenable() override { return m_machineKey.restrictTo(kNoAccess); }
    void restoreAccess() override { m_machineKey.restoreAccess(); }

private:
    const std::string m_keyPath;
    TestKey m_machineKey{HKEY_LOCAL_MACHINE, m_keyPath};
    TestKey m_userKey{HKEY_CURRENT_USER, m_keyPath};
};

// Where the save of a case lands.
enum class SavedTo
{
    MachineKey,
    UserKey,
    Nowhere,
};

// One arrangement of the two keys. A present key holds the values below
// (the machine's or the user's); the settings the run then saves differ
// from both, so that each key shows whether the save reached it.
struct UserKeyCase
{
    const char *name;
    KeyState machineKey;
    KeyState userKey;

    Settings loaded;
    SavedTo savedTo;
    // What the load at the next start gives, with the keys as they were.
    Settings loadedNext;
};

void PrintTo(const UserKeyCase &row, std::ostream *out)
{
    *out << row.name;
}

const Settings kMachineSettings{"|", true};
const Settings kUserSettings{"\t", false};
const Settings kDefaultSettings{";", false};
const Settings kSavedSettings{", ", true};

class WindowsUserKey : public ::testing::TestWithParam<UserKeyCase>
{
protected:
    // Fills the key with settings when the case wants it there, and limits
    // its access as the case says.
    static Arrangement arrange(TestKey &key, KeyState state, const Settings &settings)
    {
        if (state == KeyState::Missing)
            return Arrangement::arranged();
        key.setRawValue(kDelimiter, kRegSz, sz(settings.delimiter).data);
        key.setRawValue(kDisCopyConf, kRegDword, dword(settings.disCopyConf ? 1 : 0).data);
        if (state == KeyState::ReadOnly)
            return key.restrictTo(kReadOnlyAccess);
        if (state == KeyState::Unopenable)
            return key.restrictTo(kNoAccess);
        return Arrangement::arranged();
    }

    // What a start of the program loads; each start has a store of its own.
    Settings load() const
    {
        WindowsRegistryStore store(m_keyPath);
        Settings settings;
        loadSettings(store, settings);
        return settings;
    }

    // Whether the key holds these settings as the program writes them, or
    // is missing when there are none.
    static void expectHolds(const TestKey &key, const std::optional<Settings> &settings)
    {
        if (!settings) {
            EXPECT_FALSE(key.exists());
            return;
        }
        EXPECT_EQ(key.rawValue(kDelimiter), sz(settings->delimiter));
        EXPECT_EQ(key.rawValue(kDisCopyConf), dword(settings->disCopyConf ? 1 : 0));
    }

    const std::string m_keyPath = uniqueKeyPath();
    TestKey m_machineKey{HKEY_LOCAL_MACHINE, m_keyPath};
    TestKey m_userKey{HKEY_CURRENT_USER, m_keyPath};
};

// clang-format off
const UserKeyCase kUserKeyCases[] = {
    // name, machine key, user's key, loaded, saved to, loaded at the next start
    {"WritableMachineKeyKeepsTheSettings", KeyState::Present, KeyState::Missing,
     kMachineSettings, SavedTo::MachineKey, kSavedSettings},
    // Regression: the save ended silently when the machine key could not be
    // opened for writing, as it cannot for every user without administrator
    // rights, so such a user's choices were read but never kept.
    {"ReadOnlyMachineKeySavesToUserKey", KeyState::ReadOnly, KeyState::Missing,
     kMachineSettings, SavedTo::UserKey, kSavedSettings},
    {"UnopenableMachineKeySavesToUserKey", KeyState::Unopenable, KeyState::Missing,
     kDefaultSettings, SavedTo::UserKey, kSavedSettings},
    {"UserKeyWinsOverReadOnlyMachineKey", KeyState::ReadOnly, KeyState::Present,
     kUserSettings, SavedTo::UserKey, kSavedSettings},
    // A run that may write the machine key saves there, as always; the
    // user's key keeps what it held, and the next load still reads it.
    {"UserKeyWinsOverWritableMachineKey", KeyState::Present, KeyState::Present,
     kUserSettings, SavedTo::MachineKey, kUserSettings},
    {"UnreadableUserKeyLeavesMachineKey", KeyState::Present, KeyState::Unopenable,
     kMachineSettings, SavedTo::MachineKey, kSavedSettings},
    {"NeitherWritableUserKeyRead", KeyState::ReadOnly, KeyState::ReadOnly,
     kUserSettings, SavedTo::Nowhere, kUserSettings},
    {"NeitherWritableMachineKeyRead", KeyState::ReadOnly, KeyState::Unopenable,
     kMachineSettings, SavedTo::Nowhere, kMachineSettings},
    {"NeitherOpenable", KeyState::Unopenable, KeyState::Unopenable,
     kDefaultSettings, SavedTo::Nowhere, kDefaultSettings},
};
// clang-format on

TEST_P(WindowsUserKey, LoadSaveAndLoadAgain)
{
    const UserKeyCase &row = GetParam();
    for (const Arrangement &arrangement : {arrange(m_machineKey, row.machineKey, kMachineSettings),
                                           arrange(m_userKey, row.userKey, kUserSettings)}) {
        if (!arrangement.done)
            GTEST_SKIP() << arrangement.whyNot;
    }

    const Settings loaded = load();
    EXPECT_EQ(loaded.delimiter, row.loaded.delimiter);
    EXPECT_EQ(loaded.disCopyConf, row.loaded.disCopyConf);

    {
        WindowsRegistryStore store(m_keyPath);
        EXPECT_NO_THROW(saveSettings(store, kSavedSettings));
    }

    const Settings loadedNext = load();
    EXPECT_EQ(loadedNext.delimiter, row.loadedNext.delimiter);
    EXPECT_EQ(loadedNext.disCopyConf, row.loadedNext.disCopyConf);

    // A key holds the saved settings only where the save went; any other
    // holds what it held, and a missing one is still missing.
    const auto expectedIn = [&row](SavedTo key, KeyState state,
                                   const Settings &stored) -> std::optional<Settings> {
        if (row.savedTo == key)
            return kSavedSettings;
        if (state == KeyState::Missing)
            return std::nullopt;
        return stored;
    };
    m_machineKey.restoreAccess();
    m_userKey.restoreAccess();
    {
        SCOPED_TRACE("machine key");
        expectHolds(m_machineKey,
                    expectedIn(SavedTo::MachineKey, row.machineKey, kMachineSettings));
    }
    {
        SCOPED_TRACE("user's key");
        expectHolds(m_userKey, expectedIn(SavedTo::UserKey, row.userKey, kUserSettings));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowsRegistry, WindowsUserKey, ::testing::ValuesIn(kUserKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace cellwright::settings::contract

CELLWRIGHT_INSTANTIATE_STORE_CONTRACT(WindowsRegistry, [] {
    return std::make_unique<cellwright::settings::contract::WindowsRegistryBackend>();
});
