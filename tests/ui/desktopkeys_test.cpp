// The keys every window shares: Enter and Return on the focused push button of
// each window (and of a message box), the default button when the focus is
// elsewhere, and Esc on a menu of the main window's menu bar.

#include "services/qtmessageboxes.h"
#include "tests/support/programwindows.h"
#include "ui/desktopkeys.h"
#include "ui/windowlook.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace cellwright;

// Exercises the key handling that all windows share. A single ui::DesktopKeys object is installed
// in initTestCase as an event filter on the whole application, after the window look is applied,
// and it stays in place for every test. Each row of the Enter test opens one window: either
// through the ProgramWindows helper by name, or as a span box or eliding message box built here.
// The test spies on every push button, focuses the named widget, and sends one key to the focus
// widget. The buttons that emitted clicked must then match the expected one. The Esc test opens
// the File menu by mouse or by Alt+F and checks where keyboard focus lands after Esc.
class DesktopKeysTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void escGivesTheKeyboardBackAfterAMouseMenu_data();
    void escGivesTheKeyboardBackAfterAMouseMenu();

private:
    ui::DesktopKeys m_keys;
    testing::ProgramWindows m_windows;
};

void DesktopKeysTest::initTestCase()
{
    // The look is applied once, before any window is opened, so every window of every row is built
    // under it.
    ui::applyWindowLook(*qApp);
    // As an application-wide filter it sees the key events of every window, including the message
    // boxes built in the test itself.
    qApp->installEventFilter(&m_keys);
}

void DesktopKeysTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed"); // the button clicked; none when empty
    // The key column holds plain ints; Key_Enter stands for the keypad key and is sent with
    // KeypadModifier below.
    const int enter = Qt::Key_Enter;
    const int ret = Qt::Key_Return;
    const QString main = QStringLiteral("main window");
    const QString settings = QStringLiteral("settings dialog");
    const QString about = QStringLiteral("about box");
    const QString box = QStringLiteral("message box");
    // Regression: the main window's buttons are no default buttons, so Enter
    // on them did nothing while Space pressed them.
    QTest::addRow("main window, Convert") << main << "goButton" << ret << "goButton";
    QTest::addRow("main window, Clear, keypad Enter")
        << main << "clearButton" << enter << "clearButton";
    QTest::addRow("main window, Copy") << main << "copyButton" << ret << "copyButton";
    QTest::addRow("settings, OK") << settings << "okButton" << ret << "okButton";
    QTest::addRow("settings, Cancel before the default")
        << settings << "cancelButton" << ret << "cancelButton";
    QTest::addRow("settings, Cancel, keypad Enter")
        << settings << "cancelButton" << enter << "cancelButton";
    QTest::addRow("settings, the box: the default button")
        << settings << "delimiterEdit" << ret << "okButton";
    QTest::addRow("about, OK") << about << "OkButton" << ret << "OkButton";
    QTest::addRow("about, the note keeps the box open") << about << "EvMemo" << ret << "";
    QTest::addRow("settings, the span check box: the default button")
        << settings << "announceSpansCheckBox" << ret << "okButton";
    // An empty focus name leaves the box's own initial focus in place, and the check below then
    // requires that widget to be the button named as pressed.
    QTest::addRow("message box, OK") << box << "" << ret << "ok";
    const QString spanBox = QStringLiteral("span box");
    QTest::addRow("span box, OK is the default") << spanBox << "" << ret << "ok";
    QTest::addRow("span box, Skip the Rest when focused") << spanBox << "skip" << ret << "skip";
}

void DesktopKeysTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, pressed);

    std::unique_ptr<QWidget> shown;
    if (window == QLatin1String("span box")) {
        auto box = std::make_unique<services::SpanMessageBox>(QStringLiteral("Total;;"));
        // The buttons get object names here, so the spy names can be compared with the expected
        // "ok" or "skip".
        box->button(QMessageBox::Ok)->setObjectName(QStringLiteral("ok"));
        box->skipButton()->setObjectName(QStringLiteral("skip"));
        box->show();
        QApplication::setActiveWindow(box.get());
        QVERIFY(QTest::qWaitForWindowActive(box.get()));
        shown = std::move(box);
    } else if (window == QLatin1String("message box")) {
        auto box = std::make_unique<services::ElidingMessageBox>(QMessageBox::NoIcon,
                                                                 QStringLiteral("Table copied."));
        box->button(QMessageBox::Ok)->setObjectName(QStringLiteral("ok"));
        box->show();
        QApplication::setActiveWindow(box.get());
        QVERIFY(QTest::qWaitForWindowActive(box.get()));
        shown = std::move(box);
    } else {
        // The helper gives a null pointer for a name it does not open, which the QVERIFY below
        // stops on.
        shown = m_windows.open(window);
    }
    QVERIFY(shown);
    // The spies are held by shared pointer because QSignalSpy is a QObject and cannot be copied
    // into the list.
    QList<std::pair<QString, std::shared_ptr<QSignalSpy>>> spies;
    for (QPushButton *button : shown->findChildren<QPushButton *>()) {
        button->setEnabled(true); // the main window's start with their commands off
        spies.append({button->objectName(),
                      std::make_shared<QSignalSpy>(button, &QAbstractButton::clicked)});
    }
    if (!focus.isEmpty()) {
        auto *target = shown->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
    }
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    // With no focus given, e.g. in the span box rows, the widget that took the focus by itself
    // must be the very button expected to be pressed.
    QCOMPARE(focused->objectName(), focus.isEmpty() ? pressed : focus);

    // Keypad Enter arrives with KeypadModifier, as from a real keyboard; Return carries none.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(focused, Qt::Key(key), modifiers);

    QStringList clicked;
    for (const auto &[name, spy] : spies) {
        if (!spy->isEmpty())
            clicked << name;
    }
    // At most one button may have clicked. For example, Return in delimiterEdit must click
    // okButton alone, the default button, and nothing else.
    QCOMPARE(clicked, pressed.isEmpty() ? QStringList() : QStringList{pressed});
    // m_windows and its fake services outlive each row, so the messages one row caused are dropped
    // before the next.
    m_windows.services().boxes.messages.clear();
}

void DesktopKeysTest::escGivesTheKeyboardBackAfterAMouseMenu_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<bool>("barKeepsKeyboard");
    // Regression: after Esc the menu bar kept the keyboard, swallowing what
    // was typed next, also when the mouse had opened the menu.
    QTest::addRow("opened by a click") << true << false;
    // From the keyboard, Esc goes back to the bar as before: a second Esc
    // leaves it.
    QTest::addRow("opened with Alt+F") << false << true;
}

void DesktopKeysTest::escGivesTheKeyboardBackAfterAMouseMenu()
{
    QFETCH(bool, byMouse);
    QFETCH(bool, barKeepsKeyboard);
    const std::unique_ptr<QWidget> shown = m_windows.open(QStringLiteral("main window"));
    QVERIFY(shown);
    auto *window = qobject_cast<QMainWindow *>(shown.get());
    QVERIFY(window);
    // The main window opens with its input area focused; that widget is kept so the test can check
    // that focus comes back to it.
    QWidget *input = QApplication::focusWidget();
    QVERIFY(input);
    QCOMPARE(input->objectName(), QStringLiteral("inputMemo"));

    QMenuBar *bar = window->menuBar();
    auto *fileMenu = window->findChild<QMenu *>(QStringLiteral("FileItem"));
    QVERIFY(fileMenu);
    if (byMouse)
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(fileMenu->menuAction()).center());
    else
        QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    // The menu pops up asynchronously, so the check retries until it is visible.
    QTRY_VERIFY(fileMenu->isVisible());

    QTest::keyClick(fileMenu, Qt::Key_Escape);
    QTRY_VERIFY(!fileMenu->isVisible());
    // The bar may keep the focus only when the keyboard opened the menu.
    QCOMPARE(QApplication::focusWidget() == bar, barKeepsKeyboard);
    if (!barKeepsKeyboard) {
        QCOMPARE(QApplication::focusWidget(), input);
        // No title in the bar may stay highlighted once the mouse-opened menu is gone.
        QCOMPARE(bar->activeAction(), nullptr);
    }
}

QTEST_MAIN(DesktopKeysTest)
#include "desktopkeys_test.moc"
