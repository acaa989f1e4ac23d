// The store contract on the Windows registry. Each case works on a key of
// its own under HKEY_LOCAL_MACHINE, so that cases can run at the same time
// and the program's own key is never touched.

#include "settings/windowsregistrystore.h"
#include "tests/settings/storecontract.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <sddl.h>

#include <atomic>
#include <string>
#include <vector>

namespace cellwright::settings::contract {
namespace {

class WindowsRegistryBackend final : public StoreBackend
{
public:
    WindowsRegistryBackend() : m_keyPath(uniqueKeyPath()) {}

    ~WindowsRegistryBackend() override
    {
        restoreAccess();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, m_keyPath.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, m_keyPath.c_str());
    }

    std::unique_ptr<RegistryStore> makeStore() override
    {
        return std::make_unique<WindowsRegistryStore>(m_keyPath);
    }

    bool keyExists() override
    {
        HKEY key = nullptr;
        const LSTATUS status =
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, READ_CONTROL, &key);
        if (status == ERROR_SUCCESS)
            RegCloseKey(key);
        return status != ERROR_FILE_NOT_FOUND;
    }

    void createKey() override { RegCloseKey(openForWriting()); }

    void setRawValue(std::string_view name, ValueType type, std::string_view bytes) override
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

    std::optional<RawValue> rawValue(std::string_view name) override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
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

    Arrangement makeReadOnly() override { return restrictTo("D:P(A;;KR;;;WD)"); }

    // An empty access list: nobody may open the key, except its owner for
    // changing the list back.
    Arrangement makeUnopenable() override { return restrictTo("D:P"); }

    void restoreAccess() override
    {
        if (m_savedSecurity.empty())
            return;
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, WRITE_DAC, &key),
                  ERROR_SUCCESS);
        const LSTATUS status =
            RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, m_savedSecurity.data());
        RegCloseKey(key);
        ASSERT_EQ(status, ERROR_SUCCESS);
        m_savedSecurity.clear();
    }

private:
    static std::string uniqueKeyPath()
    {
        static std::atomic<unsigned> counter = 0;
        return "SOFTWARE\\Vardholm\\CellwrightTests\\" + std::to_string(GetCurrentProcessId()) +
               "-" + std::to_string(++counter);
    }

    HKEY openForWriting()
    {
        HKEY key = nullptr;
        const LSTATUS status =
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        EXPECT_EQ(status, ERROR_SUCCESS) << "creating " << m_keyPath;
        return key;
    }

    Arrangement restrictTo(const char *sddl)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, READ_CONTROL | WRITE_DAC,
                          &key) != ERROR_SUCCESS)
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

    const std::string m_keyPath;
    std::vector<BYTE> m_savedSecurity;
};

} // namespace
} // namespace cellwright::settings::contract

CELLWRIGHT_INSTANTIATE_STORE_CONTRACT(WindowsRegistry, [] {
    return std::make_unique<cellwright::settings::contract::WindowsRegistryBackend>();
});
