// The settings dialog, run modally as the program runs it and worked with
// the keyboard and mouse while it is open.

#include "services/errorboundary.h"
#include "settings/settings.h"
#include "tests/support/fakeservices.h"
#include "tests/support/settingsdialogdriver.h"
#include "ui/settingsform.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using cellwright::settings::Settings;
using cellwright::testing::checkedRadio;
using cellwright::testing::control;
using cellwright::ui::TsettingsForm;

namespace {

// What a test's actions report when they leave the dialog open.
constexpr int kStillOpen = -1;

// Runs the dialog with exec(), as Settings1Click does, and acts on it once it
// is shown. Actions that leave it open get it closed with kStillOpen.
int execWith(TsettingsForm &dialog, const std::function<void()> &actions)
{
    QTimer::singleShot(0, &dialog, [&dialog, actions] {
        dialog.activateWindow();
        if (QTest::qWaitForWindowActive(&dialog))
            actions();
        if (dialog.isVisible())
            dialog.done(kStillOpen);
    });
    return dialog.exec();
}

} // namespace

class SettingsFormTest final : public QObject
{
    Q_OBJECT

private slots:
    void choices_data();
    void choices();
    void okKeepsTheDelimiterByteForByte_data();
    void okKeepsTheDelimiterByteForByte();
    void pastedTextEndsAtZeroCharacter();
    void announceSpansCheckBox_data();
    void announceSpansCheckBox();
    void tabOrder();
    void cellOptions_data();
    void cellOptions();
    void design();

private:
    cellwright::testing::FakeMessageBoxes m_boxes;
    cellwright::services::ErrorBoundary m_boundary{m_boxes};
};

void SettingsFormTest::choices_data()
{
    QTest::addColumn<QByteArray>("delimiter");
    QTest::addColumn<bool>("disCopyConf");
    QTest::addColumn<QString>("clickRadio"); // empty: none
    QTest::addColumn<QString>("typeText");   // null: leave the box alone; empty: empty it
    QTest::addColumn<bool>("toggleCheckBox");
    QTest::addColumn<QString>("finish"); // ok, cancel, close box, Esc, Enter
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<bool>("checkBox");

    const QString none;
    // clang-format off
    QTest::addRow("semicolon shown, OK")
        << QByteArray(";") << false << none << none << false << u"ok"_qs
        << 1 << u"RadioSemicolon"_qs << u""_qs << false;
    QTest::addRow("tab shown")
        << QByteArray("\t") << false << none << none << false << u"ok"_qs
        << 1 << u"RadioTab"_qs << u""_qs << false;
    QTest::addRow("pipe shown, confirmation off")
        << QByteArray("|") << true << none << none << false << u"ok"_qs
        << 1 << u"RadioPipe"_qs << u""_qs << true;
    QTest::addRow("empty delimiter is the custom choice with an empty box")
        << QByteArray() << false << none << none << false << u"ok"_qs
        << 1 << u"RadioDelimiter"_qs << u""_qs << false;
    QTest::addRow("semicolon and blank stays custom")
        << QByteArray("; ") << false << none << none << false << u"ok"_qs
        << 1 << u"RadioDelimiter"_qs << u"; "_qs << false;
    QTest::addRow("several bytes of UTF-8 shown as typed")
        << QByteArray("\xc2\xa7 ") << false << none << none << false << u"ok"_qs
        << 1 << u"RadioDelimiter"_qs << u"\u00a7 "_qs << false;
    QTest::addRow("changes, then Cancel")
        << QByteArray(";") << false << u"RadioTab"_qs << u"x"_qs << true << u"cancel"_qs
        << 2 << u"RadioTab"_qs << u"x"_qs << true;
    QTest::addRow("changes, then the close box gives Cancel")
        << QByteArray(";") << false << u"RadioPipe"_qs << none << true << u"close box"_qs
        << 2 << u"RadioPipe"_qs << u""_qs << true;
    QTest::addRow("Esc does not close")
        << QByteArray(";") << false << none << none << false << u"Esc"_qs
        << kStillOpen << u"RadioSemicolon"_qs << u""_qs << false;
    QTest::addRow("Enter in the box is OK")
        << QByteArray("|") << false << u"RadioDelimiter"_qs << u"::"_qs << false << u"Enter"_qs
        << 1 << u"RadioDelimiter"_qs << u"::"_qs << false;
    // clang-format on
}

