// The registry file as the settings store: what it keeps, what it does with
// a damaged file, a failed write and a file that may not be written, and
// where it lives.

#include "core/errors.h"
#include "settings/registryfile.h"
#include "settings/registryfilestore.h"
#include "settings/settings.h"
#include "settings/utf16text.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace cellwright::settings {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::listFolder;
using testing::readFile;
using testing::writeFile;

// The key's section header as it stands in the file, with brackets and newline; kKeyPath is the
// same key as RegistryFile lookups name it.
const std::string kKeyLine = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\n";
constexpr std::string_view kKeyPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright";

// The file lies directly in the temporary folder, so listing the folder shows every backup and
// temporary file made beside it.
class RegistryFileStoreTest : public ::testing::Test
{
protected:
    testing::TemporaryFolder m_folder;
    const fs::path m_file = m_folder.path() / "Cellwright.reg";
};

// Only this key's values change: DisCopyConf is rewritten in place from 7 to 0, and the new
// Delimiter goes after the key's last value, before the blank line. The other key, the comment,
// the continued hex line and the subkey, whose own Delimiter must not be mistaken for this key's,
// stay byte for byte.
TEST_F(RegistryFileStoreTest, SaveKeepsEverythingElseAsItWas)
{
    const std::string before = "REGEDIT4\n"
                               "\n"
                               "; Vardholm programs\n"
                               "[HKEY_CURRENT_USER\\Software\\Other]\n"
                               "\"Delimiter\"=\"another program's\"\n"
                               "\"Blob\"=hex:00,01,02,03,\\\n"
                               "  04,05\n"
                               "\n" +
                               kKeyLine +
                               "\"Window\"=dword:00000001\n"
                               "\"DisCopyConf\"=dword:00000007\n"
                               "\"Comment\"=\"kept\"\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright\\Sub]\n"
                               "\"Delimiter\"=\"sub\"";
    writeFile(m_file, before);
    // Narrower than the default permissions, so the later check shows the save keeps the file's
    // own permissions.
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write);

    RegistryFileStore store(m_file);
    saveSettings(store, Settings{"|", false});

    EXPECT_EQ(readFile(m_file), "REGEDIT4\n"
                                "\n"
                                "; Vardholm programs\n"
                                "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                "\"Delimiter\"=\"another program's\"\n"
                                "\"Blob\"=hex:00,01,02,03,\\\n"
                                "  04,05\n"
                                "\n" +
                                    kKeyLine +
                                    "\"Window\"=dword:00000001\n"
                                    "\"DisCopyConf\"=dword:00000000\n"
                                    "\"Comment\"=\"kept\"\n"
                                    "\"Delimiter\"=\"|\"\n"
                                    "\n"
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright\\Sub]\n"
                                    "\"Delimiter\"=\"sub\"");
    // The mode is still owner read and write only after the save.
    EXPECT_EQ(fs::status(m_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(listFolder(m_folder.path()), "Cellwright.reg") << "no temporary file left";
}

// The cell options in the file, as the lines a user may also write by hand.
TEST_F(RegistryFileStoreTest, CellOptionsAreDwordLines)
{
    // With no file, the save writes a header, a blank line, the key and its values in the order
    // Delimiter, DisCopyConf, CleanCells, ending with a blank line.
    RegistryFileStore store(m_file);
    Settings settings{";", false};
    settings.cleanCells = true;
    saveSettings(store, settings);
    EXPECT_EQ(readFile(m_file), "REGEDIT4\n\n" + kKeyLine +
                                    "\"Delimiter\"=\";\"\n\"DisCopyConf\"=dword:00000000\n"
                                    "\"CleanCells\"=dword:00000001\n\n");

    // The whole file is replaced by one with only QuoteCells, so CleanCells, saved as 1 above, is
    // absent and stays false on load.
    writeFile(m_file, "REGEDIT4\n\n" + kKeyLine + "\"QuoteCells\"=dword:00000001\n");
    Settings loaded;
    loadSettings(store, loaded);
    EXPECT_FALSE(loaded.cleanCells);
    EXPECT_TRUE(loaded.quoteCells);
}

TEST_F(RegistryFileStoreTest, DamagedFileIsReportedOnceAndKeptBesideTheNewOne)
{
    const std::string damaged =
        "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\"|\n\"DisCopyConf\"=dword:1\n";
    writeFile(m_file, damaged);
    // An older backup already holds the .bak name, so the damaged file must go to the next free
    // name, .bak1.
    writeFile(m_folder.path() / "Cellwright.reg.bak", "an older backup");

    RegistryFileStore store(m_file);
    Settings settings;
    try {
        loadSettings(store, settings);
        ADD_FAILURE() << "the damage is not reported";
    } catch (const ERegistryException &error) {
        EXPECT_EQ(error.message(), "The settings file '" + m_file.string() +
                                       "' cannot be read: line 4 is not understood");
    }
    // The load reports the damage and the settings keep the values they had before it: ";" and
    // false.
    EXPECT_EQ(settings.delimiter, ";");
    EXPECT_FALSE(settings.disCopyConf);

    settings.delimiter = "\t";
    // The damage was reported once, at the load, so the save that moves the damaged file aside
    // does not throw again.
    EXPECT_NO_THROW(saveSettings(store, settings)) << "reported at the load already";
    EXPECT_EQ(readFile(m_folder.path() / "Cellwright.reg.bak"), "an older backup");
    EXPECT_EQ(readFile(m_folder.path() / "Cellwright.reg.bak1"), damaged);
    EXPECT_EQ(listFolder(m_folder.path()), "Cellwright.reg Cellwright.reg.bak Cellwright.reg.bak1");

    // A fresh store loads the new file without error, which shows the save wrote a sound file.
    RegistryFileStore nextRun(m_file);
    Settings next;
    EXPECT_NO_THROW(loadSettings(nextRun, next));
    EXPECT_EQ(next.delimiter, "\t");
}

// A last line ended by a lone CR: the saves keep it, and the file stays
// sound for the saves that follow.
TEST_F(RegistryFileStoreTest, LoneCrAtTheEndSurvivesEverySave)
{
    // The last value line ends in CR alone, with no LF after it.
    const std::string before = "REGEDIT4\n\n" + kKeyLine + "\"Kept\"=\"value\"\r";
    writeFile(m_file, before);
    for (const char *delimiter : {"|", ";"}) {
        RegistryFileStore store(m_file);
        Settings settings;
        EXPECT_NO_THROW(loadSettings(store, settings));
        settings.delimiter = delimiter;
        EXPECT_NO_THROW(saveSettings(store, settings));
    }
    // Both saves add to the file without losing the CR: the first adds Delimiter "|" and
    // DisCopyConf, the second changes Delimiter to ";", and the CR still ends the Kept line.
    EXPECT_EQ(readFile(m_file), before + "\"Delimiter\"=\";\"\n\"DisCopyConf\"=dword:00000000\n");
    EXPECT_EQ(listFolder(m_folder.path()), "Cellwright.reg") << "no backup: never damaged";
}

// Writes past `bytes` come back short and then fail, as on a full disk.
class FileSizeLimit
{
public:
    // Lowers only the soft limit, so the destructor may raise it back to the hard limit without
    // root. SIGXFSZ is ignored because its default action ends the process; ignored, the write
    // past the limit fails with an error instead.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the handler, so the old handler can never see a signal from the
    // lowered limit.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

TEST_F(RegistryFileStoreTest, FailedWriteLeavesOldFileWhole)
{
    const std::string before =
        "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\";\"\n\"DisCopyConf\"=dword:00000001\n\n";
    writeFile(m_file, before);
    RegistryFileStore store(m_file);
    {
        // Ten bytes is less than the new file's text, so the save's write fails part way.
        const FileSizeLimit fullDisk(10);
        try {
            saveSettings(store, Settings{"|", false});
            ADD_FAILURE() << "the failed write is not reported";
        } catch (const ERegistryException &error) {
            // The failure is reported under the name of the first value being saved.
            EXPECT_EQ(error.message(), "Failed to set data for 'Delimiter'");
        }
    }
    // The old file is unchanged and no temporary file is left, so the failed write happened before
    // the file was replaced, and the partial file was removed.
    EXPECT_EQ(readFile(m_file), before);
    EXPECT_EQ(listFolder(m_folder.path()), "Cellwright.reg") << "no temporary file left";
}

// A file replaced by a new one is a file renamed onto its name; this counts
// them in one folder from its construction on.
class Replacements
{
public:
    // IN_NONBLOCK makes read fail with EAGAIN once no events are pending, which ends the loop in
    // of(); a failed init or watch throws with errno.
    explicit Replacements(const fs::path &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd < 0 || ::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO) < 0)
            throw std::system_error(errno, std::generic_category(), "inotify");
    }
    ~Replacements() { ::close(m_fd); }
    Replacements(const Replacements &) = delete;
    Replacements &operator=(const Replacements &) = delete;

    // How often a file was renamed onto `name` since the last call.
    int of(std::string_view name)
    {
        int count = 0;
        // Aligned so the cast below yields correctly aligned inotify_event headers.
        alignas(inotify_event) char buffer[4096];
        // Reads until no event is left; events read here are consumed, so the next call counts
        // only later renames.
        for (ssize_t length; (length = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t pos = 0; pos < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + pos);
                // Events on the watched folder itself carry no name (len 0) and are skipped.
                if (event->len > 0 && name == event->name)
                    ++count;
                // Each event is a header followed by len bytes of null-padded name; for example a
                // 16-byte header with len 16 moves pos on by 32.
                pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int m_fd;
};

struct ReplacementCase
{
    // Test name, printed by PrintTo and used as the instance's suffix.
    const char *name;
    // Text written before the store is made, or nullopt for no file at all.
    std::optional<std::string> file;
    // Renames onto the file expected from the load alone.
    int atLoad;
};

// Lets gtest print the case by name rather than as raw bytes.
void PrintTo(const ReplacementCase &row, std::ostream *out)
{
    *out << row.name;
}

class RegistryFileStoreReplacements : public RegistryFileStoreTest,
                                      public ::testing::WithParamInterface<ReplacementCase>
{
};

// A save writes both values in one replacement of the file, so that a kill
// can never leave the new delimiter with the old flag.
TEST_P(RegistryFileStoreReplacements, OnePerSave)
{
    const ReplacementCase &row = GetParam();
    if (row.file)
        writeFile(m_file, *row.file);
    // Made after the starting file is written, so only the store's own renames are counted.
    Replacements replacements(m_folder.path());
    RegistryFileStore store(m_file);
    Settings settings;
    try {
        loadSettings(store, settings);
    } catch (const ERegistryException &) {
        // the damaged file's report
    }
    // The load adds the key when the file has none (1) and leaves a file that has it, or a damaged
    // one, alone (0).
    EXPECT_EQ(replacements.of("Cellwright.reg"), row.atLoad);

    saveSettings(store, Settings{"|", true});
    // Delimiter and DisCopyConf both change, yet the file is replaced only once.
    EXPECT_EQ(replacements.of("Cellwright.reg"), 1);
    const RegistryFile saved = RegistryFile::parse(readFile(m_file));
    // Raw data: a string value includes its closing null, and the dword for true is 1 in four
    // little-endian bytes.
    EXPECT_EQ(saved.value(kKeyPath, "Delimiter"), (RegistryValue{kRegSz, "|\0"s}));
    EXPECT_EQ(saved.value(kKeyPath, "DisCopyConf"), (RegistryValue{kRegDword, "\1\0\0\0"s}));
}

// The damaged case's Delimiter lacks its closing quote; the load's report is caught and the save
// still replaces the file once.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFileStoreReplacements,
    ::testing::Values(
        ReplacementCase{"NoFile", std::nullopt, 1}, // the load creates the key
        ReplacementCase{"FileWithoutTheKey", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Other]\n", 1},
        ReplacementCase{"FileWithTheKey", "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\";\"\n", 0},
        ReplacementCase{"DamagedFile", "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\";\n", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The settings file may be a link into a folder of the user's own: the file
// it points to takes the new values, and the link stays.
TEST_F(RegistryFileStoreTest, SymbolicLinkIsFollowed)
{
    const fs::path real = m_folder.path() / "dotfiles" / "settings.reg";
    writeFile(real, "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\"|\"\n");
    // The relative target is resolved from the link's own folder, so it points at
    // dotfiles/settings.reg.
    fs::create_symlink("dotfiles/settings.reg", m_file);

    RegistryFileStore store(m_file);
    Settings settings;
    loadSettings(store, settings);
    EXPECT_EQ(settings.delimiter, "|");
    saveSettings(store, Settings{"\t", true});

    // The link is still a link, the file it points to holds the new values, and that folder has no
    // temporary file left.
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(readFile(real),
              "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\"\t\"\n\"DisCopyConf\"=dword:00000001\n");
    EXPECT_EQ(listFolder(real.parent_path()), "settings.reg") << "no temporary file left";
}

std::string utf16(std::string_view text)
{
    // FF FE is the little-endian byte-order mark, put before the UTF-16LE text.
    return "\xFF\xFE" + utf16LeFromUtf8(text, Utf16Mapping::Wtf8);
}

// A file exported by Windows' registry editor, as it writes it (UTF-16 with
// a byte-order mark) or saved again as UTF-8: read, and saved in its form.
TEST_F(RegistryFileStoreTest, RegistryEditorFileKeepsItsForm)
{
    // Builds the file with CRLF line ends and the editor's header; the hex(2) value is unrelated
    // to the settings and must come back unchanged.
    const auto exported = [](std::string_view delimiter, std::string_view flag) {
        return "Windows Registry Editor Version 5.00\r\n"
               "\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\r\n"
               "\"Delimiter\"=\"" +
               std::string(delimiter) + "\"\r\n\"DisCopyConf\"=dword:" + std::string(flag) +
               "\r\n"
               "\"Other\"=hex(2):25,00,41,00,25,00,00,00\r\n"
               "\r\n";
    };
    const struct
    {
        const char *name;
        std::string (*encode)(std::string_view);
    } forms[] = {
        {"UTF-16", utf16},
        {"UTF-8", [](std::string_view text) { return std::string(text); }},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        // The delimiter has a trailing space, so it must be read as it is, without trimming.
        writeFile(m_file, form.encode(exported("; ", "00000001")));
        RegistryFileStore store(m_file);
        Settings settings;
        EXPECT_NO_THROW(loadSettings(store, settings));
        EXPECT_EQ(settings.delimiter, "; ");
        EXPECT_TRUE(settings.disCopyConf);

        // The new delimiter is a non-ASCII character, so its encoding in each form is checked too.
        saveSettings(store, Settings{"\u2192", false});
        // The expected text goes through the same encoding, so the byte-order mark, header and
        // CRLF line ends must all be kept.
        EXPECT_EQ(readFile(m_file), form.encode(exported("\u2192", "00000000")));
    }
}

// A damaged file is reported at the start and kept whole as .bak; the new
// file keeps every key and value that could be read.
TEST_F(RegistryFileStoreTest, DamagedFileKeepsWhatCouldBeRead)
{
    const std::string damaged = "REGEDIT4\n\n"
                                "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                "\"Window\"=dword:00000003\n"
                                "this line is not understood\n"
                                "\n" +
                                kKeyLine + "\"Comment\"=\"kept\"\n\"Delimiter\"=\"|\"\n";
    writeFile(m_file, damaged);

    RegistryFileStore store(m_file);
    Settings settings;
    EXPECT_THROW(loadSettings(store, settings), ERegistryException);
    saveSettings(store, Settings{";", false});

    // The unreadable line is dropped; the other key, Comment and the changed Delimiter stay, and
    // DisCopyConf is added.
    EXPECT_EQ(readFile(m_file), "REGEDIT4\n\n"
                                "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                "\"Window\"=dword:00000003\n"
                                "\n" +
                                    kKeyLine +
                                    "\"Comment\"=\"kept\"\n\"Delimiter\"=\";\"\n"
                                    "\"DisCopyConf\"=dword:00000000\n");
    // The .bak holds the damaged bytes unchanged, including the dropped line.
    EXPECT_EQ(readFile(m_folder.path() / "Cellwright.reg.bak"), damaged);
}

// Another program damaged the file while the window ran: the save keeps it
// as .bak and stores the settings, without a word.
TEST_F(RegistryFileStoreTest, FileDamagedWhileRunningIsKeptAndReplaced)
{
    writeFile(m_file, "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\"|\"\n");
    RegistryFileStore store(m_file);
    Settings settings;
    loadSettings(store, settings);
    // The file is damaged after the load, so it is met only at the save.
    writeFile(m_file, "not a registry file");

    EXPECT_NO_THROW(saveSettings(store, Settings{"\t", false}));
    EXPECT_EQ(readFile(m_folder.path() / "Cellwright.reg.bak"), "not a registry file");
    // Nothing of the damaged file can be read, so the new file holds only the saved settings.
    EXPECT_EQ(readFile(m_file), "REGEDIT4\n\n" + kKeyLine +
                                    "\"Delimiter\"=\"\t\"\n\"DisCopyConf\"=dword:00000000\n\n");
}

// Temporary files of saves that were killed go with the next save; a save
// that may still be running (a fresh file) and other files stay.
TEST_F(RegistryFileStoreTest, StaleTemporaryFilesAreRemoved)
{
    // Older than a day; the two files left at this age are removed.
    const auto dayAndAHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(25);
    for (const char *name : {"Cellwright.reg.tmp123", "Cellwright.reg.tmpA1b2C3",
                             "Cellwright.reg.tmp98765", "Cellwright.reg.tmpx.bak"}) {
        writeFile(m_folder.path() / name, "left behind");
        fs::last_write_time(m_folder.path() / name, dayAndAHourAgo);
    }
    // Made fresh again, so it counts as a save that may still be running.
    fs::last_write_time(m_folder.path() / "Cellwright.reg.tmp98765",
                        fs::file_time_type::clock::now());

    RegistryFileStore store(m_file);
    saveSettings(store, Settings{";", false});

    EXPECT_EQ(listFolder(m_folder.path()),
              "Cellwright.reg Cellwright.reg.tmp98765 Cellwright.reg.tmpx.bak");
}

// A damaged file on a full disk cannot be replaced, and is met again at
// every start: it is kept once, not once more each time.
TEST_F(RegistryFileStoreTest, UnchangedDamagedFileIsKeptOnce)
{
    // The Delimiter string has no closing quote.
    const std::string damaged = "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\"|\n";
    writeFile(m_file, damaged);
    // Three starts, each meeting the same damaged file; one .bak and no .bak1 at the end shows it
    // was kept only once.
    for (int start = 0; start < 3; ++start) {
        RegistryFileStore store(m_file);
        Settings settings;
        EXPECT_THROW(loadSettings(store, settings), ERegistryException);
        // Set after the load, so only the save meets the full disk.
        const FileSizeLimit fullDisk(10);
        EXPECT_THROW(saveSettings(store, settings), ERegistryException);
    }
    EXPECT_EQ(readFile(m_file), damaged);
    EXPECT_EQ(listFolder(m_folder.path()), "Cellwright.reg Cellwright.reg.bak");
}

// The immutable attribute stops root too, which file permissions do not.
struct LockCase
{
    const char *name;
    bool lockFolder; // or else the file
    bool fileExists;
};

void PrintTo(const LockCase &row, std::ostream *out)
{
    *out << row.name;
}

class RegistryFileStoreLocked : public RegistryFileStoreTest,
                                public ::testing::WithParamInterface<LockCase>
{
};

TEST_P(RegistryFileStoreLocked, IsReadButNeverWritten)
{
    // Without root the attribute cannot be set, and the case is skipped.
    if (!testing::runningAsRoot())
        GTEST_SKIP() << "only root may set the immutable attribute; the store contract covers "
                        "permissions for other users";
    const LockCase &row = GetParam();
    const std::string before =
        "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\"|\"\n\"DisCopyConf\"=dword:00000001\n\n";
    if (row.fileExists)
        writeFile(m_file, before);
    // Locking the folder stops new files in it, the temporary file among them, while the file
    // itself stays writable.
    const fs::path locked = row.lockFolder ? m_folder.path() : m_file;
    // Returns false where the file system has no immutable attribute, and the case is skipped.
    if (!testing::setImmutable(locked, true))
        GTEST_SKIP() << "the file system of " << m_folder.path() << " has no immutable attribute";

    RegistryFileStore store(m_file);
    Settings settings;
    EXPECT_NO_THROW(loadSettings(store, settings));
    // Without a file the settings keep their values: ";" and false.
    EXPECT_EQ(settings.delimiter, row.fileExists ? "|" : ";");
    EXPECT_EQ(settings.disCopyConf, row.fileExists);
    settings.delimiter = "\t";
    EXPECT_NO_THROW(saveSettings(store, settings))
        << "a store that may not be written is left silently";

    // Cleared before the checks, so the temporary folder can be removed afterwards.
    testing::setImmutable(locked, false);
    // With no file, neither the load nor the save created one.
    EXPECT_EQ(listFolder(m_folder.path()), row.fileExists ? "Cellwright.reg" : "");
    if (row.fileExists) {
        EXPECT_EQ(readFile(m_file), before);
    }
}

INSTANTIATE_TEST_SUITE_P(AsRoot, RegistryFileStoreLocked,
                         ::testing::Values(LockCase{"File", false, true},
                                           LockCase{"Folder", true, true},
                                           LockCase{"FolderWithoutFile", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistryFileStoreTest, ReadAccessNeedsTheFileAndTheKey)
{
    RegistryFileStore store(m_file);
    // A missing file gives no key for reading.
    EXPECT_EQ(store.openKey(RegistryStore::Access::Read), nullptr);
    writeFile(m_file, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Other]\n");
    // Nor does a file without this key, and the read leaves the file as it was.
    EXPECT_EQ(store.openKey(RegistryStore::Access::Read), nullptr);
    EXPECT_EQ(readFile(m_file), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Other]\n")
        << "reading creates nothing";
}

// Sets an environment variable, or removes it, for one scope.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char *name, const char *value) : m_name(name)
    {
        // Copied into a string, since setenv may invalidate the pointer getenv gave.
        if (const char *old = std::getenv(name))
            m_saved = old;
        set(value);
    }
    // Puts the old value back, or removes the variable if it had none.
    ~EnvironmentVariable() { set(m_saved ? m_saved->c_str() : nullptr); }
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

private:
    void set(const char *value)
    {
        // A null value removes the variable instead of setting it.
        if (value)
            ::setenv(m_name, value, 1);
        else
            ::unsetenv(m_name);
    }

    const char *m_name;
    std::optional<std::string> m_saved;
};

TEST(DefaultStorePath, FollowsTheConfigHome)
{
    const struct
    {
        const char *configHome;
        fs::path expected;
    } cases[] = {
        {"/srv/config", "/srv/config/Vardholm/Cellwright.reg"},
        {nullptr, "/home/ann/.config/Vardholm/Cellwright.reg"},
        {"", "/home/ann/.config/Vardholm/Cellwright.reg"},
        {"relative/config", "/home/ann/.config/Vardholm/Cellwright.reg"},
    };
    // HOME stays fixed for every row; each row's XDG_CONFIG_HOME is restored at the end of its
    // loop pass.
    const EnvironmentVariable home("HOME", "/home/ann");
    for (const auto &row : cases) {
        const EnvironmentVariable configHome("XDG_CONFIG_HOME", row.configHome);
        EXPECT_EQ(defaultStorePath(), row.expected)
            << (row.configHome ? row.configHome : "(not set)");
    }
}

} // namespace
} // namespace cellwright::settings
