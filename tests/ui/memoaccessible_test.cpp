// The text areas as a screen reader finds them, read through Qt's own
// accessibility interfaces: the text, the caret, the selection, pieces of
// text by character, word and line, places on the screen, edits, and the
// events that tell of changes.

#include "ui/memo.h"
#include "ui/memotext.h"

#include <QAccessible>
#include <QGroupBox>
#include <QTest>
#include <QVBoxLayout>

using cellwright::ui::Memo;
using cellwright::ui::MemoAnnouncer;
using cellwright::ui::MemoText;

namespace {

// One accessibility event as the listener got it; position and text are filled only for
// insertions, removals and caret moves, and other types keep -1 and an empty string.
struct HeardEvent
{
    QAccessible::Event type;
    int position;
    QString text;
};

// Global because hear is a plain function handed to MemoAnnouncer::setListener and cannot capture
// state; init clears it so each test starts with nothing heard.
std::vector<HeardEvent> g_heard;

// Casts by the event's type to read where the text changed and what text came or went; for a caret
// move only the new position is kept.
void hear(QAccessibleEvent *event)
{
    HeardEvent heard{event->type(), -1, QString()};
    if (event->type() == QAccessible::TextInserted) {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        heard.position = inserted->changePosition();
        heard.text = inserted->textInserted();
    } else if (event->type() == QAccessible::TextRemoved) {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        heard.position = removed->changePosition();
        heard.text = removed->textRemoved();
    } else if (event->type() == QAccessible::TextCaretMoved) {
        heard.position = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
    }
    g_heard.push_back(heard);
}

} // namespace

// Each test gets a new group box holding one memo from init, and cleanup destroys it, so no text,
// selection or listener carries over from one test to the next.
class MemoAccessibleTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void anEditableTextNamedByItsGroup();
    void aReadOnlyTextOffersNoEdits();
    void textAroundAnOffset_data();
    void textAroundAnOffset();
    void caretAndSelection();
    void placesOnTheScreen();
    void editsThroughTheInterfaceUndoAsTheUsersOwn();
    void typingIsAnnounced();
    void aLongLineIsReadWithoutLayingItOut();

private:
    // Returns null when the widget has no accessible interface; callers use the result without
    // checking it.
    QAccessibleTextInterface *textOf(Memo *memo) const;

    std::unique_ptr<QGroupBox> m_group;
    // The memo is a child of the group box, so m_group.reset() in cleanup destroys it and this
    // pointer must not be used after that.
    Memo *m_memo = nullptr;
};

void MemoAccessibleTest::init()
{
    // The box's title is what anEditableTextNamedByItsGroup expects as the memo's accessible name.
    m_group = std::make_unique<QGroupBox>(u"HTML Input"_qs);
    auto *layout = new QVBoxLayout(m_group.get());
    m_memo = new Memo(m_group.get());
    layout->addWidget(m_memo);
    m_group->resize(449, 217);
    m_group->show();
    m_group->activateWindow();
    // Key clicks in typingIsAnnounced reach the memo only if its window is active; if the window
    // never becomes active, init fails and the test is skipped.
    QVERIFY(QTest::qWaitForWindowActive(m_group.get()));
    m_memo->setFocus();
    // Events raised while the window was built and shown are dropped here.
    g_heard.clear();
}

void MemoAccessibleTest::cleanup()
{
    // The listener is process-wide, so it is unset here; otherwise a later test would keep writing
    // into g_heard.
    MemoAnnouncer::setListener(nullptr);
    m_group.reset();
}

QAccessibleTextInterface *MemoAccessibleTest::textOf(Memo *memo) const
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(memo);
    return accessible ? accessible->textInterface() : nullptr;
}

void MemoAccessibleTest::anEditableTextNamedByItsGroup()
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(m_memo);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), u"HTML Input"_qs);
    QVERIFY(accessible->state().editable);
    QVERIFY(accessible->state().multiLine);
    QVERIFY(accessible->textInterface());
    QVERIFY(accessible->editableTextInterface());
    m_memo->setText(u"<td>a</td>"_qs);
    QCOMPARE(accessible->text(QAccessible::Value), u"<td>a</td>"_qs);
}

