#pragma once

#include "services/clipboard.h"

namespace cellwright::services {

// The system clipboard through QClipboard; on X11 the CLIPBOARD selection,
// which other programs read while Cellwright runs.
class QtClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
};

} // namespace cellwright::services
