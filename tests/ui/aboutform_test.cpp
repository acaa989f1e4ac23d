// The about box on its real widgets: its title, its two links, Enter, and the
// freeware note.

#include "services/errorboundary.h"
#include "tests/support/fakeservices.h"
#include "ui/aboutform.h"
#include "ui/linklabel.h"
#include "ui/productinfo.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace cellwright;

// Exercises the about dialog on its real widgets. The dialog is wired to a fake shell opener, and
// to an error boundary that reports into fake message boxes. Each test builds its own TaboutForm,
// shows it, finds child widgets by object name, and checks their text, cursor, palette, or the
// dialog's accepted and rejected signals. The three members live as long as the test object and
// are shared by every test function and data row. m_boundary is built from m_boxes, so m_boxes
// must stay declared before it. Errors routed through the boundary land in m_boxes.errors, and
// every address the box opens is recorded in m_shell.opened.
class AboutFormTest final : public QObject
{
    Q_OBJECT

private slots:
    void titleIsComposedOncePerShowing();
    void linksShowAndOpenTheirAddresses_data();
    void linksShowAndOpenTheirAddresses();
    void enterClosesTheBoxOnlyFromTheButton_data();
    void enterClosesTheBoxOnlyFromTheButton();
    void escLeavesTheBoxOpen_data();
    void escLeavesTheBoxOpen();
    void noteReadsAsOneText();
    void emailAddressIsBlue();

private:
    testing::FakeMessageBoxes m_boxes;
    services::ErrorBoundary m_boundary{m_boxes};
    testing::FakeShellOpener m_shell;
};

void AboutFormTest::titleIsComposedOncePerShowing()
{
    // The same box shown twice, and a fresh box as every About command makes.
    ui::TaboutForm box(m_shell, m_boundary, nullptr);
    // The label is found once and held across both showings, so text that grew or changed with
    // each show would fail the second comparison.
    auto *title = box.findChild<QLabel *>(QStringLiteral("TitelLabel"));
    QVERIFY(title);
    for (int showing = 0; showing < 2; ++showing) {
        box.show();
        QCOMPARE(title->text(), QStringLiteral("Cellwright 1.0 (990622)"));
        box.hide();
    }
    // A box built afterwards must compose the same title, so nothing left over from the first box
    // may change it.
    ui::TaboutForm secondBox(m_shell, m_boundary, nullptr);
    secondBox.show();
    QCOMPARE(secondBox.findChild<QLabel *>(QStringLiteral("TitelLabel"))->text(),
             QStringLiteral("Cellwright 1.0 (990622)"));
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QVERIFY(m_boxes.errors.isEmpty());
}

void AboutFormTest::linksShowAndOpenTheirAddresses_data()
{
    QTest::addColumn<QString>("labelName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("address");
    // The home-page row expects the address opened to be the shown URL with a query appended; the
    // e-mail row expects the shown address with a mailto: scheme in front.
    QTest::addRow("home page") << QStringLiteral("URLLabel") << product::homePageURL.toString()
                               << product::homePageURL + u"?cellwright1.0";
    QTest::addRow("e-mail") << QStringLiteral("EmailLabel") << product::contactEmail.toString()
                            << u"mailto:" + product::contactEmail;
}

void AboutFormTest::linksShowAndOpenTheirAddresses()
{
    QFETCH(QString, labelName);
    QFETCH(QString, caption);
    QFETCH(QString, address);
    ui::TaboutForm box(m_shell, m_boundary, nullptr);
    box.show();
    auto *label = box.findChild<ui::LinkLabel *>(labelName);
    QVERIFY(label);
    QCOMPARE(label->text(), caption);
    // Both links must show the pointing-hand cursor while the mouse is over them.
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);

    // m_shell is shared by all rows and tests, so its record is emptied first; the comparison then
    // demands exactly one address from this one click.
    m_shell.opened.clear();
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(m_shell.opened, QStringList{address});
    // Opening a link must leave the about box open.
    QVERIFY(box.isVisible());
}

void AboutFormTest::enterClosesTheBoxOnlyFromTheButton_data()
{
    QTest::addColumn<bool>("focusOnNote");
    QTest::addColumn<bool>("closes");
    QTest::addRow("right after opening: OK has the focus") << false << true;
    QTest::addRow("the note has the focus") << true << false;
}