void SettingsFormTest::choices()
{
    QFETCH(QByteArray, delimiter);
    QFETCH(bool, disCopyConf);
    QFETCH(QString, clickRadio);
    QFETCH(QString, typeText);
    QFETCH(bool, toggleCheckBox);
    QFETCH(QString, finish);
    QFETCH(int, result);
    QFETCH(QString, radio);
    QFETCH(QString, boxText);
    QFETCH(bool, checkBox);

    QWidget owner;
    TsettingsForm dialog(Settings{delimiter.toStdString(), disCopyConf}, m_boundary, &owner);
    auto *edit = control<QLineEdit>(dialog, u"delimiterEdit"_qs);
    const int modalResult = execWith(dialog, [&] {
        cellwright::testing::actOnSettingsDialog(dialog,
                                                 {clickRadio, typeText, toggleCheckBox, finish});
    });

    QCOMPARE(modalResult, result);
    QCOMPARE(checkedRadio(dialog), radio);
    QCOMPARE(edit->text(), boxText);
    QCOMPARE(dialog.isCopyConfirmationDisabled(), checkBox);
    QCOMPARE(dialog.customDelimiter(), boxText.toStdString());
    QCOMPARE(m_boxes.errors, QStringList{});
}

void SettingsFormTest::okKeepsTheDelimiterByteForByte_data()
{
    QTest::addColumn<QByteArray>("delimiter");
    QTest::addColumn<QString>("typedAtTheEnd"); // null: nothing typed
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("boxLength");

    // The box's default limit of 32,767 characters cut it; it has none now.
    const QByteArray long40000 = QByteArray("a;\xE2\x86\x92 ").repeated(10000);
    QTest::addRow("40,000 characters") << long40000 << QString() << long40000 << 40000;
    // The box shows a byte that is not UTF-8 as U+FFFD; that is not saved.
    QTest::addRow("byte E9 that is not UTF-8")
        << QByteArray("\xE9") << QString() << QByteArray("\xE9") << 1;
    QTest::addRow("semicolon and blank") << QByteArray("; ") << QString() << QByteArray("; ") << 2;
    QTest::addRow("typed after a byte that is not UTF-8: the text as shown")
        << QByteArray("\xE9") << u"|"_qs << QByteArray("\xEF\xBF\xBD|") << 2;
    QTest::addRow("typed past 32,767 characters")
        << long40000 << u"x"_qs << long40000 + 'x' << 40001;
}

// OK without a change gives back the delimiter the dialog was filled with.
void SettingsFormTest::okKeepsTheDelimiterByteForByte()
{
    QFETCH(QByteArray, delimiter);
    QFETCH(QString, typedAtTheEnd);
    QFETCH(QByteArray, result);
    QFETCH(int, boxLength);

    QWidget owner;
    TsettingsForm dialog(Settings{delimiter.toStdString(), false}, m_boundary, &owner);
    auto *edit = control<QLineEdit>(dialog, u"delimiterEdit"_qs);
    const int modalResult = execWith(dialog, [&] {
        if (!typedAtTheEnd.isNull()) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClicks(edit, typedAtTheEnd);
        }
        QTest::mouseClick(control<QPushButton>(dialog, u"okButton"_qs), Qt::LeftButton);
    });

    QCOMPARE(modalResult, int(TsettingsForm::mrOk));
    QVERIFY(dialog.isCustomChecked());
    QCOMPARE(edit->text().size(), boxLength);
    QCOMPARE(QByteArray::fromStdString(dialog.customDelimiter()), result);
}

// A delimiter never holds a zero byte: what is pasted counts up to it.
void SettingsFormTest::pastedTextEndsAtZeroCharacter()
{
    QWidget owner;
    TsettingsForm dialog(Settings{"|", false}, m_boundary, &owner);
    auto *edit = control<QLineEdit>(dialog, u"delimiterEdit"_qs);
    QApplication::clipboard()->setText(u"ab\u0000cd"_qs);
    execWith(dialog, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    });
    QCOMPARE(edit->text(), u"ab"_qs);
    QCOMPARE(dialog.customDelimiter(), std::string("ab"));
}

