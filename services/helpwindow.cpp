#include "services/helpwindow.h"

#include "services/shellopener.h"

#include <QScrollBar>
#include <QShortcut>
#include <QUrl>

namespace cellwright::services {

HelpWindow::HelpWindow(ShellOpener &shell, QWidget *parent) : QTextBrowser(parent), m_shell(shell)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Cellwright Help"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(680, 720);

    // QTextBrowser would try to load a web address as a document of its own;
    // we decide for every link instead.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(this, &QTextBrowser::sourceChanged, this, &HelpWindow::takeTitleFromDocument);

    // Esc and the desktop's close key put the help away, like the close box.
    for (const QKeySequence &key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto *closeKey = new QShortcut(key, this);
        connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    }
}

void HelpWindow::showDocument(const QString &path)
{
    setSource(QUrl::fromLocalFile(path));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void HelpWindow::followLink(const QUrl &link)
{
    const QUrl target = source().resolved(link);
    if (target.isLocalFile())
        setSource(target);
    else
        m_shell.open(target.toString());
}

void HelpWindow::takeTitleFromDocument()
{
    const QString title = documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Cellwright Help") : title);
}

} // namespace cellwright::services
