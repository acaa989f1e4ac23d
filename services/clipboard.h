#pragma once

#include <QString>

namespace cellwright::services {

// The system clipboard, plain text only.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // Replaces everything the clipboard held with the text.
    virtual void setText(const QString &text) = 0;
};

} // namespace cellwright::services
