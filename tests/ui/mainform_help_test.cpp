// The main window's Help menu: the help command, the two web items and the
// about box, each chosen through its menu item.

#include "services/helpwindowviewer.h"
#include "settings/registryfilestore.h"
#include "tests/support/fakeservices.h"
#include "ui/aboutform.h"
#include "ui/mainform.h"
#include "ui/productinfo.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace cellwright;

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
    void openWindow(services::Services services);
    QAction *item(const char *name) const
    {
        return m_window->findChild<QAction *>(QLatin1String(name));
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<settings::RegistryFileStore> m_store;
    std::unique_ptr<testing::FakeServices> m_services;
    std::unique_ptr<ui::TmainForm> m_window;
};

void MainFormHelpTest::initTestCase()
{
    // As the program's start-up sets it.
    qApp->setProperty("helpFile", QStringLiteral("Cellwright.hlp"));
}

void MainFormHelpTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_store = std::make_unique<settings::RegistryFileStore>(
        std::filesystem::path(m_folder->filePath(QStringLiteral("Cellwright.reg")).toStdString()));
    m_services = std::make_unique<testing::FakeServices>();
}

void MainFormHelpTest::cleanup()
{
    m_window.reset();
    m_services.reset();
    m_store.reset();
    m_folder.reset();
}

void MainFormHelpTest::openWindow(services::Services services)
{
    m_window = std::make_unique<ui::TmainForm>(*m_store, services);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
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
    openWindow(m_services->bundle());
    item(qPrintable(itemName))->trigger();
    QCOMPARE(m_services->shell.opened, QStringList{address});
    QVERIFY(m_services->boxes.errors.isEmpty());
}

void MainFormHelpTest::helpShowsTheApplicationsHelpFile()
{
    openWindow(m_services->bundle());
    item("Help1")->trigger();
    QCOMPARE(m_services->help.shown, QStringList{QStringLiteral("Cellwright.hlp")});
}

void MainFormHelpTest::missingHelpDocumentIsReportedByTheViewerAlone()
{
    testing::FakeHelpNotice notice;
    services::HelpWindowViewer viewer(m_services->shell, notice, m_folder->path());
    openWindow({m_services->boxes, m_services->clipboard, m_services->saveDialog, m_services->shell,
                viewer, m_services->openDialog});

    item("Help1")->trigger();

    QCOMPARE(notice.shown,
             QStringList{QStringLiteral("Cannot find the help file Cellwright.hlp.")});
    QVERIFY(m_services->boxes.errors.isEmpty());
    QVERIFY(m_services->boxes.messages.isEmpty());
    QVERIFY(!viewer.window());
}

void MainFormHelpTest::aboutBoxIsShownModallyAndDestroyedEachTime()
{
    openWindow(m_services->bundle());
    for (int time = 1; time <= 2; ++time) {
        // Runs inside the box's own event loop, once the box is up: looks at
        // it, then closes it with Enter.
        QPointer<ui::TaboutForm> seen;
        QWidget *owner = nullptr;
        QString title;
        bool closedByEnter = false;
        QMetaObject::invokeMethod(
            this,
            [&] {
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

        QVERIFY2(!title.isEmpty(), "no modal about box was up");
        QCOMPARE(title, QStringLiteral("Cellwright 1.0 (990622)"));
        QCOMPARE(owner, m_window.get());
        QVERIFY(closedByEnter);
        QVERIFY2(seen.isNull(), "the box outlived its command");
    }
    QVERIFY(m_services->boxes.errors.isEmpty());
}

QTEST_MAIN(MainFormHelpTest)
#include "mainform_help_test.moc"
