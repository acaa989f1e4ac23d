#include "settings/settings.h"

#include "engine/errors.h"
#include "settings/registrystore.h"

#include <string_view>

namespace cellwright::settings {

namespace {

constexpr std::string_view kDelimiterName = "Delimiter";
constexpr std::string_view kDisCopyConfName = "DisCopyConf";
constexpr std::string_view kAnnounceSpansName = "AnnounceSpans";

// What the settings are when the store holds no value for them.
constexpr std::string_view kDefaultDelimiter = ";";
constexpr bool kDefaultDisCopyConf = false;
// Stores written before the value existed announced every spanning cell.
constexpr bool kDefaultAnnounceSpans = true;

void takeDefaults(Settings &settings)
{
    settings.delimiter = kDefaultDelimiter;
    settings.disCopyConf = kDefaultDisCopyConf;
    settings.announceSpans = kDefaultAnnounceSpans;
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
    settings.announceSpans = key->valueExists(kAnnounceSpansName)
                                 ? key->readFlag(kAnnounceSpansName)
                                 : kDefaultAnnounceSpans;
}

void saveSettings(RegistryStore &store, const Settings &settings)
{
    const std::unique_ptr<RegistryKey> key = store.openKeyToSave();
    // A store that may not be written keeps what it holds, without a word.
    if (!key)
        return;
    key->writeText(kDelimiterName, settings.delimiter);
    key->writeFlag(kDisCopyConfName, settings.disCopyConf);
    // A store without the value announces spans: it is written once it is
    // off, and kept up to date from then on, so that the stores of users who
    // never switch the messages off stay as they were.
    if (!settings.announceSpans || key->valueExists(kAnnounceSpansName))
        key->writeFlag(kAnnounceSpansName, settings.announceSpans);
    // All values in one change of the store, so that nothing can keep one
    // of them without the others.
    key->commit();
}

} // namespace cellwright::settings
