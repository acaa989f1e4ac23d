#pragma once

// The program's settings and their load and save.

#include <memory>
#include <string>

namespace cellwright::settings {

class RegistryStore;
struct LoadedSettings;

struct Settings
{
    // Written after every cell. Any bytes but a zero byte, the empty text
    // included. Empty until the load assigns it.
    std::string delimiter;
    // Suppresses "Table copied to clipboard." after a copy.
    bool disCopyConf = false;
    // Convert shows a message for each spanning cell. On unless the store
    // says otherwise, so that a store without the value keeps the messages.
    bool announceSpans = true;
    // Convert gives each cell's text as a browser shows it
    // (engine::ConvertOptions::cleanCells).
    bool cleanCells = false;
    // Convert quotes the cells that hold the delimiter
    // (engine::ConvertOptions::quoteCells).
    bool quoteCells = false;

    // What the load took from the store, so that the save can tell what
    // changed in this run from what another instance saved meanwhile.
    // Nothing until a load opened the store.
    std::shared_ptr<const LoadedSettings> loaded{};
};

// The load that runs when the main window is created. Assigns each setting
// only after its read succeeded; a failed read throws ERegistryException and
// leaves the rest unread. Remembers in `settings.loaded` what it assigned.
void loadSettings(RegistryStore &store, Settings &settings);

// The save that runs when the main window is destroyed. Writes each setting
// unless this run left it as the load found it and the store holds another
// value by now: another instance's change, which is kept. Every setting is
// written when the settings were not loaded from this store, when a value is
// missing from it, or when it was damaged. An option added after the first
// two values is written only once it is off its default or stored already.
// Ends silently when the key cannot be opened for writing; throws
// ERegistryException when a write fails.
void saveSettings(RegistryStore &store, const Settings &settings);

} // namespace cellwright::settings
