// The registry file as the settings store: what it keeps, what it does with
// a damaged file, a failed write and a file that may not be written, and
// where it lives.

#include "engine/errors.h"
#include "settings/registryfilestore.h"
#include "settings/settings.h"
#include "tests/settings/filetesthelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>

#include <sys/resource.h>

namespace cellwright::settings {
namespace {

namespace fs = std::filesystem;
using testing::listFolder;
using testing::readFile;
using testing::writeFile;

const std::string kKeyLine = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\n";

class RegistryFileStoreTest : public ::testing::Test
{
protected:
    testing::TemporaryFolder m_folder;
    const fs::path m_file = m_folder.path() / "Cellwright.reg";
};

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
    EXPECT_EQ(fs::status(m_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(listFolder(m_folder.path()), "Cellwright.reg") << "no temporary file left";
}

TEST_F(RegistryFileStoreTest, DamagedFileIsReportedOnceAndKeptBesideTheNewOne)
{
    const std::string damaged =
        "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\"|\n\"DisCopyConf\"=dword:1\n";
    writeFile(m_file, damaged);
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
    EXPECT_EQ(settings.delimiter, ";");
    EXPECT_FALSE(settings.disCopyConf);

    settings.delimiter = "\t";
    EXPECT_NO_THROW(saveSettings(store, settings)) << "reported at the load already";
    EXPECT_EQ(readFile(m_folder.path() / "Cellwright.reg.bak"), "an older backup");
    EXPECT_EQ(readFile(m_folder.path() / "Cellwright.reg.bak1"), damaged);
    EXPECT_EQ(listFolder(m_folder.path()), "Cellwright.reg Cellwright.reg.bak Cellwright.reg.bak1");

    RegistryFileStore nextRun(m_file);
    Settings next;
    EXPECT_NO_THROW(loadSettings(nextRun, next));
    EXPECT_EQ(next.delimiter, "\t");
}

// Writes past `bytes` come back short and then fail, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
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
        const FileSizeLimit fullDisk(10);
        try {
            saveSettings(store, Settings{"|", false});
            ADD_FAILURE() << "the failed write is not reported";
        } catch (const ERegistryException &error) {
            EXPECT_EQ(error.message(), "Failed to set data for 'Delimiter'");
        }
    }
    EXPECT_EQ(readFile(m_file), before);
    EXPECT_EQ(listFolder(m_folder.path()), "Cellwright.reg") << "no temporary file left";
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
    if (!testing::runningAsRoot())
        GTEST_SKIP() << "only root may set the immutable attribute; the store contract covers "
                        "permissions for other users";
    const LockCase &row = GetParam();
    const std::string before =
        "REGEDIT4\n\n" + kKeyLine + "\"Delimiter\"=\"|\"\n\"DisCopyConf\"=dword:00000001\n\n";
    if (row.fileExists)
        writeFile(m_file, before);
    const fs::path locked = row.lockFolder ? m_folder.path() : m_file;
    if (!testing::setImmutable(locked, true))
        GTEST_SKIP() << "the file system of " << m_folder.path() << " has no immutable attribute";

    RegistryFileStore store(m_file);
    Settings settings;
    EXPECT_NO_THROW(loadSettings(store, settings));
    EXPECT_EQ(settings.delimiter, row.fileExists ? "|" : ";");
    EXPECT_EQ(settings.disCopyConf, row.fileExists);
    settings.delimiter = "\t";
    EXPECT_NO_THROW(saveSettings(store, settings))
        << "a store that may not be written is left silently";

    testing::setImmutable(locked, false);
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
    EXPECT_EQ(store.openKey(RegistryStore::Access::Read), nullptr);
    writeFile(m_file, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Other]\n");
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
        if (const char *old = std::getenv(name))
            m_saved = old;
        set(value);
    }
    ~EnvironmentVariable() { set(m_saved ? m_saved->c_str() : nullptr); }
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

private:
    void set(const char *value)
    {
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
    const EnvironmentVariable home("HOME", "/home/ann");
    for (const auto &row : cases) {
        const EnvironmentVariable configHome("XDG_CONFIG_HOME", row.configHome);
        EXPECT_EQ(defaultStorePath(), row.expected)
            << (row.configHome ? row.configHome : "(not set)");
    }
}

} // namespace
} // namespace cellwright::settings
