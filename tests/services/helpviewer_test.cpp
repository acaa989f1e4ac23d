// The help window that stands in for the Windows help viewer: where it finds
// the document, what it says when there is none, and where links go.

#include "services/helpwindow.h"
#include "services/helpwindowviewer.h"
#include "services/screenplacement.h"
#include "tests/support/fakeservices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace cellwright;

namespace {

// The name asked for is the .hlp file; the viewer loads a Cellwright.html instead, and its notice
// names this .hlp name when it finds none.
const QString helpFileName = QStringLiteral("Cellwright.hlp");

// A failed check here returns from this helper only; the calling test goes on, already marked as
// failed.
void writeDocument(const QString &path, const QString &body)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray html = "<html><head><title>Cellwright Help</title></head><body>" +
                            body.toUtf8() + "</body></html>";
    // Comparing the byte count catches a short write that would leave the viewer a cut-off page.
    QCOMPARE(file.write(html), html.size());
}

} // namespace

// Each test gets a fresh temporary root from init, with bin standing for the executable's folder
// and share/cellwright for the data folder beside it.
class HelpViewerTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void documentIsFoundWhereTheViewerLooks_data();
    void documentIsFoundWhereTheViewerLooks();
    void missingDocumentIsReportedByTheViewerItself();
    void documentIsShownAtItsTopAfterEsc();
    void windowOpensCentredOverTheAskingWindow_data();
    void windowOpensCentredOverTheAskingWindow();
    void linksInsideAreFollowedOthersGoToTheDesktop_data();
    void linksInsideAreFollowedOthersGoToTheDesktop();
    void shippedDocumentHasEveryAnchorItLinksTo();

private:
    QString executableFolder() const { return m_root->filePath(QStringLiteral("bin")); }
    QString besideExecutable() const
    {
        return m_root->filePath(QStringLiteral("bin/Cellwright.html"));
    }
    QString inDataFolder() const
    {
        return m_root->filePath(QStringLiteral("share/cellwright/Cellwright.html"));
    }

    // Held by pointer so that init can replace it; replacing it destroys the previous
    // QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> m_root;
    // The fakes outlive each test function, so init clears what they recorded.
    testing::FakeShellOpener m_shell;
    testing::FakeHelpNotice m_notice;
};

void HelpViewerTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(executableFolder()));
    m_shell.opened.clear();
    m_notice.shown.clear();
}

void HelpViewerTest::documentIsFoundWhereTheViewerLooks_data()
{
    QTest::addColumn<bool>("besideTheExecutable");
    QTest::addColumn<bool>("inTheDataFolder");
    QTest::addColumn<bool>("expectBeside");
    QTest::addRow("beside the executable") << true << false << true;
    QTest::addRow("in the data folder") << false << true << false;
    // When both copies exist, the one beside the executable wins.
    QTest::addRow("both: beside the executable first") << true << true << true;
}

void HelpViewerTest::documentIsFoundWhereTheViewerLooks()
{
    QFETCH(bool, besideTheExecutable);
    QFETCH(bool, inTheDataFolder);
    QFETCH(bool, expectBeside);
    if (besideTheExecutable)
        writeDocument(besideExecutable(), QStringLiteral("<p>beside</p>"));
    if (inTheDataFolder)
        writeDocument(inDataFolder(), QStringLiteral("<p>data</p>"));

    // The viewer is given bin as the executable folder and looks from there.
    services::HelpWindowViewer viewer(m_shell, m_notice, executableFolder());
    viewer.showContents(helpFileName);

    QVERIFY(viewer.window());
    QVERIFY(viewer.window()->isVisible());
    QCOMPARE(viewer.window()->source(),
             QUrl::fromLocalFile(expectBeside ? besideExecutable() : inDataFolder()));
    // The body text tells the two copies apart, as a second check on which file source names.
    QCOMPARE(viewer.window()->toPlainText(),
             expectBeside ? QStringLiteral("beside") : QStringLiteral("data"));
    // The title comes from the title element that writeDocument puts in every page.
    QCOMPARE(viewer.window()->windowTitle(), QStringLiteral("Cellwright Help"));
    QVERIFY(m_notice.shown.isEmpty());
}

