// The settings load and save on a store backend: the edge cases as one
// table, then what the user does most (settings saved, then loaded at the
// next start).

#include "tests/settings/storecontract.h"

#include "core/errors.h"
#include "settings/settings.h"

#include <iomanip>

namespace cellwright::settings::contract {

using namespace std::string_literals;

namespace {

constexpr std::string_view kDelimiter = "Delimiter";
constexpr std::string_view kDisCopyConf = "DisCopyConf";
constexpr std::string_view kAnnounceSpans = "AnnounceSpans";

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
        backend.setRawValue(kDisCopyConf, row.storedDisCopyConf->type, row.storedDisCopyConf->data);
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
    EXPECT_TRUE(settings.announceSpans) << "no row stores AnnounceSpans";
    if (row.key == KeyState::Missing) {
        EXPECT_TRUE(backend().keyExists()) << "the load creates the key";
        EXPECT_EQ(backend().rawValue(kDelimiter), std::nullopt) << "and writes no value";
    }

    EXPECT_NO_THROW(saveSettings(*store, settings));
    backend().restoreAccess();
    EXPECT_EQ(backend().rawValue(kDelimiter), row.savedDelimiter);
    EXPECT_EQ(backend().rawValue(kDisCopyConf), row.savedDisCopyConf);
    EXPECT_EQ(backend().rawValue(kAnnounceSpans), std::nullopt)
        << "on and not stored before: the store stays as earlier versions left it";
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

// Two runs at once, as two windows of the program: each loads at its start,
// the user changes settings in one or both, and they end in either order.
// What one changed is kept through the other's save; a setting changed in
// both is the last one's.
struct TwoRunsChange
{
    std::optional<std::string> delimiter;
    std::optional<bool> disCopyConf;
};

TEST_P(StoreContractRoundTrip, TwoRunsAtOnceKeepEachOthersChanges)
{
    const struct
    {
        const char *name;
        bool keyStored; // holding ";" and 0; otherwise the first start
        TwoRunsChange first;
        TwoRunsChange second;
        // Stored after both ended: the first window ending first, and last.
        Settings firstEndsFirst;
        Settings firstEndsLast;
    } cases[] = {
        {"one changes the delimiter", true, {"|", {}}, {}, {"|", false}, {"|", false}},
        {"one changes the flag", true, {{}, true}, {}, {";", true}, {";", true}},
        {"each changes one", true, {"|", {}}, {{}, true}, {"|", true}, {"|", true}},
        {"both change the delimiter", true, {"|", {}}, {"\t", {}}, {"\t", false}, {"|", false}},
        {"both change both", true, {"|", true}, {"\t", true}, {"\t", true}, {"|", true}},
        {"first start, one changes", false, {"|", {}}, {}, {"|", false}, {"|", false}},
        {"first start, each changes one", false, {"|", {}}, {{}, true}, {"|", true}, {"|", true}},
    };
    const auto change = [](Settings &settings, const TwoRunsChange &change) {
        if (change.delimiter)
            settings.delimiter = *change.delimiter;
        if (change.disCopyConf)
            settings.disCopyConf = *change.disCopyConf;
    };
    for (const auto &row : cases) {
        for (const bool firstEndsFirst : {true, false}) {
            SCOPED_TRACE(std::string(row.name) +
                         (firstEndsFirst ? ", the first ends first" : ", the first ends last"));
            // A key of its own for each case and order.
            const std::unique_ptr<StoreBackend> backend = GetParam().make();
            if (row.keyStored) {
                backend->createKey();
                backend->setRawValue(kDelimiter, kRegSz, sz(";").data);
                backend->setRawValue(kDisCopyConf, kRegDword, dword(0).data);
            }

            // One store for each run, as each window holds it.
            const std::unique_ptr<RegistryStore> firstStore = backend->makeStore();
            const std::unique_ptr<RegistryStore> secondStore = backend->makeStore();
            Settings first;
            Settings second;
            loadSettings(*firstStore, first);
            loadSettings(*secondStore, second);
            change(first, row.first);
            change(second, row.second);
            if (firstEndsFirst) {
                saveSettings(*firstStore, first);
                saveSettings(*secondStore, second);
            } else {
                saveSettings(*secondStore, second);
                saveSettings(*firstStore, first);
            }

            const Settings &expected = firstEndsFirst ? row.firstEndsFirst : row.firstEndsLast;
            EXPECT_EQ(backend->rawValue(kDelimiter), sz(expected.delimiter));
            EXPECT_EQ(backend->rawValue(kDisCopyConf), dword(expected.disCopyConf ? 1 : 0));
            Settings next;
            loadSettings(*backend->makeStore(), next);
            EXPECT_EQ(next.delimiter, expected.delimiter);
            EXPECT_EQ(next.disCopyConf, expected.disCopyConf);
        }
    }
}

// The span messages' switch, added after the first two values: a store
// without it announces spans, and a stored one is read as DisCopyConf is.
// Once stored it is written at every save, also when it is on again.
TEST_P(StoreContractRoundTrip, AnnounceSpansLoadedAndSaved)
{
    const std::string invalidType = "Invalid data type for 'AnnounceSpans'";
    const std::string notRead = "Failed to get data for 'AnnounceSpans'";
    const struct
    {
        const char *name;
        std::optional<RawValue> stored; // nothing: missing (the first row only)
        bool loaded;
        std::optional<std::string> loadError;
        std::optional<RawValue> saved; // nothing: still missing
    } rows[] = {
        {"missing means on, and stays missing", {}, true, {}, {}},
        {"0 is off", dword(0), false, {}, dword(0)},
        {"7 is on", dword(7), true, {}, dword(1)},
        {"1 is on", dword(1), true, {}, dword(1)},
        {"short text is the wrong type", raw(kRegSz, "0\0"s), true, invalidType, dword(1)},
        {"long text cannot be read", raw(kRegSz, "12345"), true, notRead, dword(1)},
    };
    backend().createKey();
    backend().setRawValue(kDelimiter, kRegSz, "|\0"s);
    backend().setRawValue(kDisCopyConf, kRegDword, dword(1).data);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.stored)
            backend().setRawValue(kAnnounceSpans, row.stored->type, row.stored->data);
        const std::unique_ptr<RegistryStore> store = backend().makeStore();
        Settings settings;
        std::optional<std::string> error;
        try {
            loadSettings(*store, settings);
        } catch (const ERegistryException &exception) {
            error = exception.what();
        }
        EXPECT_EQ(error, row.loadError);
        // The values before it are loaded all the same.
        EXPECT_EQ(settings.delimiter, "|");
        EXPECT_TRUE(settings.disCopyConf);
        EXPECT_EQ(settings.announceSpans, row.loaded);

        saveSettings(*store, settings);
        EXPECT_EQ(backend().rawValue(kAnnounceSpans), row.saved);
        EXPECT_EQ(backend().rawValue(kDisCopyConf), dword(1));
    }

    for (const bool announce : {false, true, false, true}) {
        SCOPED_TRACE(announce ? "saved on" : "saved off");
        saveSettings(*backend().makeStore(), Settings{";", false, announce});
        EXPECT_EQ(backend().rawValue(kAnnounceSpans), dword(announce ? 1 : 0));
        Settings loaded;
        loadSettings(*backend().makeStore(), loaded);
        EXPECT_EQ(loaded.announceSpans, announce);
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
