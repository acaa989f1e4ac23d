// The main window's Help menu: the help command, the two web items and the
// about box, each chosen through its menu item.

#include "services/helpwindowviewer.h"
#include "tests/support/mainwindowfixture.h"
#include "ui/aboutform.h"
#include "ui/mainform.h"
#include "ui/productinfo.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace cellwright;

// Exercises the main window's Help menu on a real window built by MainWindowFixture. init creates
// a fresh fixture for every test function and cleanup destroys it, so the fake services' records
// start empty each time. Menu items are found by object name through item() and triggered
// directly. The fake shell records the addresses opened and the fake help service records the
// files shown. initTestCase sets the application's "helpFile" property once, before any window
// exists. The about test queues its checks before triggering, so they run inside the modal box's
// own event loop.
class MainFormHelpTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void webItemsOpenTheirPages_data();
    void webItemsOpenTheirPages();
    void helpShowsTheApplicationsHelpFile();
    void missingHelpDocumentIsReportedByTheViewerAlone();
    void aboutBoxIsShownModallyAndDestroyedEachTime();

private:
    // Looks the action up in the fixture's window by object name; it takes a C string, hence
    // qPrintable at the call sites.
    QAction *item(const char *name) const { return m_main->control<QAction>(name); }

    // Held in an optional so that init can build a new fixture and cleanup can destroy it between
    // tests.
    std::optional<testing::MainWindowFixture<>> m_main;
};

void MainFormHelpTest::initTestCase()
{
    // As the program's start-up sets it.
    qApp->setProperty("helpFile", QStringLiteral("Cellwright.hlp"));
}

void MainFormHelpTest::init()
{
    m_main.emplace();
    // The fixture's folder must exist before any window is opened on it.
    QVERIFY(m_main->folder.isValid());
}

void MainFormHelpTest::cleanup()
{
    m_main.reset();
}

void MainFormHelpTest::webItemsOpenTheirPages_data()
{
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("address");
    QTest::addRow("Cellwright on the Web")
        << QStringLiteral("websiteItem") << product::homePageURL + u"?cellwright1.0";
    QTest::addRow("Support Development")
        << QStringLiteral("websiteRegItem") << product::orderPageURL.toString();
}

void MainFormHelpTest::webItemsOpenTheirPages()
{
    QFETCH(QString, itemName);
    QFETCH(QString, address);
    QVERIFY(m_main->open());
    item(qPrintable(itemName))->trigger();
    // Exactly one address must be opened, and no error box may appear.
    QCOMPARE(m_main->services.shell.opened, QStringList{address});
    QVERIFY(m_main->services.boxes.errors.isEmpty());
}

void MainFormHelpTest::helpShowsTheApplicationsHelpFile()
{
    QVERIFY(m_main->open());
    item("Help1")->trigger();
    QCOMPARE(m_main->services.help.shown, QStringList{QStringLiteral("Cellwright.hlp")});
}

void MainFormHelpTest::missingHelpDocumentIsReportedByTheViewerAlone()
{
    testing::FakeHelpNotice notice;
    // The real viewer is pointed at the fixture's folder, where the test expects no help file, and
    // reports through a fake notice.
    services::HelpWindowViewer viewer(m_main->services.shell, notice, m_main->folder.path());
    testing::FakeServices &fakes = m_main->services;
    // The fakes are passed unchanged, except the help service, which is the real viewer.
    const services::Services withViewer{fakes.boxes, fakes.clipboard, fakes.saveDialog,
                                        fakes.shell, viewer,          fakes.openDialog};
    QVERIFY(m_main->open(withViewer));

    item("Help1")->trigger();

    QCOMPARE(notice.shown,
             QStringList{QStringLiteral("Cannot find the help file Cellwright.hlp.")});
    QVERIFY(m_main->services.boxes.errors.isEmpty());
    QVERIFY(m_main->services.boxes.messages.isEmpty());
    // A missing file must leave the viewer with no window.
    QVERIFY(!viewer.window());
}

void MainFormHelpTest::aboutBoxIsShownModallyAndDestroyedEachTime()
{
    QVERIFY(m_main->open());
    for (int time = 1; time <= 2; ++time) {
        // Runs inside the box's own event loop, once the box is up: looks at
        // it, then closes it with Enter.
        QPointer<ui::TaboutForm> seen;
        QWidget *owner = nullptr;
        QString title;
        bool closedByEnter = false;
        // The queued call runs on the next event-loop pass, which is inside the box's modal loop.
        // trigger() below therefore returns only after the lambda has closed the box.
        QMetaObject::invokeMethod(
            this,
            [&] {
                // A QPointer becomes null when the box is destroyed, which the last check of the
                // loop relies on.
                seen = qobject_cast<ui::TaboutForm *>(QApplication::activeModalWidget());
                if (!seen)
                    return;
                owner = seen->parentWidget();
                title = seen->findChild<QLabel *>(QStringLiteral("TitelLabel"))->text();
                QTest::keyClick(seen.data(), Qt::Key_Return);
                closedByEnter = !seen->isVisible();
                if (!closedByEnter)
                    seen->reject(); // never leave the test waiting
            },
            Qt::QueuedConnection);

        item("AboutItem")->trigger();

        // An empty title means the lambda returned early because no about box was the modal
        // widget.
        QVERIFY2(!title.isEmpty(), "no modal about box was up");
        QCOMPARE(title, QStringLiteral("Cellwright 1.0 (990622)"));
        // The box must be owned by the main window, so it is centred on it and modal to it.
        QCOMPARE(owner, m_main->window.get());
        QVERIFY(closedByEnter);
        QVERIFY2(seen.isNull(), "the box outlived its command");
    }
    QVERIFY(m_main->services.boxes.errors.isEmpty());
}

QTEST_MAIN(MainFormHelpTest)
#include "mainform_help_test.moc"
