#pragma once

// What the tests of files need from the file system, in any layer: a
// temporary folder, whole-file reads and writes, the names in a folder, and
// on POSIX the immutable attribute and acting as another user while root.
// Standard library only, so that the tests that also run under wine link it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cellwright::testing {

// A fresh folder under the system's temporary folder, removed with all it
// holds (made writable and, on POSIX, mutable again first). Others may enter
// it, so that a test can act as another user in it.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Every byte of the file; throws when it cannot be read.
std::string readFile(const std::filesystem::path &path);
// Replaces the file with the bytes, making its folders; throws when it cannot.
void writeFile(const std::filesystem::path &path, std::string_view contents);

// The names in a folder, sorted.
std::vector<std::filesystem::path> folderEntries(const std::filesystem::path &folder);
// The same, joined by blanks.
std::string listFolder(const std::filesystem::path &folder);

#ifndef _WIN32

bool runningAsRoot();

// Sets or clears the immutable attribute, which stops even root from
// changing a file or a folder's entries. False when the file system or the
// process's privileges do not allow it.
bool setImmutable(const std::filesystem::path &path, bool immutable);

// The immutable attribute for the life of the object, where it can be set.
class Immutable final
{
public:
    explicit Immutable(std::filesystem::path path);
    ~Immutable();
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;

    bool isSet() const { return m_set; }

private:
    std::filesystem::path m_path;
    bool m_set = false;
};

// The user and group "nobody", whom file permissions stop as anyone else.
constexpr unsigned int kNobody = 65534;

// While alive, the process acts as the user and group "nobody" for every
// file access; its own ids come back with the destructor. Only for root,
// which file permissions do not stop.
class ActingAsNobody
{
public:
    ActingAsNobody();
    ~ActingAsNobody();
    ActingAsNobody(const ActingAsNobody &) = delete;
    ActingAsNobody &operator=(const ActingAsNobody &) = delete;

private:
    std::vector<unsigned int> m_groups;
    unsigned int m_group = 0;
};

#endif

} // namespace cellwright::testing
