#pragma once

// The temporary files of writeFileWhole: their names, and the removal of
// those a killed process left behind. The same on every system.

#include <filesystem>
#include <string>
#include <string_view>

namespace cellwright::fileoutput::detail {

// `prefix` and six random letters or digits.
std::string temporaryName(std::string_view prefix);

// Removes the files in `folder` named `prefix` and one to six letters or
// digits that were last written more than a day ago: temporary files of a
// write that never ended. Anything else, and whatever cannot be removed, is
// left alone.
void removeStaleTemporaryFiles(const std::filesystem::path &folder, std::string_view prefix);

// The folder a file is in; "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path &path);

} // namespace cellwright::fileoutput::detail
