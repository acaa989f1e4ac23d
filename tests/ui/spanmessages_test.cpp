// The messages Convert shows for spanning cells and the two ways to stop
// them: "Skip the Rest" in a message, which quiets the rest of that Convert,
// and the setting "Announce spanning cells". Neither changes the output.

#include "services/qtmessageboxes.h"
#include "tests/support/mainwindowfixture.h"
#include "ui/mainform.h"
#include "ui/memo.h"
#include "ui/settingsform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using namespace cellwright;
using SpanAnswer = services::MessageBoxes::SpanAnswer;
using testing::control;

namespace {

// Four spanning cells (one of them a span of 1) among plain ones.
const QString kPage = u"<tr><td>a</td></tr>"
                      "<tr><td colspan=2>b</td><td>x</td><td colspan=3>c</td></tr>"
                      "<tr><td>d</td></tr>"
                      "<tr><td COLSPAN=1>e</td><td colspan=2>f</td></tr>"_qs;
// Each cell is followed by one semicolon per column it spans: "b" with colspan=2 gives "b;;", "x"
// gives "x;", and "c" with colspan=3 gives "c;;;", which makes the second line "b;;x;c;;;".
const QString kOutput = u"a;\nb;;x;c;;;\nd;\ne;f;;\n"_qs;
// One message per spanning cell, in page order: the cell's text followed by its padding, one
// semicolon per extra column. So "c" spanning 3 gives "c;;", and "e" with COLSPAN=1 gives plain
// "e". An upper-case attribute and a span of 1 are still announced.
const QStringList kMessages = {u"b;"_qs, u"c;;"_qs, u"e"_qs, u"f;"_qs};

// Answers every span message that the real boxes show while a Convert runs,
// the way a user does: by a key or a click on the box once it is active.
class SpanBoxAnswerer final
{
public:
    // The timer polls every 5 ms, so it keeps firing inside the nested event loop of each modal
    // box that Convert opens, and each new box gets answered once.
    explicit SpanBoxAnswerer(std::function<void(services::SpanMessageBox &)> answer)
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { poll(); });
        m_poll.start(5);
    }

    QStringList texts;      // of the boxes answered, in order
    QStringList complaints; // what was wrong with a box

private:
    // Answers each new span box once. If a box it has already answered stays open for more than 5
    // s, it records a complaint and closes the box so that Convert can go on instead of hanging.
    void poll()
    {
        auto *box = qobject_cast<services::SpanMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // m_current is a QPointer, so it turns null when the answered box is deleted. A later box
        // created at the same address therefore counts as new.
        if (box == m_current) {
            // The answer did not close it (an animated click takes a moment).
            if (m_since.elapsed() > 5000) {
                complaints << u"left open: "_qs + box->fullText();
                // done(0) ends the box's modal loop; the open box is reported in complaints and
                // not in texts.
                box->done(0);
            }
            return;
        }
        m_current = box;
        m_since.start();
        texts << box->fullText();
        box->activateWindow();
        // The keyboard's shortcuts go to the application's active window.
        if (!QTest::qWaitForWindowActive(box) ||
            !QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }))
            complaints << u"not active: "_qs + box->fullText();
        // Enter is expected to choose OK, so any other default button is reported.
        if (box->defaultButton() != box->button(QMessageBox::Ok))
            complaints << u"OK is not the default button"_qs;
        m_answer(*box);
    }

    std::function<void(services::SpanMessageBox &)> m_answer;
    QTimer m_poll;
    QPointer<services::SpanMessageBox> m_current;
    QElapsedTimer m_since;
};

} // namespace

// Every test gets a fresh main window from init and loses it in cleanup, so queued answers,
// recorded messages and settings never carry over from one test to the next.
class SpanMessagesTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void nextConvertAnnouncesAgain();
    void realBoxKeys_data();
    void realBoxKeys();
    void settingSwitchedOffInTheDialogOutlivesRestart();

private:
    void convert(const QString &html);
    QString output() const;

    // Held in an optional so that init can build a new fixture and cleanup can destroy it around
    // each test.
    std::optional<testing::MainWindowFixture<>> m_main;
};

void SpanMessagesTest::init()
{
    m_main.emplace();
    QVERIFY(m_main->folder.isValid());
}

void SpanMessagesTest::cleanup()
{
    m_main.reset();
}

