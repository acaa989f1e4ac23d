#include "settings/registryfilestore.h"

#include "core/errors.h"
#include "fileoutput/wholefile.h"
#include "settings/registryfile.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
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

struct StoredText
{
    FileState state = FileState::Missing;
    std::string text;
};

StoredText readWholeFile(const fs::path &path)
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
    // Room for the file as it is now, so that reading it takes no more
    // than its size; one that grows meanwhile is read to its end all the same.
    std::string text;
    if (const std::uintmax_t size = fs::file_size(path, error); !error)
        text.reserve(static_cast<std::size_t>(size));
    std::array<char, 64 * 1024> buffer;
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return {FileState::Unreadable, {}};
    return {FileState::Read, std::move(text)};
}

// The file replaced by a new one written whole; its temporary files are
// named after it.
void replaceFile(const fs::path &path, std::string_view text)
{
    fileoutput::writeFileWhole(path, fileoutput::TextContents(text),
                               {.temporaryPrefix = path.filename().string() + ".tmp"});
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

// Whether a backup holds the file already: the same file (a hard link), or
// a copy of the same bytes.
bool holdsTheSame(const fs::path &backup, const fs::path &file)
{
    std::error_code error;
    if (fs::equivalent(backup, file, error))
        return true;
    if (error || fs::file_size(backup, error) != fs::file_size(file, error) || error)
        return false;
    const StoredText kept = readWholeFile(backup);
    return kept.state == FileState::Read && kept.text == readWholeFile(file).text;
}

// Keeps a damaged file beside itself as file.bak, or .bak1, .bak2, ... when
// taken: never over an older backup, which may be the only copy of
// something, and not once more when a backup holds it already (a file that
// could not be replaced is met again at every start).
bool keepDamagedFile(const fs::path &file)
{
    constexpr int kBackups = 1000;
    const auto backupName = [&file](int number) {
        fs::path backup = file;
        backup += number == 0 ? std::string(".bak") : ".bak" + std::to_string(number);
        return backup;
    };
    for (int number = 0; number < kBackups; ++number) {
        std::error_code error;
        const fs::path backup = backupName(number);
        if (fs::exists(fs::symlink_status(backup, error)) && holdsTheSame(backup, file))
            return true;
    }
    for (int number = 0; number < kBackups; ++number) {
        const fs::path backup = backupName(number);
        std::error_code error;
        // A hard link is one step that fails when the name is taken, and it
        // survives the replacement of the file under its name.
        fs::create_hard_link(file, backup, error);
        if (!error)
            return true;
        if (error == std::errc::file_exists)
            continue;
        // A file system without hard links: a copy, which never replaces
        // an existing file either.
        if (fs::copy_file(file, backup, fs::copy_options::none, error))
            return true;
        if (error != std::errc::file_exists)
            return false;
    }
    return false;
}

// The settings key of one file, as it was when opened. The writes are held
// until the commit, which replaces the file once for all of them.
class RegistryFileKey final : public RegistryKey
{
public:
    // `unsaved`: the file lacks what the key holds already (the key was
    // created, or only part of a damaged file could be read); `damaged`:
    // the latter.
    RegistryFileKey(fs::path path, RegistryFile file, bool writable, bool unsaved, bool damaged)
        : m_path(std::move(path)), m_file(std::move(file)), m_writable(writable),
          m_unsaved(unsaved), m_damaged(damaged)
    {
    }

    ~RegistryFileKey() override
    {
        if (!m_unsaved)
            return;
        try {
            save();
        } catch (const std::system_error &) {
            // Closing never fails; as when the key could not be created.
        }
    }

    RegistryFileKey(const RegistryFileKey &) = delete;
    RegistryFileKey &operator=(const RegistryFileKey &) = delete;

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

    bool wasDamaged() const override { return m_damaged; }

    void commit() override
    {
        if (!m_unsaved)
            return;
        try {
            save();
        } catch (const std::system_error &) {
            // Tried once: the close does not try again.
            m_unsaved = false;
            if (m_firstUnsavedValue)
                throw ERegistryException::failedToSetData(*m_firstUnsavedValue);
        }
    }

private:
    void write(std::string_view name, const RegistryValue &value)
    {
        if (!m_writable)
            throw ERegistryException::failedToSetData(name);
        m_file.setValue(kKeyPath, name, value);
        if (!m_firstUnsavedValue)
            m_firstUnsavedValue = std::string(name);
        m_unsaved = true;
    }

    void save()
    {
        replaceFile(m_path, m_file.text());
        m_unsaved = false;
        m_firstUnsavedValue.reset();
    }

    const fs::path m_path;
    RegistryFile m_file;
    const bool m_writable;
    bool m_unsaved;
    const bool m_damaged;
    std::optional<std::string> m_firstUnsavedValue;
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
    const bool firstOpen = !m_opened;
    m_opened = true;

    fs::path file;
    try {
        file = fileoutput::resolveLinks(m_path);
    } catch (const std::system_error &) {
        return nullptr; // a loop of links: there is no file to open
    }
    const StoredText contents = readWholeFile(file);
    if (contents.state == FileState::Unreadable)
        return nullptr;
    if (access == Access::Read && contents.state == FileState::Missing)
        return nullptr;

    const fs::path folder = folderOf(file);
    if (access == Access::Full) {
        if (contents.state == FileState::Missing) {
            std::error_code error;
            fs::create_directories(folder, error);
            if (error)
                return nullptr;
        }
        // Checked before anything is written, so that a store that may be
        // read but not written gives null here and is then opened to read.
        if (!fileoutput::mayWrite(folder) ||
            (contents.state == FileState::Read && !fileoutput::mayWrite(file)))
            return nullptr;
    }

    RegistryFile::Reading reading = RegistryFile::read(contents.text);
    const bool damaged = reading.firstBadLine.has_value();
    if (damaged && firstOpen)
        throw damagedFileError(m_path, *reading.firstBadLine);

    if (access == Access::Read) {
        if (damaged || !reading.file.hasKey(kKeyPath))
            return nullptr;
        return std::make_unique<RegistryFileKey>(file, std::move(reading.file), false, false,
                                                 false);
    }

    // Opening for full access creates the key, as the registry would. A
    // damaged file is kept aside, and what could be read of it goes on.
    if (damaged && !keepDamagedFile(file))
        return nullptr;
    const bool unsaved = damaged || !reading.file.hasKey(kKeyPath);
    reading.file.createKey(kKeyPath);
    return std::make_unique<RegistryFileKey>(file, std::move(reading.file), true, unsaved, damaged);
}

} // namespace cellwright::settings
