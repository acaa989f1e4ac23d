#pragma once

// The program's settings and their load and save.

#include <string>

namespace cellwright::settings {

class RegistryStore;

struct Settings
{
    // Written after every cell. Any bytes but a zero byte, the empty text
    // included. Empty until the load assigns it.
    std::string delimiter;
    // Suppresses "Table copied to clipboard." after a copy.
    bool disCopyConf = false;
    // Convert gives each cell's text as a browser shows it
    // (engine::ConvertOptions::cleanCells).
    bool cleanCells = false;
    // Convert quotes the cells that hold the delimiter
    // (engine::ConvertOptions::quoteCells).
    bool quoteCells = false;
};

// The load that runs when the main window is created. Assigns each setting
// only after its read succeeded; a failed read throws ERegistryException and
// leaves the rest unread.
void loadSettings(RegistryStore &store, Settings &settings);

// The save that runs when the main window is destroyed: writes the
// delimiter and the copy confirmation every time, and each of the two cell
// options when it is on or already stored (a store that never had them
// stays as it was). Ends silently when the key cannot be opened for writing;
// throws ERegistryException when a write fails.
void saveSettings(RegistryStore &store, const Settings &settings);

} // namespace cellwright::settings