// With no document in either place, the viewer reports it through the notice and creates no
// window.
void HelpViewerTest::missingDocumentIsReportedByTheViewerItself()
{
    services::HelpWindowViewer viewer(m_shell, m_notice, executableFolder());
    viewer.showContents(helpFileName);

    QCOMPARE(m_notice.shown,
             QStringList{QStringLiteral("Cannot find the help file Cellwright.hlp.")});
    QVERIFY(!viewer.window());
}

// After Esc hides a window scrolled to the bottom, asking again must show the window scrolled back
// to its top.
void HelpViewerTest::documentIsShownAtItsTopAfterEsc()
{
    // 500 lines make the page taller than the window, so the scroll bar has a range to move in.
    writeDocument(besideExecutable(), QStringLiteral("<p>line</p>").repeated(500));
    services::HelpWindowViewer viewer(m_shell, m_notice, executableFolder());
    viewer.showContents(helpFileName);
    QScrollBar *scrollBar = viewer.window()->verticalScrollBar();
    QVERIFY(scrollBar->maximum() > 0);
    scrollBar->setValue(scrollBar->maximum());
    // The key press reaches the window only once it is active.
    QVERIFY(QTest::qWaitForWindowActive(viewer.window()));
    QTest::keyClick(viewer.window(), Qt::Key_Escape);
    QVERIFY(!viewer.window()->isVisible());

    viewer.showContents(helpFileName);
    QVERIFY(viewer.window()->isVisible());
    // Reading the scroll bar taken before Esc relies on the same window being shown again.
    QCOMPARE(scrollBar->value(), 0);
}

void HelpViewerTest::windowOpensCentredOverTheAskingWindow_data()
{
    // Where the main window stands, and what the user does to the help window
    // before choosing Help again.
    QTest::addColumn<QPoint>("mainWindowAt");
    // An empty value stops after the first opening; "close" and "keep open" name what happens
    // after the user moves and resizes the window.
    QTest::addColumn<QString>("then");
    // Regression: the window opened at the screen's top-left corner.
    QTest::addRow("first opening") << QPoint(60, 40) << QString();
    // At x 0 a centred window would reach past the screen's left edge, so the check accepts one
    // pushed against that edge.
    QTest::addRow("main window at the screen's edge: kept on the screen")
        << QPoint(0, 40) << QString();
    QTest::addRow("moved, resized and closed: opens afresh")
        << QPoint(60, 40) << QStringLiteral("close");
    QTest::addRow("moved and resized, still open: stays")
        << QPoint(60, 40) << QStringLiteral("keep open");
}

void HelpViewerTest::windowOpensCentredOverTheAskingWindow()
{
    QFETCH(QPoint, mainWindowAt);
    QFETCH(QString, then);
    writeDocument(besideExecutable(), QStringLiteral("<p>help</p>"));
    QWidget mainWindow;
    mainWindow.setGeometry(QRect(mainWindowAt, QSize(300, 200)));
    mainWindow.show();
    // The main window is made active first; it is the window the help window must be centred over.
    QApplication::setActiveWindow(&mainWindow);
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    services::HelpWindowViewer viewer(m_shell, m_notice, executableFolder());
    viewer.showContents(helpFileName);
    services::HelpWindow &help = *viewer.window();
    const QRect screen = help.screen()->availableGeometry();
    // The expected size is kReadableSize cut down to the screen less the frame: for example, a
    // readable width of 800 on a 700-pixel screen with 10-pixel side margins gives 680.
    const QSize readable = services::HelpWindow::kReadableSize.boundedTo(
        screen.size().shrunkBy(services::frameMargins(help)));
    // Used twice: after the first opening, and after a close, when the window must be placed
    // afresh.
    const auto checkOpenedAfresh = [&] {
        QCOMPARE(help.size(), readable);
        // The window with its frame (which a window system without one, as
        // the tests', leaves to the program's estimate).
        const QRect outer(help.pos(), help.size().grownBy(services::frameMargins(help)));
        QVERIFY(screen.contains(outer));
        // Centred over the main window, as far as the screen lets it.
        const QPoint offCentre = outer.center() - mainWindow.frameGeometry().center();
        const QPoint roomLeft = outer.topLeft() - screen.topLeft();
        const QPoint roomRight = screen.bottomRight() - outer.bottomRight();
        // Up to one pixel off centre is allowed for rounding, or any amount along an axis where
        // the window touches a screen edge.
        QVERIFY(qAbs(offCentre.x()) <= 1 || roomLeft.x() == 0 || roomRight.x() == 0);
        QVERIFY(qAbs(offCentre.y()) <= 1 || roomLeft.y() == 0 || roomRight.y() == 0);
    };
    checkOpenedAfresh();
    if (then.isEmpty())
        return;

    // This stands for the user moving and resizing the window to a place the viewer would not
    // choose.
    help.setGeometry(QRect(QPoint(5, 5), QSize(200, 150)));
    // The geometry is read back, because the window system may adjust what was set.
    const QRect placedByUser = help.geometry();
    if (then == QLatin1String("close"))
        help.close();
    QApplication::setActiveWindow(&mainWindow);
    viewer.showContents(helpFileName);
    // A closed window is placed afresh; an open one keeps the place the user gave it.
    if (then == QLatin1String("close"))
        checkOpenedAfresh();
    else
        QCOMPARE(help.geometry(), placedByUser);
}

