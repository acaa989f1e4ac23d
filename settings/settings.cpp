#include "settings/settings.h"

#include "core/errors.h"
#include "settings/registrystore.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <variant>

namespace cellwright::settings {

namespace {

// A setting kept as a REG_SZ, and one kept as a REG_DWORD of 1 or 0, with
// the value it takes when the store holds none.
struct TextSetting
{
    using Value = std::string;
    std::string_view name;
    std::string Settings::*member;
    std::string_view missingValue;
};

struct FlagSetting
{
    using Value = bool;
    std::string_view name;
    bool Settings::*member;
    bool missingValue;
    // An option that came after the first two values: written only once it
    // differs from missingValue or is stored already, so that a store of an
    // earlier version stays as it was while the option keeps its default.
    bool addedLater = false;
};

using StoredSetting = std::variant<TextSetting, FlagSetting>;

// Every setting the store keeps, in the order the load reads them.
const StoredSetting kStoredSettings[] = {
    TextSetting{"Delimiter", &Settings::delimiter, ";"},
    FlagSetting{"DisCopyConf", &Settings::disCopyConf, false},
    FlagSetting{"AnnounceSpans", &Settings::announceSpans, true, true},
    FlagSetting{"CleanCells", &Settings::cleanCells, false, true},
    FlagSetting{"QuoteCells", &Settings::quoteCells, false, true},
};

constexpr std::size_t kSettingCount = std::size(kStoredSettings);

std::string_view nameOf(const StoredSetting &setting)
{
    return std::visit([](const auto &stored) { return stored.name; }, setting);
}

bool isAddedLater(const TextSetting &)
{
    return false;
}

bool isAddedLater(const FlagSetting &setting)
{
    return setting.addedLater;
}

std::string readFrom(RegistryKey &key, const TextSetting &setting)
{
    return key.readText(setting.name);
}

bool readFrom(RegistryKey &key, const FlagSetting &setting)
{
    return key.readFlag(setting.name);
}

void writeTo(RegistryKey &key, const TextSetting &setting, const std::string &text)
{
    key.writeText(setting.name, text);
}

void writeTo(RegistryKey &key, const FlagSetting &setting, bool flag)
{
    key.writeFlag(setting.name, flag);
}

template <typename Setting> typename Setting::Value valueWhenMissing(const Setting &setting)
{
    return typename Setting::Value(setting.missingValue);
}

// An option added later that still has its default and is not stored: the
// store is left without it.
bool leftUnstored(RegistryKey &key, const StoredSetting &setting, const Settings &settings)
{
    return std::visit(
        [&](const auto &stored) {
            return isAddedLater(stored) && settings.*stored.member == valueWhenMissing(stored) &&
                   !key.valueExists(stored.name);
        },
        setting);
}

void takeDefaults(Settings &settings)
{
    for (const StoredSetting &setting : kStoredSettings) {
        std::visit(
            [&settings](const auto &stored) { settings.*stored.member = valueWhenMissing(stored); },
            setting);
    }
}

} // namespace

// The values the load assigned from the store (a missing value's too), each
// marked when it was assigned; a failed read leaves it and those after it
// unmarked.
struct LoadedSettings
{
    Settings values;
    bool assigned[kSettingCount] = {};
};

namespace {

// Whether the store holds a value for the setting that another instance
// saved since the load, while this run left the setting as loaded. Such a
// value is kept. A value that cannot be read now is no one's to keep.
bool changedElsewhere(RegistryKey &key, const StoredSetting &setting, std::size_t index,
                      const Settings &settings, const LoadedSettings &loaded)
{
    if (!loaded.assigned[index])
        return false;
    return std::visit(
        [&](const auto &stored) {
            const auto &loadedValue = loaded.values.*stored.member;
            if (settings.*stored.member != loadedValue)
                return false; // changed in this run: this run's choice goes in
            try {
                return readFrom(key, stored) != loadedValue;
            } catch (const ERegistryException &) {
                return false;
            }
        },
        setting);
}

} // namespace

void loadSettings(RegistryStore &store, Settings &settings)
{
    settings.loaded.reset();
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
    const auto loaded = std::make_shared<LoadedSettings>();
    settings.loaded = loaded;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        std::visit(
            [&](const auto &stored) {
                auto value = valueWhenMissing(stored);
                if (key->valueExists(stored.name))
                    value = readFrom(*key, stored);
                settings.*stored.member = value;
                loaded->values.*stored.member = std::move(value);
                loaded->assigned[i] = true;
            },
            kStoredSettings[i]);
    }
}

void saveSettings(RegistryStore &store, const Settings &settings)
{
    const std::unique_ptr<RegistryKey> key = store.openKeyToSave();
    // A store that may not be written keeps what it holds, without a word.
    if (!key)
        return;
    // Without a load to compare with, with a value missing or a store that
    // was damaged, nothing in the store is another instance's to keep.
    const bool writeAll =
        !settings.loaded || key->wasDamaged() ||
        std::ranges::any_of(kStoredSettings, [&key](const StoredSetting &setting) {
            const bool addedLater =
                std::visit([](const auto &stored) { return isAddedLater(stored); }, setting);
            return !addedLater && !key->valueExists(nameOf(setting));
        });
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const StoredSetting &setting = kStoredSettings[i];
        if (leftUnstored(*key, setting, settings))
            continue;
        if (!writeAll && changedElsewhere(*key, setting, i, settings, *settings.loaded))
            continue;
        std::visit([&](const auto &stored) { writeTo(*key, stored, settings.*stored.member); },
                   setting);
    }
    // All values in one change of the store, so that nothing can keep one
    // of them without the others.
    key->commit();
}

} // namespace cellwright::settings
