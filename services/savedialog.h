#pragma once

#include <QString>
#include <optional>

namespace cellwright::services {

// Asks for the name of the file to save the table to ("Save Table to File").
// Remembers the last chosen name and filter for the rest of the run.
class SaveDialog
{
public:
    virtual ~SaveDialog() = default;
    // The chosen file name, or nothing when the user cancelled.
    virtual std::optional<QString> askFileName() = 0;
};

} // namespace cellwright::services
