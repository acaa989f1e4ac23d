#include "settings/registryfilestore.h"

#include "engine/errors.h"
#include "settings/fileaccess.h"
#include "settings/registryfile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace cellwright::settings {

namespace fs = std::filesystem;

namespace {

const std::string kKeyPath = "HKEY_LOCAL_MACHINE\\" + std::string(kSettingsKeyPath);

enum class FileState
{
    Missing,
    Unreadable,
    Read
};

struct FileContents
{
    FileState state = FileState::Missing;
    std::string text;
};

FileContents readWholeFile(const fs::path &path)
{
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    if (type == fs::file_type::not_found)
        return {FileState::Missing, {}};
    if (type != fs::file_type::regular)
        return {FileState::Unreadable, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {FileState::Unreadable, {}};
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return {FileState::Unreadable, {}};
    return {FileState::Read, std::move(text)};
}

fs::path folderOf(const fs::path &path)
{
    const fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

ERegistryException damagedFileError(const fs::path &path, int line)
{
    return ERegistryException("The settings file '" + path.string() + "' cannot be read: line " +
                              std::to_string(line) + " is not understood");
}

// The settings key of one file, as it was when opened. Every write goes to
// the file at once, as a registry write would.
class RegistryFileKey final : public RegistryKey
{
public:
    RegistryFileKey(fs::path path, RegistryFile file, bool writable)
        : m_path(std::move(path)), m_file(std::move(file)), m_writable(writable)
    {
    }

    bool valueExists(std::string_view name) override
    {
        return m_file.value(kKeyPath, name).has_value();
    }

    std::string readText(std::string_view name) override
    {
        const auto value = m_file.value(kKeyPath, name);
        // No data at all reads as the empty text, whatever the type.
        if (!value || value->data.empty())
            return {};
        if (value->type != kRegSz && value->type != kRegExpandSz)
            throw ERegistryException::invalidDataType(name);
        // Environment references between percent signs stay as they are.
        return value->data.substr(0, value->data.find('\0'));
    }

    bool readFlag(std::string_view name) override
    {
        const auto value = m_file.value(kKeyPath, name);
        // The flag is read into 4 bytes: more data, of whatever type, does
        // not fit.
        if (!value || value->data.size() > 4)
            throw ERegistryException::failedToGetData(name);
        if (value->type != kRegDword)
            throw ERegistryException::invalidDataType(name);
        // Shorter data fills the low bytes of a buffer that starts as 0.
        return value->data.find_first_not_of('\0') != std::string::npos;
    }

    void writeText(std::string_view name, std::string_view text) override
    {
        std::string data(text);
        data.push_back('\0');
        write(name, {kRegSz, std::move(data)});
    }

    void writeFlag(std::string_view name, bool flag) override
    {
        write(name, {kRegDword, std::string(flag ? "\x01\0\0\0" : "\0\0\0\0", 4)});
    }

private:
    void write(std::string_view name, const RegistryValue &value)
    {
        if (!m_writable)
            throw ERegistryException::failedToSetData(name);
        RegistryFile changed = m_file;
        changed.setValue(kKeyPath, name, value);
        try {
            replaceFileAtomically(m_path, changed.text());
        } catch (const std::system_error &) {
            throw ERegistryException::failedToSetData(name);
        }
        m_file = std::move(changed);
    }

    const fs::path m_path;
    RegistryFile m_file;
    const bool m_writable;
};

} // namespace

fs::path defaultStorePath()
{
    fs::path configFolder;
    const char *configHome = std::getenv("XDG_CONFIG_HOME");
    // The base directory rules: an empty or relative value is ignored.
    if (configHome && fs::path(configHome).is_absolute()) {
        configFolder = configHome;
    } else {
        const char *home = std::getenv("HOME");
        configFolder = fs::path(home ? home : "") / ".config";
    }
    return configFolder / "Vardholm" / "Cellwright.reg";
}

RegistryFileStore::RegistryFileStore(fs::path path) : m_path(std::move(path)) {}

std::unique_ptr<RegistryKey> RegistryFileStore::openKey(Access access)
{
    const FileContents contents = readWholeFile(m_path);
    if (contents.state == FileState::Unreadable)
        return nullptr;
    if (access == Access::Read && contents.state == FileState::Missing)
        return nullptr;

    const fs::path folder = folderOf(m_path);
    if (access == Access::Full) {
        if (contents.state == FileState::Missing) {
            std::error_code error;
            fs::create_directories(folder, error);
            if (error)
                return nullptr;
        }
        // Checked before anything is written, so that a store that may be
        // read but not written gives null here and is then opened to read.
        if (!mayWrite(folder) || (contents.state == FileState::Read && !mayWrite(m_path)))
            return nullptr;
    }

    RegistryFile file;
    bool damaged = false;
    if (contents.state == FileState::Read) {
        try {
            file = RegistryFile::parse(contents.text);
        } catch (const RegistryFile::SyntaxError &error) {
            if (!m_damageReported) {
                m_damageReported = true;
                throw damagedFileError(m_path, error.line());
            }
            damaged = true;
        }
    }

    if (access == Access::Read) {
        if (damaged || !file.hasKey(kKeyPath))
            return nullptr;
        return std::make_unique<RegistryFileKey>(m_path, std::move(file), false);
    }

    // Opening for full access creates the key, as the registry would; a
    // damaged file is kept aside and replaced by a new one.
    if (damaged || !file.hasKey(kKeyPath)) {
        file.createKey(kKeyPath);
        if (damaged && !keepDamagedFile())
            return nullptr;
        try {
            replaceFileAtomically(m_path, file.text());
        } catch (const std::system_error &) {
            return nullptr;
        }
        m_damageReported = false;
    }
    return std::make_unique<RegistryFileKey>(m_path, std::move(file), true);
}

bool RegistryFileStore::keepDamagedFile() const
{
    // Never over an older backup: that may be the only copy of something.
    for (int number = 0; number < 1000; ++number) {
        fs::path backup = m_path;
        backup += number == 0 ? std::string(".bak") : ".bak" + std::to_string(number);
        std::error_code error;
        // A hard link is one step that fails when the name is taken, and it
        // survives the rename of the new file over the old name.
        fs::create_hard_link(m_path, backup, error);
        if (!error)
            return true;
        if (error == std::errc::file_exists)
            continue;
        // A file system without hard links: a copy, which never replaces
        // an existing file either.
        if (fs::copy_file(m_path, backup, fs::copy_options::none, error))
            return true;
        if (error != std::errc::file_exists)
            return false;
    }
    return false;
}

} // namespace cellwright::settings
