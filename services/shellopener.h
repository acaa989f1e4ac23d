#pragma once

#include <QString>

namespace cellwright::services {

// Hands a web or mailto: address to the desktop. The result is not looked at.
class ShellOpener
{
public:
    virtual ~ShellOpener() = default;
    virtual void open(const QString &address) = 0;
};

} // namespace cellwright::services
