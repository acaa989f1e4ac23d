/*
 * Provides the file system helpers declared in the header for the registry file's tests. Failed
 * system calls throw std::system_error carrying errno, and failed whole-file reads or writes throw
 * std::runtime_error, so a test stops at the first step that went wrong. The folder's destructor
 * relies on setImmutable to clear the attribute on every entry before it removes the tree.
 * ActingAsNobody changes only the effective ids and saves the old groups first, so its destructor
 * can take root back.
 */
#include "tests/settings/filetesthelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cellwright::settings::testing {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

[[noreturn]] void fail(const char *what)
{
    // errno is read here, so this must be called right after the failing call, before anything
    // else can overwrite it.
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the six X characters in place, which is why a writable copy of the pattern
    // is passed.
    std::string pattern = (fs::temp_directory_path() / "cellwright-settings-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        fail("mkdtemp");
    m_path = pattern;
    // mkdtemp creates the folder as 0700; widening it to 0755 lets nobody enter and list it.
    fs::permissions(m_path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code error;
    // The error_code overloads keep the destructor from throwing. An immutable file, or the
    // entries of an immutable folder, could not be removed, so the attribute is cleared first.
    for (const auto &entry : fs::recursive_directory_iterator(m_path, error))
        setImmutable(entry.path(), false);
    fs::remove_all(m_path, error);
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path &path, std::string_view contents)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing before the check means a failure while flushing the last bytes is caught too.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string listFolder(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    std::string list;
    for (const std::string &name : names)
        list += (list.empty() ? "" : " ") + name;
    return list;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

bool setImmutable(const fs::path &path, bool immutable)
{
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer; read-only access opens folders as
    // well.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Only the immutable bit changes; the other flags are written back as they were read.
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

ActingAsNobody::ActingAsNobody() : m_group(::getegid())
{
    // getgroups(0, nullptr) returns the count, and a negative result becomes an empty list.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    if (::getgroups(static_cast<int>(groups.size()), groups.data()) < 0)
        fail("getgroups");
    m_groups.assign(groups.begin(), groups.end());
    // Supplementary groups first: root's own groups could still open doors.
    if (::setgroups(0, nullptr) != 0 || ::setegid(kNoGroup) != 0 || ::seteuid(kNobody) != 0)
        fail("act as nobody");
}

ActingAsNobody::~ActingAsNobody()
{
    const std::vector<gid_t> groups(m_groups.begin(), m_groups.end());
    // This reverses the constructor's order: as nobody the process may not change its group or
    // groups, so it becomes root first.
    if (::seteuid(0) != 0 || ::setegid(m_group) != 0 ||
        ::setgroups(groups.size(), groups.data()) != 0) {
        std::perror("cannot act as root again");
        // Continuing would run every later test with the wrong ids.
        std::abort();
    }
}

} // namespace cellwright::settings::testing