void SpanMessagesTest::convert(const QString &html)
{
    // The tests check their results right after this returns, which relies on the click running
    // the whole Convert, every span message included, before it comes back.
    control<ui::Memo>(*m_main->window, "inputMemo")->setText(html);
    QTest::mouseClick(control<QPushButton>(*m_main->window, "goButton"), Qt::LeftButton);
}

QString SpanMessagesTest::output() const
{
    return control<ui::Memo>(*m_main->window, "outputMemo")->text();
}

void SpanMessagesTest::answers_data()
{
    QTest::addColumn<bool>("announceSpans");
    // Queued in order on the fake boxes, one answer for each message they are asked to show.
    QTest::addColumn<QStringList>("answers"); // "ok" or "skip", one per message
    QTest::addColumn<QStringList>("messages");

    const QString ok = u"ok"_qs;
    const QString skip = u"skip"_qs;
    QTest::addRow("OK each time") << true << QStringList{ok, ok, ok, ok} << kMessages;
    // Skip the Rest on the first message leaves just "b;"; the remaining spans are still padded in
    // the output.
    QTest::addRow("Skip the Rest at the first") << true << QStringList{skip} << kMessages.first(1);
    QTest::addRow("Skip the Rest at the third")
        << true << QStringList{ok, ok, skip} << kMessages.first(3);
    QTest::addRow("Skip the Rest at the last")
        << true << QStringList{ok, ok, ok, skip} << kMessages;
    // With the setting off no answer is needed, because no message is shown.
    QTest::addRow("setting off") << false << QStringList{} << QStringList{};
}

void SpanMessagesTest::answers()
{
    QFETCH(bool, announceSpans);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, messages);
    for (const QString &answer : answers)
        m_main->services.boxes.spanAnswers.push_back(answer == u"skip"_qs ? SpanAnswer::SkipTheRest
                                                                          : SpanAnswer::Ok);
    QVERIFY(m_main->open());
    // Set after open(), so it overrides whatever the window loaded at start.
    m_main->window->settings().announceSpans = announceSpans;

    convert(kPage);

    QCOMPARE(m_main->services.boxes.messages, messages);
    // The count of span boxes shown must match the texts recorded, with no extra calls that went
    // unrecorded.
    QCOMPARE(m_main->services.boxes.spanMessageCount, messages.size());
    // The padding of every span is written all the same, and the run ends
    // as any other.
    QCOMPARE(output(), kOutput);
    // An enabled Copy button shows the run ended as a normal Convert does.
    QVERIFY(control<QPushButton>(*m_main->window, "copyButton")->isEnabled());
    QCOMPARE(m_main->services.boxes.errors, QStringList{});
}

void SpanMessagesTest::nextConvertAnnouncesAgain()
{
    m_main->services.boxes.spanAnswers = {SpanAnswer::SkipTheRest};
    QVERIFY(m_main->open());
    convert(kPage);
    QCOMPARE(m_main->services.boxes.messages, kMessages.first(1));

    // Cleared, so the second Convert is judged alone: Skip the Rest quieted only the run in which
    // it was chosen.
    m_main->services.boxes.messages.clear();
    convert(kPage);
    QCOMPARE(m_main->services.boxes.messages, kMessages);
    QCOMPARE(output(), kOutput);
}

// The real boxes, answered from the keyboard or with the mouse.
void SpanMessagesTest::realBoxKeys_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("shown");

    QTest::addRow("Enter: the next box comes") << u"Enter"_qs << kMessages;
    QTest::addRow("Alt+S: no further box") << u"Alt+S"_qs << kMessages.first(1);
    QTest::addRow("S alone: no further box") << u"S"_qs << kMessages.first(1);
    QTest::addRow("click on Skip the Rest") << u"click skip"_qs << kMessages.first(1);
    QTest::addRow("click on OK") << u"click ok"_qs << kMessages;
    QTest::addRow("Esc is OK") << u"Esc"_qs << kMessages;
    QTest::addRow("the close box is OK") << u"close box"_qs << kMessages;
}