void MemoAccessibleTest::aReadOnlyTextOffersNoEdits()
{
    m_memo->setReadOnly(true);
    m_memo->setText(u"a;b;"_qs);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(m_memo);
    QVERIFY(accessible->state().readOnly);
    QVERIFY(!accessible->state().editable);
    // A read-only memo still gives a text interface for reading, but gives no interface for edits.
    QVERIFY(!accessible->editableTextInterface());
    QCOMPARE(accessible->textInterface()->text(0, 4), u"a;b;"_qs);
}

void MemoAccessibleTest::textAroundAnOffset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Two UTF-16 units make one cluster, so asking for the character at offset 1 returns both
    // units, and the text before and after it is one letter each.
    const QString heart = u"\u2764\uFE0F"_qs;
    QTest::addRow("a character: an emoji whole")
        << u"a"_qs + heart + u"b"_qs << 1 << int(QAccessible::CharBoundary) << heart << u"a"_qs
        << u"b"_qs;
    QTest::addRow("a word") << u"one two three"_qs << 5 << int(QAccessible::WordBoundary)
                            << u"two"_qs << u" "_qs << u" "_qs;
    // In "first\r\nsecond\nthird" offset 9 falls in "second", which starts at 7; the line returned
    // keeps its LF, and the line before keeps its whole CR LF.
    QTest::addRow("a line with its break")
        << u"first\r\nsecond\nthird"_qs << 9 << int(QAccessible::LineBoundary) << u"second\n"_qs
        << u"first\r\n"_qs << u"third"_qs;
    // A line of kRowLength + 5 characters is shown as two rows, so LineBoundary at offset 3 gives
    // the first kRowLength characters, no text before, and the five left over after.
    const QString longLine = QString(MemoText::kRowLength + 5, u'x');
    QTest::addRow("a row of a long line as it is shown")
        << longLine << 3 << int(QAccessible::LineBoundary) << longLine.left(MemoText::kRowLength)
        << QString() << u"xxxxx"_qs;
    // ParagraphBoundary ignores the cut and gives the whole logical line with its break.
    QTest::addRow("a paragraph is the whole line")
        << longLine + u"\nz"_qs << 3 << int(QAccessible::ParagraphBoundary) << longLine + u"\n"_qs
        << QString() << u"z"_qs;
}

void MemoAccessibleTest::textAroundAnOffset()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, at);
    QFETCH(QString, before);
    QFETCH(QString, after);
    m_memo->setText(text);
    QAccessibleTextInterface *readable = textOf(m_memo);
    const auto type = QAccessible::TextBoundaryType(boundary);
    int start = -1;
    int end = -1;
    const QString found = readable->textAtOffset(offset, type, &start, &end);
    QCOMPARE(found, at);
    // The start and end that were reported must mark the same text within the original string.
    QCOMPARE(text.mid(start, end - start), at);
    QCOMPARE(readable->textBeforeOffset(offset, type, &start, &end), before);
    QCOMPARE(readable->textAfterOffset(offset, type, &start, &end), after);
}

void MemoAccessibleTest::caretAndSelection()
{
    m_memo->setText(u"abc def"_qs);
    QAccessibleTextInterface *readable = textOf(m_memo);
    QCOMPARE(readable->characterCount(), 7);
    // The caret ends at the far end of the selection, 7, and that is the position the interface
    // reports.
    m_memo->setSelection(4, 7);
    QCOMPARE(readable->cursorPosition(), 7);
    QCOMPARE(readable->selectionCount(), 1);
    int start = -1;
    int end = -1;
    readable->selection(0, &start, &end);
    QCOMPARE(start, 4);
    QCOMPARE(end, 7);

    // Selection index 0 is set through the interface and read back from the widget.
    readable->setSelection(0, 0, 3);
    QCOMPARE(m_memo->selectedText(), u"abc"_qs);
    readable->removeSelection(0);
    QCOMPARE(readable->selectionCount(), 0);
    readable->setCursorPosition(2);
    QCOMPARE(m_memo->cursorPosition(), 2);
}

void MemoAccessibleTest::placesOnTheScreen()
{
    m_memo->setText(u"ab\ncd"_qs);
    QAccessibleTextInterface *readable = textOf(m_memo);
    // characterRect gives screen coordinates, so the widget's area is mapped to global coordinates
    // before the comparison.
    const QRect area(m_memo->mapToGlobal(QPoint(0, 0)), m_memo->size());
    const QRect first = readable->characterRect(0);
    // Offset 3 is the 'c' that starts the second line, so it should sit under offset 0 at the same
    // left edge.
    const QRect below = readable->characterRect(3);
    QVERIFY(area.contains(first));
    QVERIFY(first.width() > 0);
    QVERIFY(below.top() >= first.bottom());
    QCOMPARE(below.left(), first.left());
    // The centre of that rectangle maps back to offset 3.
    QCOMPARE(readable->offsetAtPoint(below.center()), 3);
}

