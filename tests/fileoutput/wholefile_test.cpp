// Writing a file whole, on this system's own calls: the exact bytes, the
// errors the user is shown, and the old file kept whole when anything fails.
// The same table runs on POSIX and, in the Windows build, under wine.

#include "core/errors.h"
#include "fileoutput/wholefile.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cellwright::fileoutput {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using testing::folderEntries;
using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;

// Both the write cases and the stale-file test name temporaries with this prefix.
constexpr const char *kPrefix = ".cellwright-save-";
// The old bytes are longer than some new contents, so a write that left old bytes past its end
// would show in the exact-bytes check.
const std::string kOldBytes = "old contents, longer than some of the new ones\r\n";

// Hands out its pieces one by one and fails after the first, as a disk that
// fills up while the file is written.
class FailingContents final : public FileContents
{
public:
    // The size claims 2 bytes but only one is written before the failure, as when a disk fills
    // partway through.
    std::uint64_t size() const override { return 2; }
    void writeTo(const std::function<void(std::string_view)> &write) const override
    {
        write("n");
#ifdef _WIN32
        // Windows reports a full disk through the system category and POSIX through the generic
        // one; the ErrorCode table maps both to 112.
        throw std::system_error(ERROR_DISK_FULL, std::system_category());
#else
        throw std::system_error(ENOSPC, std::generic_category());
#endif
    }
};

// Something that stands in the way of writing the target, for the length of
// the case.
using Obstacle = std::function<std::shared_ptr<void>(const fs::path &target)>;

// A null pointer with no deleter: no obstacle and nothing to undo.
std::shared_ptr<void> nothing(const fs::path &)
{
    return nullptr;
}

// A file that must not be written: the read-only attribute on Windows, the
// permissions elsewhere (which stop everyone but root).
std::shared_ptr<void> readOnlyFile(const fs::path &target)
{
    // Clears every write bit; the ReadOnlyFile case expects code 5 and the old bytes unchanged.
    fs::permissions(target,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The deleter runs when the case's scope ends and gives the owner write access back. It uses
    // the error_code overload, so restoring can never throw from a deleter.
    return std::shared_ptr<void>(nullptr, [target](void *) {
        std::error_code error;
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, error);
    });
}

#ifdef _WIN32
// Another program that holds the file open and shares it with nobody.
std::shared_ptr<void> heldOpen(const fs::path &target)
{
    // A share mode of 0 denies every other open while this handle lives; the case expects code 32.
    HANDLE handle = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    // The handle is closed when the obstacle is released, before the file is read back.
    return std::shared_ptr<void>(handle, [](HANDLE h) { CloseHandle(h); });
}
#endif

bool obstaclesStopThisProcess()
{
#ifdef _WIN32
    return true;
#else
    // Under root a removed write bit does not stop the write, so those cases are skipped.
    return ::geteuid() != 0; // permissions do not stop root
#endif
}

struct WriteCase
{
    const char *name = "";
    // std::filesystem::path builds the name from UTF-8, so the same name is used on both systems.
    std::u8string fileName = {}; // UTF-8, as the program's texts are
    bool oldFileExists = true;
    Obstacle obstacle = nothing;
    std::string contents = {};
    const FileContents *customContents = nullptr;
    // The code matches the one shown in the error box; 0 means the file must hold the new
    // contents.
    int code = 0; // the error box's code; 0: written
    const char *message = "";
    bool onlyWhereObstaclesStop = false;
};

void PrintTo(const WriteCase &row, std::ostream *out)
{
    *out << row.name;
}

// A static instance, so a case row can point at it for as long as the suite exists.
const FailingContents kFailingContents;

