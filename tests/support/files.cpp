/*
 * Provides the file-system helpers the tests share: a temporary folder with a random name,
 * whole-file reads and writes, and a folder's sorted names. On POSIX it also sets the immutable
 * attribute through ioctl and switches the effective user and group to nobody. Immutable and
 * ActingAsNobody are scoped: each constructor changes the state and the destructor restores it.
 * TemporaryFolder's destructor clears the immutable flag and adds owner permissions before
 * removing the folder, so files a test locked can still be deleted.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace cellwright::testing {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it must be called right after the failing system call.
[[maybe_unused]] [[noreturn]] void fail(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

TemporaryFolder::TemporaryFolder()
{
    std::random_device random;
    // Up to 100 random names are tried; create_directory returns false for an existing name, so a
    // clash simply tries the next one.
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        fs::path candidate =
            fs::temp_directory_path() / ("cellwright-test-" + std::to_string(random()));
        if (fs::create_directory(candidate))
            m_path = std::move(candidate);
    }
    if (m_path.empty())
        throw std::runtime_error("cannot make a temporary folder");
#ifndef _WIN32
    // rwxr-xr-x, so that a helper acting as nobody can list and enter the folder.
    fs::permissions(m_path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
#endif
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code error;
    // The error_code overloads keep the destructor from throwing; failures are ignored.
    for (const auto &entry : fs::recursive_directory_iterator(m_path, error)) {
#ifndef _WIN32
        // Immutable entries are cleared first, since even root cannot delete them, and owner_all
        // lets a folder a test locked be emptied.
        setImmutable(entry.path(), false);
#endif
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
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
    out.close();
    // Checked after close(), so a failed final flush is caught too.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<fs::path> folderEntries(const fs::path &folder)
{
    std::vector<fs::path> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // Sorted so the result does not depend on directory order: entries b and a list as "a b".
    std::ranges::sort(names);
    return names;
}

std::string listFolder(const fs::path &folder)
{
    std::string list;
    for (const fs::path &name : folderEntries(folder))
        list += (list.empty() ? "" : " ") + name.string();
    return list;
}

#ifndef _WIN32

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

bool setImmutable(const fs::path &path, bool immutable)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Only the immutable bit changes; the other flags are written back as read.
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// m_set makes the destructor clear only an attribute this object set.
Immutable::Immutable(fs::path path) : m_path(std::move(path)), m_set(setImmutable(m_path, true)) {}

Immutable::~Immutable()
{
    if (m_set)
        setImmutable(m_path, false);
}

ActingAsNobody::ActingAsNobody() : m_group(::getegid())
{
    // getgroups(0, nullptr) returns the count; a negative result gives an empty vector.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    if (::getgroups(static_cast<int>(groups.size()), groups.data()) < 0)
        fail("getgroups");
    m_groups.assign(groups.begin(), groups.end());
    // Supplementary groups first: root's own groups could still open doors.
    if (::setgroups(0, nullptr) != 0 || ::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)
        fail("act as nobody");
}

ActingAsNobody::~ActingAsNobody()
{
    const std::vector<gid_t> groups(m_groups.begin(), m_groups.end());
    // Reverses the constructor: euid 0 must come back first, because only root may change the
    // group ids. Aborting keeps later tests from running as nobody.
    if (::seteuid(0) != 0 || ::setegid(m_group) != 0 ||
        ::setgroups(groups.size(), groups.data()) != 0) {
        std::perror("cannot act as root again");
        std::abort();
    }
}

#endif

} // namespace cellwright::testing
