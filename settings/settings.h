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
    // Convert shows a message for each spanning cell. On unless the store
    // says otherwise, so that a store without the value keeps the messages.
    bool announceSpans = true;
};

// The load that runs when the main window is created. Assigns each setting
// only after its read succeeded; a failed read throws ERegistryException and
// leaves the rest unread.
void loadSettings(RegistryStore &store, Settings &settings);

// The save that runs when the main window is destroyed: writes every value
// every time, but AnnounceSpans only when it is off or stored already. Ends silently when the key
// cannot be opened for writing; throws ERegistryException when a write fails.
void saveSettings(RegistryStore &store, const Settings &settings);

} // namespace cellwright::settings