void SettingsFormTest::announceSpansCheckBox_data()
{
    QTest::addColumn<bool>("announceSpans");
    QTest::addColumn<QString>("action"); // click, Space (reached with Tab), none
    QTest::addColumn<QString>("finish"); // ok, cancel, Enter
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("checked");

    QTest::addRow("on is shown checked") << true << u"none"_qs << u"ok"_qs << 1 << true;
    QTest::addRow("off is shown unchecked") << false << u"none"_qs << u"ok"_qs << 1 << false;
    QTest::addRow("switched off with a click") << true << u"click"_qs << u"ok"_qs << 1 << false;
    QTest::addRow("switched on with Space, Enter is OK")
        << false << u"Space"_qs << u"Enter"_qs << 1 << true;
    QTest::addRow("switched off, then Cancel") << true << u"click"_qs << u"cancel"_qs << 2 << false;
}

// The dialog only shows the choice; the main window takes it after OK.
void SettingsFormTest::announceSpansCheckBox()
{
    QFETCH(bool, announceSpans);
    QFETCH(QString, action);
    QFETCH(QString, finish);
    QFETCH(int, result);
    QFETCH(bool, checked);

    QWidget owner;
    TsettingsForm dialog(Settings{";", false, announceSpans}, m_boundary, &owner);
    auto *checkBox = control<QCheckBox>(dialog, u"announceSpansCheckBox"_qs);
    QString focusedByTab;
    const int modalResult = execWith(dialog, [&] {
        if (action == u"click"_qs) {
            QTest::mouseClick(checkBox, Qt::LeftButton);
        } else if (action == u"Space"_qs) {
            // OK, Cancel, the copy confirmation, then this one.
            for (int stop = 0; stop < 3; ++stop)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focusedByTab = QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        }
        cellwright::testing::actOnSettingsDialog(dialog, {{}, {}, false, finish});
    });

    QCOMPARE(modalResult, result);
    QCOMPARE(dialog.isAnnounceSpansChecked(), checked);
    QCOMPARE(checkBox->isChecked(), checked);
    if (action == u"Space"_qs)
        QCOMPARE(focusedByTab, u"announceSpansCheckBox"_qs);
    QVERIFY(!dialog.isCopyConfirmationDisabled()); // the other box untouched
    QCOMPARE(m_boxes.errors, QStringList{});
}

// Tab runs through the controls of each parent in the design's order; of the
// radio group only the checked button is a stop.
void SettingsFormTest::tabOrder()
{
    QWidget owner;
    TsettingsForm dialog(Settings{"\t", false}, m_boundary, &owner);
    QStringList visited;
    execWith(dialog, [&] {
        for (int stop = 0; stop < 9; ++stop) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    });
    QCOMPARE(visited,
             (QStringList{u"okButton"_qs, u"cancelButton"_qs, u"copyConfCheckBox"_qs,
                          u"announceSpansCheckBox"_qs, u"delimiterEdit"_qs, u"RadioTab"_qs,
                          u"cleanCellsCheckBox"_qs, u"quoteCellsCheckBox"_qs, u"okButton"_qs}));
}

void SettingsFormTest::cellOptions_data()
{
    QTest::addColumn<bool>("clean");
    QTest::addColumn<bool>("quote");
    QTest::addColumn<int>("spaces"); // toggling with the space bar, from the clean box on
    QTest::addRow("both off shown, left alone") << false << false << 0;
    QTest::addRow("both on shown") << true << true << 0;
    QTest::addRow("clean turned on by keyboard") << false << false << 1;
    QTest::addRow("both turned over by keyboard") << true << false << 2;
}

