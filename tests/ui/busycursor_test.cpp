// Long work shows the busy cursor, and what the user clicked or typed while
// it ran is dropped, so the work is not started a second time.

#include "ui/busycursor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class BusyCursorTest final : public QObject
{
    Q_OBJECT

private slots:
    void clicksDuringLongWorkAreDropped_data();
    void clicksDuringLongWorkAreDropped();
};

void BusyCursorTest::clicksDuringLongWorkAreDropped_data()
{
    QTest::addColumn<bool>("isLong");
    QTest::addColumn<int>("clicks");
    QTest::addRow("long work: busy cursor, the queued click dropped") << true << 0;
    QTest::addRow("short work: nothing shown, the click kept") << false << 1;
}

void BusyCursorTest::clicksDuringLongWorkAreDropped()
{
    QFETCH(bool, isLong);
    QFETCH(int, clicks);

    QPushButton button(u"Convert"_qs);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    {
        cellwright::ui::BusyCursor busy(isLong);
        QCOMPARE(QApplication::overrideCursor() != nullptr, isLong);
        // A click that reaches the window while the work runs.
        const QPointF centre = QRectF(button.rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                &button,
                new QMouseEvent(type, centre, button.mapToGlobal(centre), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
        }
        busy.finish();
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
    QCoreApplication::processEvents();
    QCOMPARE(clicked.count(), clicks);
}

QTEST_MAIN(BusyCursorTest)
#include "busycursor_test.moc"
