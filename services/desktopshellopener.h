#pragma once

#include "services/shellopener.h"

namespace cellwright::services {

// Opens addresses with the desktop's default handler: web addresses in the
// browser, mailto: addresses in the mail program.
class DesktopShellOpener final : public ShellOpener
{
public:
    void open(const QString &address) override;
};

} // namespace cellwright::services
