#include "settings/windowsregistrystore.h"

#include "core/errors.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace cellwright::settings {

namespace {

class WindowsRegistryKey final : public RegistryKey
{
public:
    explicit WindowsRegistryKey(HKEY key) : m_key(key) {}
    ~WindowsRegistryKey() override { RegCloseKey(m_key); }

    WindowsRegistryKey(const WindowsRegistryKey &) = delete;
    WindowsRegistryKey &operator=(const WindowsRegistryKey &) = delete;

    bool valueExists(std::string_view name) override
    {
        return RegQueryValueExA(m_key, std::string(name).c_str(), nullptr, nullptr, nullptr,
                                nullptr) == ERROR_SUCCESS;
    }

    std::string readText(std::string_view name) override
    {
        const std::string valueName(name);
        DWORD size = 0;
        // An empty value, or one whose size cannot be had, is the empty text,
        // whatever its type.
        if (RegQueryValueExA(m_key, valueName.c_str(), nullptr, nullptr, nullptr, &size) !=
                ERROR_SUCCESS ||
            size == 0)
            return {};

        std::string data(size, '\0');
        DWORD type = REG_NONE;
        DWORD read = size;
        if (RegQueryValueExA(m_key, valueName.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE *>(data.data()), &read) != ERROR_SUCCESS)
            throw ERegistryException::failedToGetData(name);
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw ERegistryException::invalidDataType(name);

        // Environment references stay as they are: no expansion. The text
        // ends at the first zero byte, or with the data when it has none.
        data.resize(read);
        if (const auto zero = data.find('\0'); zero != std::string::npos)
            data.resize(zero);
        return data;
    }

    bool readFlag(std::string_view name) override
    {
        // Zeroed first, so that shorter data is the number its bytes make.
        unsigned char bytes[4] = {};
        DWORD type = REG_NONE;
        DWORD size = sizeof bytes;
        // More than 4 bytes fails here with ERROR_MORE_DATA, whatever the type.
        if (RegQueryValueExA(m_key, std::string(name).c_str(), nullptr, &type, bytes, &size) !=
            ERROR_SUCCESS)
            throw ERegistryException::failedToGetData(name);
        if (type != REG_DWORD)
            throw ERegistryException::invalidDataType(name);
        std::uint32_t number = 0;
        std::memcpy(&number, bytes, sizeof number);
        return number != 0;
    }

    void writeText(std::string_view name, std::string_view text) override
    {
        std::string data(text);
        data.push_back('\0');
        if (data.size() > std::numeric_limits<DWORD>::max())
            throw ERegistryException::failedToSetData(name);
        setValue(name, REG_SZ, data.data(), static_cast<DWORD>(data.size()));
    }

    void writeFlag(std::string_view name, bool flag) override
    {
        const DWORD number = flag ? 1 : 0;
        setValue(name, REG_DWORD, &number, sizeof number);
    }

private:
    void setValue(std::string_view name, DWORD type, const void *data, DWORD size)
    {
        if (RegSetValueExA(m_key, std::string(name).c_str(), 0, type,
                           static_cast<const BYTE *>(data), size) != ERROR_SUCCESS)
            throw ERegistryException::failedToSetData(name);
    }

    const HKEY m_key;
};

// The key at path under root, opened as access asks; null when refused.
std::unique_ptr<RegistryKey> openUnder(HKEY root, const std::string &path,
                                       RegistryStore::Access access)
{
    HKEY key = nullptr;
    const LSTATUS status =
        access == RegistryStore::Access::Full
            ? RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr)
            : RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<WindowsRegistryKey>(key);
}

} // namespace

WindowsRegistryStore::WindowsRegistryStore(std::string keyPath) : m_keyPath(std::move(keyPath)) {}

std::unique_ptr<RegistryKey> WindowsRegistryStore::openKey(Access access)
{
    return openUnder(HKEY_LOCAL_MACHINE, m_keyPath, access);
}

std::unique_ptr<RegistryKey> WindowsRegistryStore::openKeyToLoad()
{
    // A user's key is there only when a save could not write the machine
    // key, or when the user put it there: either way it holds this user's
    // settings. Without it the machine key is read as it always was, which
    // an administrator or an older installation may have filled.
    if (std::unique_ptr<RegistryKey> userKey =
            openUnder(HKEY_CURRENT_USER, m_keyPath, Access::Read))
        return userKey;
    return RegistryStore::openKeyToLoad();
}

std::unique_ptr<RegistryKey> WindowsRegistryStore::openKeyToSave()
{
    // The machine key stays where the settings go whenever it may be
    // written. A normal user may not write it, and a 64-bit program gets no
    // registry virtualisation, so without the user's key every change of
    // such a user would be dropped without a word.
    if (std::unique_ptr<RegistryKey> machineKey = openKey(Access::Full))
        return machineKey;
    return openUnder(HKEY_CURRENT_USER, m_keyPath, Access::Full);
}

} // namespace cellwright::settings
