#pragma once

#include <QString>

namespace cellwright::services {

// The help viewer's own message box, apart from the program's boxes: the
// viewer reports a missing help file here, in its own words. Tests record it.
class HelpNotice
{
public:
    virtual ~HelpNotice() = default;
    virtual void show(const QString &text) = 0;
};

// The real one: a warning box captioned "Cellwright Help", modal over the
// active window.
class HelpNoticeBox final : public HelpNotice
{
public:
    void show(const QString &text) override;
};

} // namespace cellwright::services