void SpanMessagesTest::realBoxKeys()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, shown);
    services::QtMessageBoxes realBoxes;
    testing::FakeServices &fakes = m_main->services;
    // Only the message boxes are real; the other services stay fakes, so nothing reaches the real
    // clipboard, shell or file dialogs.
    const services::Services withRealBoxes{realBoxes,   fakes.clipboard, fakes.saveDialog,
                                           fakes.shell, fakes.help,      fakes.openDialog};
    QVERIFY(m_main->open(withRealBoxes));

    SpanBoxAnswerer answerer([&answer](services::SpanMessageBox &box) {
        // The key goes to the focused control when it lies in the box, and otherwise to the box
        // itself, as a keyboard would deliver it.
        QWidget *focused = QApplication::focusWidget();
        if (!focused || focused->window() != &box)
            focused = &box;
        // Per the data rows, Enter, Esc, the close box and a click on OK all count as OK, while S,
        // Alt+S or a click on Skip the Rest stops the further boxes.
        if (answer == u"Enter"_qs)
            QTest::keyClick(focused, Qt::Key_Return);
        else if (answer == u"Alt+S"_qs)
            QTest::keyClick(focused, Qt::Key_S, Qt::AltModifier);
        else if (answer == u"S"_qs)
            QTest::keyClick(focused, Qt::Key_S);
        else if (answer == u"Esc"_qs)
            QTest::keyClick(focused, Qt::Key_Escape);
        else if (answer == u"click skip"_qs)
            QTest::mouseClick(box.skipButton(), Qt::LeftButton);
        else if (answer == u"click ok"_qs)
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        else if (answer == u"close box"_qs)
            box.close();
    });
    // Convert blocks in each box's modal loop; the answerer's timer answers those boxes from
    // within that loop.
    convert(kPage);

    QCOMPARE(answerer.complaints, QStringList{});
    QCOMPARE(answerer.texts, shown);
    QCOMPARE(output(), kOutput);
    QVERIFY(control<QPushButton>(*m_main->window, "copyButton")->isEnabled());
    QCOMPARE(m_main->services.boxes.errors, QStringList{});
}

// Switched off in the dialog: no message at all, the same lines; the choice
// is stored at the end and shown again at the next start.
void SpanMessagesTest::settingSwitchedOffInTheDialogOutlivesRestart()
{
    QVERIFY(m_main->open());
    QVERIFY(m_main->window->settings().announceSpans);
    // The single-shot is queued before Settings1 is triggered, so it runs inside the dialog's
    // modal loop. If the actions leave the dialog open, it is cancelled so that the trigger
    // returns.
    const auto runSettings = [this](const std::function<void(ui::TsettingsForm &)> &actions) {
        QTimer::singleShot(0, m_main->window.get(), [actions] {
            // If no settings dialog is the active modal widget, the actions do not run at all.
            auto *dialog = qobject_cast<ui::TsettingsForm *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->activateWindow();
            if (QTest::qWaitForWindowActive(dialog))
                actions(*dialog);
            if (dialog->isVisible())
                dialog->done(ui::TsettingsForm::mrCancel);
        });
        control<QAction>(*m_main->window, "Settings1")->trigger();
    };
    runSettings([this](ui::TsettingsForm &dialog) {
        auto *checkBox = control<QCheckBox>(dialog, "announceSpansCheckBox");
        QVERIFY(checkBox->isChecked());
        // The click clears the box and OK applies the choice; the assertion after the call checks
        // that the window's settings took it.
        QTest::mouseClick(checkBox, Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    });
    QVERIFY(!m_main->window->settings().announceSpans);
    convert(kPage);
    QCOMPARE(m_main->services.boxes.messages, QStringList{});
    QCOMPARE(output(), kOutput);

    m_main->close(); // saves the settings
    // The settings file lies in the fixture's folder in registry-export form; a switched-off
    // setting is stored as dword 0.
    QFile file(m_main->filePath(u"Cellwright.reg"_qs));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\"AnnounceSpans\"=dword:00000000"));
    // Restarting loads the settings from that file, so the values checked next come from what
    // close() saved.
    QVERIFY(m_main->restart());
    QVERIFY(!m_main->window->settings().announceSpans);
    // Starts true, so the check fails if the dialog never opened and the lambda never ran.
    bool checkedNextTime = true;
    runSettings([this, &checkedNextTime](ui::TsettingsForm &dialog) {
        checkedNextTime = control<QCheckBox>(dialog, "announceSpansCheckBox")->isChecked();
    });
    QVERIFY(!checkedNextTime);
    convert(kPage);
    QCOMPARE(m_main->services.boxes.messages, QStringList{});
}

QTEST_MAIN(SpanMessagesTest)
#include "spanmessages_test.moc"