std::vector<WriteCase> writeCases()
{
    // Thirty thousand CRLF lines, far more than the old file and written in many pieces.
    std::string manyPieces;
    for (int i = 0; i < 30000; ++i)
        manyPieces += "line " + std::to_string(i) + "\r\n";
    // Designated initializers leave the other fields at their defaults. The failing rows cover a
    // missing parent folder (3), the "folder" directory the test creates (5), read-only
    // permissions (5) and a full disk partway through (112).
    std::vector<WriteCase> cases = {
        {.name = "ExactBytesOverLongerFile",
         .fileName = u8"table.txt",
         .contents = "a;b;\r\nc;d;\r\n"},
        {.name = "EmptyContentsGiveEmptyFile", .fileName = u8"table.txt", .contents = ""},
        {.name = "EveryByteValue",
         .fileName = u8"table.txt",
         .contents = "\0\x01\r\n\x7f\x80\xe9\xff"s},
        {.name = "LargerThanOldFile", .fileName = u8"table.txt", .contents = manyPieces},
        {.name = "NewFile", .fileName = u8"new.txt", .oldFileExists = false, .contents = "x;\r\n"},
        {.name = "NonAsciiName",
         .fileName = u8"Z\u00fcrich \u20ac \u65e5\u672c.txt",
         .contents = "x;\r\n"},
        {.name = "NonAsciiNewFile",
         .fileName = u8"\u00e9t\u00e9 \U0001F600.txt",
         .oldFileExists = false,
         .contents = "x;\r\n"},
        {.name = "MissingFolder",
         .fileName = u8"missing/table.txt",
         .oldFileExists = false,
         .contents = "x;\r\n",
         .code = 3,
         .message = "Invalid filename"},
        {.name = "FolderAsTarget",
         .fileName = u8"folder",
         .oldFileExists = false,
         .contents = "x;\r\n",
         .code = 5,
         .message = "File access denied"},
        {.name = "ReadOnlyFile",
         .fileName = u8"table.txt",
         .obstacle = readOnlyFile,
         .contents = "x;\r\n",
         .code = 5,
         .message = "File access denied",
         .onlyWhereObstaclesStop = true},
        {.name = "WriteFailsHalfway",
         .fileName = u8"table.txt",
         .customContents = &kFailingContents,
         .code = 112,
         .message = "I/O error 112"},
    };
#ifdef _WIN32
    cases.push_back({.name = "HeldOpenWithoutSharing",
                     .fileName = u8"table.txt",
                     .obstacle = heldOpen,
                     .contents = "x;\r\n",
                     .code = 32,
                     .message = "I/O error 32"});
#endif
    return cases;
}

class WholeFileWrite : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(WholeFileWrite, WritesAllOrKeepsTheOldFile)
{
    const WriteCase &row = GetParam();
    if (row.onlyWhereObstaclesStop && !obstaclesStopThisProcess())
        GTEST_SKIP() << "permissions do not stop root; the table writer's tests act as nobody";
    TemporaryFolder folder;
    // Every case gets this directory, so FolderAsTarget's target is a folder, and the snapshot
    // below includes it.
    fs::create_directory(folder.path() / "folder");
    const fs::path target = folder.path() / fs::path(row.fileName);
    if (row.oldFileExists)
        writeFile(target, kOldBytes);
    // Taken after the old file is written and before the write, so any extra entry afterwards is a
    // leftover.
    const std::vector<fs::path> before = folderEntries(folder.path());

    int code = 0;
    std::string message;
    {
        // The inner block releases the obstacle before the file is read back; on Windows the
        // held-open handle would otherwise block that read.
        const std::shared_ptr<void> obstacle = row.obstacle(target);
        try {
            // row.contents is used unless the row supplies its own contents.
            const TextContents text(row.contents);
            writeFileWhole(target, row.customContents ? *row.customContents : text,
                           {.temporaryPrefix = kPrefix, .mayWriteInPlace = true});
        } catch (const std::system_error &error) {
            // Maps the failure to the error box's code and message.
            code = inOutErrorCode(error.code());
            message = EInOutError(code).message();
        }
    }

