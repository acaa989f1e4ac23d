// The settings load and save on a store backend: the edge cases as one
// table, then what the user does most (settings saved, then loaded at the
// next start).

#include "tests/settings/storecontract.h"

#include "engine/errors.h"
#include "settings/settings.h"

#include <iomanip>

namespace cellwright::settings::contract {

using namespace std::string_literals;

namespace {

constexpr std::string_view kDelimiter = "Delimiter";
constexpr std::string_view kDisCopyConf = "DisCopyConf";

RawValue raw(ValueType type, std::string bytes)
{
    return {type, std::move(bytes)};
}

void arrange(StoreBackend &backend, const StoreCase &row)
{
    if (row.key == KeyState::Missing)
        return;
    backend.createKey();
    if (row.storedDelimiter)
        backend.setRawValue(kDelimiter, row.storedDelimiter->type, row.storedDelimiter->data);
    if (row.storedDisCopyConf)
        backend.setRawValue(kDisCopyConf, row.storedDisCopyConf->type,
                            row.storedDisCopyConf->data);
}

} // namespace

RawValue sz(std::string_view text)
{
    return {kRegSz, std::string(text) + '\0'};
}

RawValue dword(std::uint32_t number)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i, number >>= 8)
        bytes += static_cast<char>(number & 0xFF);
    return {kRegDword, bytes};
}

void PrintTo(const RawValue &value, std::ostream *out)
{
    *out << "type " << value.type << " \"";
    for (const char c : value.data) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"')
            *out << c;
        else
            *out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << int(byte) << std::dec;
    }
    *out << '"';
}

void PrintTo(const StoreCase &row, std::ostream *out)
{
    *out << row.name;
}

void PrintTo(const BackendParam &backend, std::ostream *out)
{
    *out << backend.name;
}

std::string storeCaseName(const ::testing::TestParamInfo<StoreContractParam> &info)
{
    return std::get<1>(info.param).name;
}

const std::vector<StoreCase> &storeContractCases()
{
    const std::string invalidDelimiterType = "Invalid data type for 'Delimiter'";
    const std::string invalidFlagType = "Invalid data type for 'DisCopyConf'";
    const std::string flagNotRead = "Failed to get data for 'DisCopyConf'";

    // clang-format off
    // name, key, stored Delimiter, stored DisCopyConf,
    // loaded delimiter, loaded disCopyConf, error of the load,
    // saved Delimiter, saved DisCopyConf
    static const std::vector<StoreCase> cases = {
        {"FirstStartCreatesKey", KeyState::Missing, {}, {},
         ";", false, {},
         sz(";"), dword(0)},
        {"OnlyDisCopyConfStored", KeyState::Present, {}, dword(1),
         ";", true, {},
         sz(";"), dword(1)},
        // Stored in forms the save would rewrite, to show that it does not.
        {"ReadOnlyKeyIsStillRead", KeyState::ReadOnly, raw(kRegExpandSz, "|\0"s), dword(7),
         "|", true, {},
         raw(kRegExpandSz, "|\0"s), dword(7)},
        {"UnopenableKeyGivesDefaults", KeyState::Unopenable, sz("|"), dword(1),
         ";", false, {},
         sz("|"), dword(1)},
        {"DelimiterWithNoData", KeyState::Present, raw(kRegSz, ""), {},
         "", false, {},
         sz(""), dword(0)},
        {"NoDataIsEmptyTextWhateverTheType", KeyState::Present, raw(kRegDword, ""), dword(1),
         "", true, {},
         sz(""), dword(1)},
        {"ExpandSzReadUnexpanded", KeyState::Present, raw(kRegExpandSz, "%PATH%\0"s), {},
         "%PATH%", false, {},
         sz("%PATH%"), dword(0)},
        {"ZeroByteInsideEndsText", KeyState::Present, raw(kRegSz, "ab\0cd\0"s), {},
         "ab", false, {},
         sz("ab"), dword(0)},
        {"TextWithoutZeroByteReadWhole", KeyState::Present, raw(kRegSz, "a|"), {},
         "a|", false, {},
         sz("a|"), dword(0)},
        // The stored 1 is lost: the save writes both values from memory.
        {"DelimiterAsDwordIsWrongType", KeyState::Present, dword(59), dword(1),
         "", false, invalidDelimiterType,
         sz(""), dword(0)},
        {"DisCopyConfSevenIsTrue", KeyState::Present, {}, dword(7),
         ";", true, {},
         sz(";"), dword(1)},
        {"DisCopyConfLongTextCannotBeRead", KeyState::Present, sz("|"), raw(kRegSz, "12345"),
         "|", false, flagNotRead,
         sz("|"), dword(0)},
        {"DisCopyConfLongBinaryCannotBeRead", KeyState::Present, sz("|"), raw(kRegBinary, "\1\0\0\0\0"s),
         "|", false, flagNotRead,
         sz("|"), dword(0)},
        {"DisCopyConfShortTextIsWrongType", KeyState::Present, sz("|"), raw(kRegSz, "1\0"s),
         "|", false, invalidFlagType,
         sz("|"), dword(0)},
        {"DisCopyConfFourByteBinaryIsWrongType", KeyState::Present, sz("|"), raw(kRegBinary, "\1\0\0\0"s),
         "|", false, invalidFlagType,
         sz("|"), dword(0)},
        // Shorter than 4 bytes: the low bytes of a number that is otherwise 0.
        {"DisCopyConfShortDword", KeyState::Present, sz("|"), raw(kRegDword, "\2"),
         "|", true, {},
         sz("|"), dword(1)},
        {"SeveralCharactersWithSpaces", KeyState::Present, sz(" ; , "), dword(0),
         " ; , ", false, {},
         sz(" ; , "), dword(0)},
        {"TabDelimiter", KeyState::Present, sz("\t"), dword(1),
         "\t", true, {},
         sz("\t"), dword(1)},
        {"Utf8Delimiter", KeyState::Present, sz("\xE2\x86\x92"), {},
         "\xE2\x86\x92", false, {},
         sz("\xE2\x86\x92"), dword(0)},
    };
    // clang-format on
    return cases;
}

