#pragma once

#include <QString>

namespace cellwright::services {

// The program's two modal boxes. Tests hand in a recording fake.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // The error box: caption "Cellwright", critical icon, one OK button.
    // Takes the error's message as it was thrown; the box adds the full stop.
    virtual void showError(const QString &message) = 0;
    // The plain box: no icon, caption "Cellwright", one OK button.
    virtual void showMessage(const QString &text) = 0;
};

} // namespace cellwright::services
