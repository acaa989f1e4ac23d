#pragma once

#include "services/helpviewer.h"

#include <QStringList>
#include <memory>

namespace cellwright::services {

class HelpNotice;
class HelpWindow;
class ShellOpener;

// Stands in for the Windows help viewer. A WinHelp file cannot be shown here,
// so for "Cellwright.hlp" it shows the document "Cellwright.html" in a help
// window of its own, looked up where helpDocumentCandidates() says. A missing
// document is reported through the viewer's own notice, never to the program.
class HelpWindowViewer final : public HelpViewer
{
public:
    // executableFolder: the folder of the running program
    // (QCoreApplication::applicationDirPath()); tests pass their own.
    HelpWindowViewer(ShellOpener &shell, HelpNotice &notice, QString executableFolder);
    ~HelpWindowViewer() override;
    Q_DISABLE_COPY_MOVE(HelpWindowViewer)

    void showContents(const QString &helpFileName) override;

    // The help window once a document has been shown, else nullptr.
    HelpWindow *window() const { return m_window.get(); }

private:
    ShellOpener &m_shell;
    HelpNotice &m_notice;
    const QString m_executableFolder;
    std::unique_ptr<HelpWindow> m_window;
};

// Where the document of a help file is looked for, in this order: beside the
// executable (a build tree), then the installed data folder
// (<prefix>/share/cellwright/ for an executable in <prefix>/bin/).
QStringList helpDocumentCandidates(const QString &helpFileName, const QString &executableFolder);

} // namespace cellwright::services