TEST_P(StoreContract, LoadThenSave)
{
    const StoreCase &row = std::get<1>(GetParam());
    arrange(backend(), row);
    if (row.key == KeyState::ReadOnly || row.key == KeyState::Unopenable) {
        const Arrangement arrangement =
            row.key == KeyState::ReadOnly ? backend().makeReadOnly() : backend().makeUnopenable();
        if (!arrangement.done)
            GTEST_SKIP() << arrangement.whyNot;
    }

    // One store for the run, as the main window holds it.
    const std::unique_ptr<RegistryStore> store = backend().makeStore();
    Settings settings; // the start values
    std::optional<std::string> error;
    try {
        loadSettings(*store, settings);
    } catch (const ERegistryException &exception) {
        error = exception.what();
    }
    EXPECT_EQ(error, row.loadError);
    EXPECT_EQ(settings.delimiter, row.loadedDelimiter);
    EXPECT_EQ(settings.disCopyConf, row.loadedDisCopyConf);
    if (row.key == KeyState::Missing) {
        EXPECT_TRUE(backend().keyExists()) << "the load creates the key";
        EXPECT_EQ(backend().rawValue(kDelimiter), std::nullopt) << "and writes no value";
    }

    EXPECT_NO_THROW(saveSettings(*store, settings));
    backend().restoreAccess();
    EXPECT_EQ(backend().rawValue(kDelimiter), row.savedDelimiter);
    EXPECT_EQ(backend().rawValue(kDisCopyConf), row.savedDisCopyConf);
}

TEST_P(StoreContractRoundTrip, SavedSettingsLoadUnchangedAtNextStart)
{
    const Settings chosen[] = {
        {";", false}, {"\t", true},    {"|", false},
        {"", true},   {" ; , ", true}, {"\xE2\x86\x92", false},
    };
    for (const Settings &saved : chosen) {
        SCOPED_TRACE("delimiter \"" + saved.delimiter + "\"");
        saveSettings(*backend().makeStore(), saved);
        EXPECT_EQ(backend().rawValue(kDelimiter), sz(saved.delimiter));
        EXPECT_EQ(backend().rawValue(kDisCopyConf), dword(saved.disCopyConf ? 1 : 0));

        Settings loaded;
        loadSettings(*backend().makeStore(), loaded);
        EXPECT_EQ(loaded.delimiter, saved.delimiter);
        EXPECT_EQ(loaded.disCopyConf, saved.disCopyConf);
    }
}

// The two cell options: off while the store holds nothing for them, and a
// store that never had them is not given them while they stay off.
TEST_P(StoreContractRoundTrip, CellOptionsAreKeptBesideTheOthers)
{
    constexpr std::string_view kCleanCells = "CleanCells";
    constexpr std::string_view kQuoteCells = "QuoteCells";
    saveSettings(*backend().makeStore(), Settings{";", false});
    EXPECT_EQ(backend().rawValue(kCleanCells), std::nullopt);
    EXPECT_EQ(backend().rawValue(kQuoteCells), std::nullopt);

    struct Step
    {
        bool clean;
        bool quote;
        std::optional<RawValue> storedClean;
        std::optional<RawValue> storedQuote;
    };
    const Step steps[] = {
        {true, false, dword(1), std::nullopt},
        {false, true, dword(0), dword(1)},
        {true, true, dword(1), dword(1)},
        {false, false, dword(0), dword(0)},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string("clean ") + (step.clean ? "on" : "off") + ", quote " +
                     (step.quote ? "on" : "off"));
        Settings saved{"|", true};
        saved.cleanCells = step.clean;
        saved.quoteCells = step.quote;
        saveSettings(*backend().makeStore(), saved);
        EXPECT_EQ(backend().rawValue(kCleanCells), step.storedClean);
        EXPECT_EQ(backend().rawValue(kQuoteCells), step.storedQuote);

        Settings loaded;
        loadSettings(*backend().makeStore(), loaded);
        EXPECT_EQ(loaded.cleanCells, step.clean);
        EXPECT_EQ(loaded.quoteCells, step.quote);
        EXPECT_EQ(loaded.delimiter, "|");
        EXPECT_TRUE(loaded.disCopyConf);
    }

    // Any number but 0 is on, as for the copy confirmation.
    backend().setRawValue(kCleanCells, kRegDword, dword(7).data);
    Settings loaded;
    loadSettings(*backend().makeStore(), loaded);
    EXPECT_TRUE(loaded.cleanCells);
}

} // namespace cellwright::settings::contract
