#pragma once

// The store behind the two settings, with the operations the Windows
// registry offers for one key. On Windows it is the registry itself; where
// there is none, a registry file in the REGEDIT4 format stands in for it.

#include <memory>
#include <string>
#include <string_view>

namespace cellwright::settings {

// The key that holds the settings, under HKEY_LOCAL_MACHINE (on Windows
// also under HKEY_CURRENT_USER, for a user who may not write the machine's).
inline constexpr std::string_view kSettingsKeyPath = "SOFTWARE\\Vardholm\\Cellwright";

// One open key. Closing is the destructor's job; it never throws.
//
// A store may hold writes back until commit(), so that one save changes the
// store once for all its values; the registry itself writes at once.
class RegistryKey
{
public:
    virtual ~RegistryKey() = default;

    // True when the value is there, whatever its type and size.
    virtual bool valueExists(std::string_view name) = 0;

    // The text of a REG_SZ or REG_EXPAND_SZ value, up to its first zero
    // byte; an empty or unreadable size reads as empty text without a type
    // check. Throws ERegistryException ("Failed to get data for '%s'",
    // "Invalid data type for '%s'").
    virtual std::string readText(std::string_view name) = 0;

    // A REG_DWORD value, true when not 0. Data longer than 4 bytes fails
    // with "Failed to get data for '%s'", another type with "Invalid data
    // type for '%s'".
    virtual bool readFlag(std::string_view name) = 0;

    // Creates or replaces a REG_SZ value (the text and one zero byte), or a
    // 4-byte REG_DWORD of 1 or 0. Throws "Failed to set data for '%s'".
    virtual void writeText(std::string_view name, std::string_view text) = 0;
    virtual void writeFlag(std::string_view name, bool flag) = 0;

    // Makes the writes so far lasting. Throws "Failed to set data for '%s'"
    // with the first value written since the last commit when they cannot
    // be stored; none of them is then. A key closed without a commit stores
    // what it holds as well as it can, without a word.
    virtual void commit() {}

    // True when the store could be read only in part, and the key holds
    // what could be read of it. Its values then may not be what anyone
    // saved.
    virtual bool wasDamaged() const { return false; }
};

class RegistryStore
{
public:
    enum class Access
    {
        Full, // read and write; creates the key (and its parents) when missing
        Read, // reading an existing key only
    };

    virtual ~RegistryStore() = default;

    // Opens the settings key. Returns null when it cannot be opened (or,
    // for Full, created). A store whose contents cannot be understood at all
    // throws ERegistryException naming the place.
    virtual std::unique_ptr<RegistryKey> openKey(Access access) = 0;

    // The key the load reads: the settings key for full access (created
    // when missing), or for reading when writing it is refused; null when
    // neither is possible. A store with a second place to look overrides it.
    virtual std::unique_ptr<RegistryKey> openKeyToLoad();

    // The key the save writes: the settings key for full access; null when
    // refused. A store with a second place to keep the settings overrides it.
    virtual std::unique_ptr<RegistryKey> openKeyToSave();
};

} // namespace cellwright::settings
