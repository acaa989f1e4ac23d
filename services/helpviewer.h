#pragma once

#include <QString>

namespace cellwright::services {

// Shows the contents of a help file given by its bare name ("Cellwright.hlp").
// A missing file is reported by the viewer itself; the caller looks at nothing.
class HelpViewer
{
public:
    virtual ~HelpViewer() = default;
    virtual void showContents(const QString &helpFileName) = 0;
};

} // namespace cellwright::services
