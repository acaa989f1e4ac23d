#pragma once

#include <QTextBrowser>

namespace cellwright::services {

class ShellOpener;

// The window that shows the help document. Links inside the document (its own
// anchors, other local files) are followed here; every other address (web,
// mailto:) is handed to the desktop. Esc closes it as the close box does;
// closing only hides it, and it never keeps the program running once the
// main window has closed.
class HelpWindow final : public QTextBrowser
{
    Q_OBJECT

public:
    // The size it opens at, where the screen has room for it: about a hundred
    // characters to a line, and most of a page.
    static constexpr QSize kReadableSize{680, 720};

    explicit HelpWindow(ShellOpener &shell, QWidget *parent = nullptr);

    // Shows the document at its top and brings the window to the front; a
    // window that is not open yet opens over `over` (on the screen when null).
    void showDocument(const QString &path, const QWidget *over);

private:
    void openOver(const QWidget *over);
    void followLink(const QUrl &link);
    void takeTitleFromDocument();

    ShellOpener &m_shell;
};

} // namespace cellwright::services
