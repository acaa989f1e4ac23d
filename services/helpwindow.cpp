#include "services/helpwindow.h"

#include "services/screenplacement.h"
#include "services/shellopener.h"

#include <QScreen>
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
    resize(kReadableSize);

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

void HelpWindow::showDocument(const QString &path, const QWidget *over)
{
    setSource(QUrl::fromLocalFile(path));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // An open window stays where the user put it; a minimised one comes back.
    if (isVisible())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    else
        openOver(over);
    show();
    raise();
    activateWindow();
}

void HelpWindow::openOver(const QWidget *over)
{
    setWindowState(Qt::WindowNoState);
    const QScreen *shownOn = over ? over->screen() : screen();
    if (shownOn) {
        const QSize room = shownOn->availableGeometry().size().shrunkBy(frameMargins(*this));
        resize(kReadableSize.boundedTo(room));
    }
    if (over)
        centreOver(*this, *over);
    else
        centreOnScreen(*this);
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
