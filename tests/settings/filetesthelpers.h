#pragma once

// What the registry file's tests need from the file system: a temporary
// folder, whole-file reads and writes, the immutable attribute, and acting
// as another user while root.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cellwright::settings::testing {

// A fresh folder under the system's temporary folder, removed with all it
// holds (immutable attributes cleared first). Others may enter it, so that
// a test can act as another user in it.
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

std::string readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, std::string_view contents);

// The names in a folder, sorted.
std::string listFolder(const std::filesystem::path &folder);

bool runningAsRoot();

// Sets or clears the immutable attribute, which stops even root from
// changing a file or a folder's entries. False when the file system or the
// process's privileges do not allow it.
bool setImmutable(const std::filesystem::path &path, bool immutable);

// While alive, the process acts as the user and group "nobody" (65534) for
// every file access; its own ids come back with the destructor. Only for
// root, which file permissions do not stop.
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

} // namespace cellwright::settings::testing
