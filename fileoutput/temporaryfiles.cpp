#include "fileoutput/temporaryfiles.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <system_error>
#include <type_traits>

namespace cellwright::fileoutput::detail {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 6;
// A write that is still going on after this long has long been given up.
constexpr auto kStaleAfter = std::chrono::hours(24);

template <typename Char> bool isNameCharacter(Char c)
{
    const auto code = static_cast<std::make_unsigned_t<Char>>(c);
    return code < 0x80 && kNameCharacters.find(static_cast<char>(code)) != std::string_view::npos;
}

// The names of both the current pattern and older ones, whose numbers had
// fewer digits. Compared in the system's own characters.
bool isTemporaryName(const fs::path::string_type &name, const fs::path::string_type &prefix)
{
    if (name.size() <= prefix.size() || name.size() > prefix.size() + kRandomLength ||
        !name.starts_with(prefix))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](auto c) { return isNameCharacter(c); });
}

} // namespace

std::string temporaryName(std::string_view prefix)
{
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kNameCharacters.size() - 1);
    std::string name(prefix);
    for (std::size_t i = 0; i < kRandomLength; ++i)
        name += kNameCharacters[pick(generator)];
    return name;
}

void removeStaleTemporaryFiles(const fs::path &folder, std::string_view prefix)
{
    if (prefix.empty())
        return;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return; // the write itself will say what is wrong with the folder
    const fs::path::string_type nativePrefix = fs::path(prefix).native();
    const auto staleBefore = fs::file_time_type::clock::now() - kStaleAfter;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry &entry = *entries;
        if (!isTemporaryName(entry.path().filename().native(), nativePrefix))
            continue;
        // Only plain files: never what a link points to, never a folder.
        std::error_code ignored;
        if (entry.is_symlink(ignored) || !entry.is_regular_file(ignored))
            continue;
        const auto written = entry.last_write_time(ignored);
        if (!ignored && written < staleBefore)
            fs::remove(entry.path(), ignored);
    }
}

fs::path folderOf(const fs::path &path)
{
    const fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

} // namespace cellwright::fileoutput::detail
