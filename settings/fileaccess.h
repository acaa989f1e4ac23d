#pragma once

// The two file operations the settings file needs beyond the standard
// library. POSIX only: the Windows build keeps its settings in the registry.

#include <filesystem>
#include <string_view>

namespace cellwright::settings {

// Replaces the file at `path` with `contents` so that the path holds the old
// file or the new one, each whole, whatever happens meanwhile (a crash, a
// kill, a full disk): the new file is written beside the old one, every
// write's count checked, flushed to the disk and then renamed over the old
// file, whose permissions it takes. Throws std::system_error; the old file
// is then untouched and the temporary file gone.
void replaceFileAtomically(const std::filesystem::path &path, std::string_view contents);

// Whether this process, with its effective ids, may write the file or
// folder at `path`. Also says no for an immutable file or a read-only file
// system, which stop even root.
bool mayWrite(const std::filesystem::path &path);

} // namespace cellwright::settings