void MemoAccessibleTest::editsThroughTheInterfaceUndoAsTheUsersOwn()
{
    m_memo->setText(u"abc"_qs);
    QAccessibleEditableTextInterface *editable =
        QAccessible::queryAccessibleInterface(m_memo)->editableTextInterface();
    // The text goes "abc" to "aXYbc", then "_XYbc", then "_XYb" after the 'c' at 4 is deleted.
    editable->insertText(1, u"XY"_qs);
    QCOMPARE(m_memo->text(), u"aXYbc"_qs);
    editable->replaceText(0, 1, u"_"_qs);
    editable->deleteText(4, 5);
    QCOMPARE(m_memo->text(), u"_XYb"_qs);
    // Three undos undo the three edits one by one, so each edit made through the interface is its
    // own step, just as a user's edit would be.
    m_memo->undo();
    m_memo->undo();
    m_memo->undo();
    QCOMPARE(m_memo->text(), u"abc"_qs);
}

void MemoAccessibleTest::typingIsAnnounced()
{
    // Only events sent through MemoAnnouncer reach hear, so the listener must be set before
    // typing.
    MemoAnnouncer::setListener(&hear);
    m_memo->setText(u"ab"_qs);
    m_memo->setCursorPosition(2);
    // Events from setText and setCursorPosition are dropped, so the checks below see only the
    // typed key and the Backspace.
    g_heard.clear();
    QTest::keyClicks(m_memo, u"c"_qs);
    QTest::keyClick(m_memo, Qt::Key_Backspace);

    const auto find = [](QAccessible::Event type) {
        return std::find_if(g_heard.begin(), g_heard.end(),
                            [type](const HeardEvent &heard) { return heard.type == type; });
    };
    // Only the first event of each type is looked at: the 'c' typed at position 2, which is the
    // end of "ab".
    const auto inserted = find(QAccessible::TextInserted);
    QVERIFY(inserted != g_heard.end());
    QCOMPARE(inserted->position, 2);
    QCOMPARE(inserted->text, u"c"_qs);
    const auto removed = find(QAccessible::TextRemoved);
    QVERIFY(removed != g_heard.end());
    QCOMPARE(removed->text, u"c"_qs);
    QVERIFY(find(QAccessible::TextCaretMoved) != g_heard.end());
    // The last event must be a caret move back to 2, so the caret is announced after the text is
    // removed.
    QCOMPARE(g_heard.back().type, QAccessible::TextCaretMoved);
    QCOMPARE(g_heard.back().position, 2);
}

// A page of ten megabytes on one line: a screen reader's questions about
// its middle lay out a row or two, not the line.
void MemoAccessibleTest::aLongLineIsReadWithoutLayingItOut()
{
    QString page;
    // Each piece is 17 characters long, and the loop runs until the page reaches ten million, so
    // the page ends a little past that size.
    page.reserve(10'000'000);
    while (page.size() < 10'000'000)
        page += u"<td>cell one</td>"_qs;
    m_memo->setText(page);
    QAccessibleTextInterface *readable = textOf(m_memo);
    // Layouts counted before the queries, so only layouts made by the queries below are measured.
    const qsizetype layouts = m_memo->layoutCount();
    int start = -1;
    int end = -1;
    const int middle = 5'000'003;
    QVERIFY(!readable->textAtOffset(middle, QAccessible::WordBoundary, &start, &end).isEmpty());
    QVERIFY(start <= middle && middle < end);
    QVERIFY(!readable->textAtOffset(middle, QAccessible::LineBoundary, &start, &end).isEmpty());
    // The line at the middle is one row of the long line, never longer than kRowLength.
    QVERIFY(end - start <= MemoText::kRowLength);
    // The rectangle is not used; the call is made only for the layout it may cause.
    readable->characterRect(middle);
    // All three queries together may lay out at most two rows.
    QVERIFY(m_memo->layoutCount() - layouts <= 2);
}

QTEST_MAIN(MemoAccessibleTest)
#include "memoaccessible_test.moc"
