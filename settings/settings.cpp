#include "settings/settings.h"

#include "engine/errors.h"
#include "settings/registrystore.h"

#include <string_view>

namespace cellwright::settings {

namespace {

constexpr std::string_view kDelimiterName = "Delimiter";
constexpr std::string_view kDisCopyConfName = "DisCopyConf";
constexpr std::string_view kCleanCellsName = "CleanCells";
constexpr std::string_view kQuoteCellsName = "QuoteCells";

// What the settings are when the store holds no value for them.
constexpr std::string_view kDefaultDelimiter = ";";
constexpr bool kDefaultDisCopyConf = false;

void takeDefaults(Settings &settings)
{
    settings.delimiter = kDefaultDelimiter;
    settings.disCopyConf = kDefaultDisCopyConf;
    settings.cleanCells = false;
    settings.quoteCells = false;
}

// The options added later are off while the store holds nothing for them.
bool readOption(RegistryKey &key, std::string_view name)
{
    return key.valueExists(name) && key.readFlag(name);
}

// Written when on, or to turn off what is stored; a store without the value
// keeps its bytes as long as the option stays off.
void writeOption(RegistryKey &key, std::string_view name, bool on)
{
    if (on || key.valueExists(name))
        key.writeFlag(name, on);
}

} // namespace

void loadSettings(RegistryStore &store, Settings &settings)
{
    std::unique_ptr<RegistryKey> key;
    try {
        key = store.openKeyToLoad();
    } catch (const ERegistryException &) {
        // A store that cannot be understood holds no settings. The error
        // goes to the caller, once; the save then starts the store afresh.
        takeDefaults(settings);
        throw;
    }
    if (!key) {
        // Nothing to read at all: the same as values that are not there.
        // An empty delimiter would run every cell of every row together.
        takeDefaults(settings);
        return;
    }

    // Each setting is assigned only after its read succeeded; a failed read
    // ends the load there and leaves the rest unread.
    settings.delimiter = key->valueExists(kDelimiterName) ? key->readText(kDelimiterName)
                                                          : std::string(kDefaultDelimiter);
    settings.disCopyConf =
        key->valueExists(kDisCopyConfName) ? key->readFlag(kDisCopyConfName) : kDefaultDisCopyConf;
    settings.cleanCells = readOption(*key, kCleanCellsName);
    settings.quoteCells = readOption(*key, kQuoteCellsName);
}

void saveSettings(RegistryStore &store, const Settings &settings)
{
    const std::unique_ptr<RegistryKey> key = store.openKeyToSave();
    // A store that may not be written keeps what it holds, without a word.
    if (!key)
        return;
    key->writeText(kDelimiterName, settings.delimiter);
    key->writeFlag(kDisCopyConfName, settings.disCopyConf);
    writeOption(*key, kCleanCellsName, settings.cleanCells);
    writeOption(*key, kQuoteCellsName, settings.quoteCells);
    // All values in one change of the store, so that nothing can keep some
    // of them without the others.
    key->commit();
}

} // namespace cellwright::settings
