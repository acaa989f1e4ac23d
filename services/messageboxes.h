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

    // How the user closed the message of a spanning cell.
    enum class SpanAnswer
    {
        Ok,          // OK, Enter, Esc or the close box: the next span is announced
        SkipTheRest, // no further span is announced in this conversion
    };
    // The plain box with a second button, "Skip the Rest", right of OK; OK
    // stays the default button.
    virtual SpanAnswer showSpanMessage(const QString &text) = 0;
};

} // namespace cellwright::services