// The two check boxes of the Cells group show the settings and are reached
// and toggled with the keyboard: Tab past the delimiter group, then Space.
void SettingsFormTest::cellOptions()
{
    QFETCH(bool, clean);
    QFETCH(bool, quote);
    QFETCH(int, spaces);
    QWidget owner;
    Settings settings{";", false};
    settings.cleanCells = clean;
    settings.quoteCells = quote;
    TsettingsForm dialog(settings, m_boundary, &owner);
    QString focusedAtClean;
    const int result = execWith(dialog, [&] {
        QCOMPARE(dialog.isCleanCellsChecked(), clean);
        QCOMPARE(dialog.isQuoteCellsChecked(), quote);
        // OK, Cancel, the confirmation, the span messages, the box, the radio
        for (int stop = 0; stop < 6; ++stop)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focusedAtClean = QApplication::focusWidget()->objectName();
        for (int i = 0; i < spaces; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTest::keyClick(control<QPushButton>(dialog, u"okButton"_qs), Qt::Key_Return);
    });
    QCOMPARE(result, int(TsettingsForm::mrOk));
    QCOMPARE(focusedAtClean, u"cleanCellsCheckBox"_qs);
    QCOMPARE(dialog.isCleanCellsChecked(), spaces >= 1 ? !clean : clean);
    QCOMPARE(dialog.isQuoteCellsChecked(), spaces >= 2 ? !quote : quote);
    const auto *group = control<QWidget>(dialog, u"cellsBox"_qs);
    QCOMPARE(group->property("title").toString(), u"Cells"_qs);
}

void SettingsFormTest::design()
{
    QWidget owner;
    TsettingsForm dialog(Settings{}, m_boundary, &owner);
    QCOMPARE(dialog.objectName(), u"settingsForm"_qs);
    QCOMPARE(dialog.windowTitle(), u"Settings"_qs);
    // Grown by one row of the "Settings" group for "Announce spanning cells"
    // and by the Cells group below the groups.
    QCOMPARE(dialog.size(), QSize(237, 303));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(control<QPushButton>(dialog, u"okButton"_qs)->isDefault());
    QVERIFY(!control<QPushButton>(dialog, u"cancelButton"_qs)->isDefault());
    // Only the circle of the custom choice shows; its caption is cut off.
    const auto *custom = control<QRadioButton>(dialog, u"RadioDelimiter"_qs);
    QCOMPARE(custom->geometry(), QRect(16, 88, 17, 17));
    QCOMPARE(custom->text(), u"Custom"_qs);
    QVERIFY(custom->sizeHint().width() > custom->width());
    QCOMPARE(control<QRadioButton>(dialog, u"RadioSemicolon"_qs)->text(), u"Semicolon  ; "_qs);
    QCOMPARE(control<QRadioButton>(dialog, u"RadioPipe"_qs)->text(), u"Pipe  | "_qs);
    // Every other caption is whole, though the desktop's font is wider than
    // the one the design was laid out for.
    const auto *checkBox = control<QCheckBox>(dialog, u"copyConfCheckBox"_qs);
    QCOMPARE(checkBox->text(), u"Disable copy to clipboard confirmation"_qs);
    QVERIFY(checkBox->sizeHint().width() <= checkBox->width());
    const auto *announce = control<QCheckBox>(dialog, u"announceSpansCheckBox"_qs);
    QCOMPARE(announce->text(), u"Announce spanning cells"_qs);
    QCOMPARE(announce->parentWidget()->objectName(), u"GroupBox1"_qs);
    QVERIFY(announce->y() >= checkBox->y() + checkBox->height());
    QVERIFY(announce->geometry().bottom() < announce->parentWidget()->height());
    QVERIFY(announce->parentWidget()->geometry().bottom() <
            control<QPushButton>(dialog, u"okButton"_qs)->y());
    for (const QString &name : {u"cleanCellsCheckBox"_qs, u"quoteCellsCheckBox"_qs}) {
        const auto *option = control<QCheckBox>(dialog, name);
        QVERIFY2(option->sizeHint().width() <= option->width(), qPrintable(name));
    }
    QVERIFY(control<QWidget>(dialog, u"cellsBox"_qs)->geometry().top() >
            control<QWidget>(dialog, u"GroupBox1"_qs)->geometry().bottom());
    QCOMPARE(checkedRadio(dialog), u""_qs); // none until shown
}

QTEST_MAIN(SettingsFormTest)
#include "settingsform_test.moc"