// An anchor of the document is followed inside the window; any other link goes to the shell
// opener.
void HelpViewerTest::linksInsideAreFollowedOthersGoToTheDesktop_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("followedInside");
    QTest::addRow("an anchor of the document") << QStringLiteral("#end") << true;
    QTest::addRow("a web page") << QStringLiteral("http://www.vardholm.example/news") << false;
    QTest::addRow("an e-mail address")
        << QStringLiteral("mailto:cellwright@vardholm.example") << false;
}

void HelpViewerTest::linksInsideAreFollowedOthersGoToTheDesktop()
{
    QFETCH(QString, link);
    QFETCH(bool, followedInside);
    // The anchor sits below 500 lines, so following it must scroll the window.
    writeDocument(besideExecutable(), QStringLiteral("<p>line</p>").repeated(500) +
                                          QStringLiteral("<p id=\"end\">end</p>"));
    services::HelpWindowViewer viewer(m_shell, m_notice, executableFolder());
    viewer.showContents(helpFileName);
    services::HelpWindow *window = viewer.window();

    // The signal is emitted directly, which stands for a click on the link.
    emit window->anchorClicked(QUrl(link));

    if (followedInside) {
        QCOMPARE(window->source().fragment(), QStringLiteral("end"));
        QVERIFY(window->verticalScrollBar()->value() > 0);
        QVERIFY(m_shell.opened.isEmpty());
    } else {
        QCOMPARE(m_shell.opened, QStringList{link});
        // The window stays on the document itself, with no fragment added to its source.
        QCOMPARE(window->source(), QUrl::fromLocalFile(besideExecutable()));
    }
}

void HelpViewerTest::shippedDocumentHasEveryAnchorItLinksTo()
{
    QFile file(QStringLiteral(CELLWRIGHT_SHIPPED_HELP_DOCUMENT));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QSet<QString> anchors;
    // Every id value counts as a target, whatever element carries it.
    for (const auto &match :
         QRegularExpression(QStringLiteral("id=\"([^\"]+)\"")).globalMatch(html))
        anchors << match.captured(1);
    // A bare "#" link captures an empty name, which no id can match, because the id pattern needs
    // at least one character.
    const auto links = QRegularExpression(QStringLiteral("href=\"#([^\"]*)\"")).globalMatch(html);
    // A document with no in-page links would pass the loop with nothing checked, so at least one
    // link is required.
    QVERIFY(links.hasNext());
    for (const auto &link : links)
        QVERIFY2(anchors.contains(link.captured(1)), qPrintable(link.captured(1)));
}

// QTEST_MAIN provides the QApplication that the help window and the main window need.
QTEST_MAIN(HelpViewerTest)
#include "helpviewer_test.moc"