void AboutFormTest::enterClosesTheBoxOnlyFromTheButton()
{
    QFETCH(bool, focusOnNote);
    QFETCH(bool, closes);
    ui::TaboutForm box(m_shell, m_boundary, nullptr);
    QSignalSpy accepted(&box, &QDialog::accepted);
    box.show();
    // Keys are sent to the focus widget below, so the box must really be the active window before
    // its focus can be read.
    QApplication::setActiveWindow(&box);
    QVERIFY(QTest::qWaitForWindowActive(&box));
    // Right after showing, OK must hold the focus, which the first data row relies on without
    // moving it.
    QCOMPARE(QApplication::focusWidget(), box.findChild<QPushButton *>(QStringLiteral("OkButton")));
    if (focusOnNote)
        box.findChild<QPlainTextEdit *>(QStringLiteral("EvMemo"))->setFocus();

    // The key goes to whatever widget holds the focus, not to the dialog, so the focused widget
    // decides whether the box closes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(box.isVisible(), !closes);
    // Closing through OK must emit accepted exactly once; Return in the note must emit nothing.
    QCOMPARE(accepted.count(), closes ? 1 : 0);
}

void AboutFormTest::escLeavesTheBoxOpen_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addRow("OK has the focus") << QStringLiteral("OkButton");
    QTest::addRow("the note has the focus") << QStringLiteral("EvMemo");
}

void AboutFormTest::escLeavesTheBoxOpen()
{
    // Regression: QDialog rejects on Esc; the box closes by OK or the close box
    // only.
    QFETCH(QString, focus);
    ui::TaboutForm box(m_shell, m_boundary, nullptr);
    QSignalSpy rejected(&box, &QDialog::rejected);
    box.show();
    QApplication::setActiveWindow(&box);
    QVERIFY(QTest::qWaitForWindowActive(&box));
    // findChild for a plain QWidget serves both rows, whether the name is the button or the note.
    box.findChild<QWidget *>(focus)->setFocus();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(box.isVisible());
    QCOMPARE(rejected.count(), 0);
    // The close box still closes it.
    QVERIFY(box.close());
    QVERIFY(!box.isVisible());
}

void AboutFormTest::emailAddressIsBlue()
{
    // Regression: on the button-face background the label took the button
    // text's colour instead of its own blue.
    ui::TaboutForm box(m_shell, m_boundary, nullptr);
    box.show();
    const auto *email = box.findChild<ui::LinkLabel *>(QStringLiteral("EmailLabel"));
    QVERIFY(email);
    // Both colours are read through the label's own roles: blue in front, and behind it the
    // dialog's Button colour.
    QCOMPARE(email->palette().color(email->foregroundRole()), QColor(Qt::blue));
    QCOMPARE(email->palette().color(email->backgroundRole()),
             box.palette().color(QPalette::Button));
}

void AboutFormTest::noteReadsAsOneText()
{
    ui::TaboutForm box(m_shell, m_boundary, nullptr);
    auto *note = box.findChild<QPlainTextEdit *>(QStringLiteral("EvMemo"));
    QVERIFY(note);
    // Regression: the first line was once empty, so the note began mid-sentence.
    const QStringList lines = {
        QStringLiteral("Cellwright is freeware. If you"),
        QStringLiteral("like Cellwright, you are encouraged to"),
        QStringLiteral("make a smaller donation to support the"),
        QStringLiteral("development of the program."),
        QString(),
        QStringLiteral("You'll find more information on the website"),
        QStringLiteral("or in the helpfile. Do also visit the website"),
        QStringLiteral("for help, info and updates. Feedback is"),
        QStringLiteral("also very welcome."),
        QString(),
        QStringLiteral("Thank you for using Cellwright."),
    };
    // The joined list must match exactly, so the breaks inside each paragraph are part of the
    // text. The null entries become the blank lines between paragraphs.
    QCOMPARE(note->toPlainText(), lines.join(u'\n'));
    QVERIFY(note->isReadOnly());
    // The note wraps at the widget's width and shows no scroll bars in either direction.
    QCOMPARE(note->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(note->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(note->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

QTEST_MAIN(AboutFormTest)
#include "aboutform_test.moc"
