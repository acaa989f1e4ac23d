#include "services/helpwindowviewer.h"

#include "services/helpnotice.h"
#include "services/helpwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace cellwright::services {

namespace {

// The installed data folder as seen from the executable's folder; set by the
// build from GNUInstallDirs (normally "../share/cellwright").
QString dataFolderFromExecutable()
{
    return QStringLiteral(CELLWRIGHT_DATA_DIR_FROM_BINDIR);
}

} // namespace

QStringList helpDocumentCandidates(const QString &helpFileName, const QString &executableFolder)
{
    const QString documentName = QFileInfo(helpFileName).completeBaseName() + u".html";
    const QDir beside(executableFolder);
    const QDir installed(beside.filePath(dataFolderFromExecutable()));
    return {QDir::cleanPath(beside.filePath(documentName)),
            QDir::cleanPath(installed.filePath(documentName))};
}

HelpWindowViewer::HelpWindowViewer(ShellOpener &shell, HelpNotice &notice, QString executableFolder)
    : m_shell(shell), m_notice(notice), m_executableFolder(std::move(executableFolder))
{
}

HelpWindowViewer::~HelpWindowViewer() = default;

void HelpWindowViewer::showContents(const QString &helpFileName)
{
    for (const QString &candidate : helpDocumentCandidates(helpFileName, m_executableFolder)) {
        if (QFileInfo(candidate).isFile()) {
            if (!m_window)
                m_window = std::make_unique<HelpWindow>(m_shell);
            // The window that asked for help is the active one (the main
            // window, whose Help menu runs this).
            m_window->showDocument(candidate, QApplication::activeWindow());
            return;
        }
    }
    m_notice.show(QStringLiteral("Cannot find the help file %1.").arg(helpFileName));
}

} // namespace cellwright::services
