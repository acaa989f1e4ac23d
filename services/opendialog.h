#pragma once

#include <QString>
#include <optional>

namespace cellwright::services {

// Asks for the page to open ("Open HTML Page"). Remembers the folder of the
// last chosen file for the rest of the run.
class OpenDialog
{
public:
    virtual ~OpenDialog() = default;
    // The chosen file's name, or nothing when the user cancelled.
    virtual std::optional<QString> askFileName() = 0;
};

} // namespace cellwright::services