    EXPECT_EQ(code, row.code);
    EXPECT_EQ(message, row.message);
    if (row.code == 0) {
        EXPECT_EQ(readFile(target), row.contents);
    } else if (row.oldFileExists) {
        // A failed write must leave an existing file byte for byte as it was.
        EXPECT_EQ(readFile(target), kOldBytes) << "the old file is as it was";
    }
    std::vector<fs::path> expected = before;
    // Only a successful write of a new file adds an entry; the list is sorted again so it lines up
    // with the listing.
    if (row.code == 0 && !row.oldFileExists) {
        expected.push_back(target.filename());
        std::ranges::sort(expected);
    }
    // A leftover temporary would show here as an extra entry.
    EXPECT_EQ(folderEntries(folder.path()), expected) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeFileWrite, ::testing::ValuesIn(writeCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A write that was killed leaves its temporary file; the next write in that
// folder removes it once it is a day old, and nothing that only looks alike.
TEST(WholeFileStaleFiles, RemovedByTheNextWriteOnceADayOld)
{
    TemporaryFolder folder;
    // 25 hours back, past the one-day age at which temporaries count as stale.
    const auto dayAndAHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(25);
    // These match the temporary name pattern and are aged, so the write must delete them.
    const std::vector<std::string> stale = {".cellwright-save-a1B2c3", ".cellwright-save-123"};
    const std::vector<std::string> kept = {
        ".cellwright-save-fresh1",   // not a day old
        ".cellwright-save-toolong1", // not the pattern
        ".cellwright-save-",         // not the pattern
        ".cellwright-save-a.b",      // not the pattern
        "table.txt.tmp123456",       // another prefix
    };
    for (const std::string &name : stale) {
        writeFile(folder.path() / name, "left behind");
        fs::last_write_time(folder.path() / name, dayAndAHourAgo);
    }
    for (const std::string &name : kept) {
        writeFile(folder.path() / name, "kept");
        // Every kept file except the fresh one is aged too, so the others survive only because of
        // their names or prefix.
        if (name != ".cellwright-save-fresh1")
            fs::last_write_time(folder.path() / name, dayAndAHourAgo);
    }
    // A directory with a matching name must survive whatever its age.
    fs::create_directory(folder.path() / ".cellwright-save-dir123");
    std::error_code notEverywhere; // Windows' C runtime cannot date a folder
    // The error_code overload lets this call fail quietly; the folder is expected to stay either
    // way.
    fs::last_write_time(folder.path() / ".cellwright-save-dir123", dayAndAHourAgo, notEverywhere);

    // The call passes no in-place option, unlike the case table.
    writeFileWhole(folder.path() / "table.txt", TextContents("x;\r\n"),
                   {.temporaryPrefix = kPrefix});

    // Left afterwards: the directory, the new table.txt and every kept file, with neither stale
    // file.
    std::vector<fs::path> expected = {".cellwright-save-dir123", "table.txt"};
    expected.insert(expected.end(), kept.begin(), kept.end());
    std::ranges::sort(expected);
    EXPECT_EQ(folderEntries(folder.path()), expected);
}

// Pairs a system error number with the code the error box should show for it.
struct CodeCase
{
    const char *name;
    int systemError;
    int code;
};

void PrintTo(const CodeCase &row, std::ostream *out)
{
    *out << row.name;
}

class ErrorCode : public ::testing::TestWithParam<CodeCase>
{
};

TEST_P(ErrorCode, FollowsTheWindowsNumbering)
{
    const CodeCase &row = GetParam();
#ifdef _WIN32
    // The category matches the one FailingContents uses on each system.
    const std::error_code error(row.systemError, std::system_category());
#else
    const std::error_code error(row.systemError, std::generic_category());
#endif
    EXPECT_EQ(inOutErrorCode(error), row.code);
}

#ifdef _WIN32
// These codes equal the Windows error numbers themselves, except ERROR_HANDLE_DISK_FULL, which is
// shown as the full disk, 112.
INSTANTIATE_TEST_SUITE_P(
    Win32, ErrorCode,
    ::testing::Values(CodeCase{"PathNotFound", ERROR_PATH_NOT_FOUND, 3},
                      CodeCase{"TooManyOpenFiles", ERROR_TOO_MANY_OPEN_FILES, 4},
                      CodeCase{"AccessDenied", ERROR_ACCESS_DENIED, 5},
                      CodeCase{"SharingViolation", ERROR_SHARING_VIOLATION, 32},
                      CodeCase{"DiskFull", ERROR_DISK_FULL, 112},
                      CodeCase{"HandleDiskFullIsTheFullDisk", ERROR_HANDLE_DISK_FULL, 112}),
    [](const auto &info) { return std::string(info.param.name); });
#else
// POSIX errors are grouped onto the Windows codes. EIO becomes 1117, and an unmapped error such as
// EBUSY passes through as its own number.
INSTANTIATE_TEST_SUITE_P(
    Posix, ErrorCode,
    ::testing::Values(CodeCase{"MissingFileOrFolder", ENOENT, 3},
                      CodeCase{"NotAFolderOnTheWay", ENOTDIR, 3},
                      CodeCase{"NameTooLong", ENAMETOOLONG, 3}, CodeCase{"LoopOfLinks", ELOOP, 3},
                      CodeCase{"ProcessOutOfDescriptors", EMFILE, 4},
                      CodeCase{"SystemOutOfDescriptors", ENFILE, 4},
                      CodeCase{"NoPermission", EACCES, 5}, CodeCase{"NotPermitted", EPERM, 5},
                      CodeCase{"ReadOnlyFileSystem", EROFS, 5},
                      CodeCase{"FolderAsTarget", EISDIR, 5},
                      CodeCase{"PipeWithoutReader", ENXIO, 5}, CodeCase{"FullDisk", ENOSPC, 112},
                      // EIO's own number would read as "File access denied".
                      CodeCase{"DeviceError", EIO, 1117}, CodeCase{"AnythingElse", EBUSY, EBUSY}),
    [](const auto &info) { return std::string(info.param.name); });
#endif

} // namespace
} // namespace cellwright::fileoutput
