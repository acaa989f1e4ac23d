// The text area on its own, driven by keys and the mouse as a user drives
// it: editing, moving, selecting and copying, across line breaks of every
// kind and across the pieces a long line is shown in.

#include "ui/memo.h"
#include "ui/memotext.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodQueryEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

using cellwright::ui::Memo;
using cellwright::ui::MemoText;

namespace {

// Shorthand for the piece length the long-line cases are built from; with letters only, the cases
// below expect pieces to start at each multiple of it, so 2 * kRow + 10 letters show as pieces
// starting at 0, kRow and 2 * kRow.
constexpr qsizetype kRow = MemoText::kRowLength;

// Steps: "type:TEXT" types it; anything else is a key sequence ("Shift+End")
// or the name of a standard key ("Undo", "Redo", "Paste", "SelectAll").
void press(Memo &memo, const QString &step)
{
    // "type:" is five characters, so mid(5) leaves just the text, and "type:XY" clicks X then Y.
    if (step.startsWith(u"type:"_qs)) {
        QTest::keyClicks(&memo, step.mid(5));
        return;
    }
    // Standard keys are looked up by name first because they map to each platform's own shortcut;
    // being static, the table is built once for all calls.
    static const QHash<QString, QKeySequence::StandardKey> standard = {
        {u"Undo"_qs, QKeySequence::Undo},   {u"Redo"_qs, QKeySequence::Redo},
        {u"Paste"_qs, QKeySequence::Paste}, {u"Copy"_qs, QKeySequence::Copy},
        {u"Cut"_qs, QKeySequence::Cut},     {u"SelectAll"_qs, QKeySequence::SelectAll},
    };
    // Anything not in the table goes through QKeySequence's portable text form, so "Shift+End" or
    // "Ctrl+Backspace" is sent as one key combination.
    if (standard.contains(step))
        QTest::keySequence(&memo, standard.value(step));
    else
        QTest::keySequence(&memo, QKeySequence(step));
}

// What an input method learns from the area, asked as it asks.
QVariant askAsAnInputMethod(Memo &memo, Qt::InputMethodQuery query)
{
    // The query event carries the question and gathers the answer; sendEvent delivers it at once,
    // so value() holds the reply on return.
    QInputMethodQueryEvent event(query);
    QApplication::sendEvent(&memo, &event);
    return event.value(query);
}

// A line of count copies of 'x', with no blank or break in it.
QString letters(qsizetype count)
{
    return QString(count, u'x');
}

} // namespace

// QtTest calls init before and cleanup after every test function and every data row, so each slot
// works on a fresh, shown and focused Memo.
class MemoTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void readOnlySelectsAndCopiesOnly();
    void selectionAcrossPiecesCopiesTheLineWhole();
    void mousePlacesAndSelects();
    void dropInsertsWhereItFalls();
    void blinkingLaysNothingOut();
    void keysTakenBeforeTheWindowsShortcuts_data();
    void keysTakenBeforeTheWindowsShortcuts();
    void tripleClickSelectsTheLineAndAClickBelowGoesToTheEnd();
    void pagesMoveByTheRowsThatShow();
    void readOnlyTextPagesWithSpaceAndGoesToTopAndBottom();
    void composedTextShowsAtTheCaretUntilCommitted();
    void theInputMethodFollowsTheCaret();
    void keyboardSelectionBecomesThePrimarySelection();
    void aSidewaysWheelNotchScrollsAsFarAsInQtsOwnTextBox();

private:
    // Owned here so cleanup can destroy it, letting no text, selection, undo history or read-only
    // flag carry over into the next test.
    std::unique_ptr<Memo> m_memo;
};

void MemoTest::init()
{
    m_memo = std::make_unique<Memo>();
    // A fixed size keeps row counts, paging and mouse coordinates the same on every run.
    m_memo->resize(449, 217);
    m_memo->show();
    m_memo->activateWindow();
    // Key events only reach a focused widget in an active window; QVERIFY fails the test if
    // activation never comes.
    QVERIFY(QTest::qWaitForWindowActive(m_memo.get()));
    m_memo->setFocus();
}

void MemoTest::cleanup()
{
    // Destroying it here rather than at the end of the object gives every test its own widget.
    m_memo.reset();
}

void MemoTest::keys_data()
{
    // Each row gives the text, the starting caret offset, the steps to press, and the text, anchor
    // and caret expected afterwards; anchor equal to caret means nothing is selected.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<qsizetype>("anchor");
    QTest::addColumn<qsizetype>("cursor");

    // 2 * kRow + 10 letters: a full first piece, a full second piece and ten letters more.
    const QString twoPieces = letters(2 * kRow + 10);

    QTest::addRow("typing goes in at the caret")
        << u"abc"_qs << qsizetype(1) << QStringList{u"type:XY"_qs} << u"aXYbc"_qs << qsizetype(3)
        << qsizetype(3);
    QTest::addRow("Return types a line break, Tab a tab")
        << u"ab"_qs << qsizetype(1) << QStringList{u"Return"_qs, u"Tab"_qs} << u"a\n\tb"_qs
        << qsizetype(3) << qsizetype(3);
    // The CR LF sits at offsets 1 and 2; from offset 3, one Backspace removes both and leaves the
    // caret at 1.
    QTest::addRow("Backspace takes a CR LF whole")
        << u"a\r\nb"_qs << qsizetype(3) << QStringList{u"Backspace"_qs} << u"ab"_qs << qsizetype(1)
        << qsizetype(1);
    // The emoji takes two UTF-16 units, so the caret at 3 is after it and one Backspace must
    // remove both halves.
    QTest::addRow("Backspace takes a character outside the BMP whole")
        << u"a\U0001F600"_qs << qsizetype(3) << QStringList{u"Backspace"_qs} << u"a"_qs
        << qsizetype(1) << qsizetype(1);
    QTest::addRow("Delete at the end of a line takes its break")
        << u"a\r\nb"_qs << qsizetype(1) << QStringList{u"Delete"_qs} << u"ab"_qs << qsizetype(1)
        << qsizetype(1);
    // From offset 1, before the CR LF, one Right lands at 3, treating the two-unit break as one
    // step.
    QTest::addRow("Right steps over a CR LF, Left back")
        << u"a\r\nb"_qs << qsizetype(1) << QStringList{u"Right"_qs} << u"a\r\nb"_qs << qsizetype(3)
        << qsizetype(3);
    // A lone CR also counts as a break: Left from 2, the start of "b", lands at 1.
    QTest::addRow("Left from a line's start goes to the end of the line before")
        << u"a\rb"_qs << qsizetype(2) << QStringList{u"Left"_qs} << u"a\rb"_qs << qsizetype(1)
        << qsizetype(1);
    QTest::addRow("Shift selects and typing replaces the selection")
        << u"abc"_qs << qsizetype(0)
        << QStringList{u"Shift+Right"_qs, u"Shift+Right"_qs, u"type:Z"_qs} << u"Zc"_qs
        << qsizetype(1) << qsizetype(1);
    // With 1 to 3 selected, Right collapses the selection at 3 instead of stepping on to 4.
    QTest::addRow("Right without Shift ends a selection at its end")
        << u"abcd"_qs << qsizetype(1)
        << QStringList{u"Shift+Right"_qs, u"Shift+Right"_qs, u"Right"_qs} << u"abcd"_qs
        << qsizetype(3) << qsizetype(3);
    // Two presses from 0 over "ab  <cd>" end at offset 5, just after the '<'.
    QTest::addRow("Ctrl+Right goes past a word and the blanks after it")
        << u"ab  <cd>"_qs << qsizetype(0) << QStringList{u"Ctrl+Right"_qs, u"Ctrl+Right"_qs}
        << u"ab  <cd>"_qs << qsizetype(5) << qsizetype(5);
    QTest::addRow("Ctrl+Left goes to the start of the word before")
        << u"ab cd"_qs << qsizetype(5) << QStringList{u"Ctrl+Left"_qs} << u"ab cd"_qs
        << qsizetype(3) << qsizetype(3);
    QTest::addRow("Ctrl+Backspace takes the word before")
        << u"ab cd"_qs << qsizetype(5) << QStringList{u"Ctrl+Backspace"_qs} << u"ab "_qs
        << qsizetype(3) << qsizetype(3);
    // From kRow + 5, in the middle piece, End stops at 2 * kRow, that piece's end, not at the
    // line's end 2 * kRow + 10.
    QTest::addRow("End stays in the piece of a long line, Home too")
        << twoPieces << kRow + 5 << QStringList{u"End"_qs} << twoPieces << 2 * kRow << 2 * kRow;
    QTest::addRow("Home goes to the start of the piece")
        << twoPieces << kRow + 5 << QStringList{u"Home"_qs} << twoPieces << kRow << kRow;
    // From 0 the caret keeps column 0 in the next piece, so exactly kRow characters end up
    // selected.
    QTest::addRow("Shift+Down selects into the next piece, one line")
        << twoPieces << qsizetype(0) << QStringList{u"Shift+Down"_qs} << twoPieces << qsizetype(0)
        << kRow;
    // From column 5 the first Down is held at the end of "ab"; the second returns to column 5 of
    // the third line, offset 10 + 5 = 15.
    QTest::addRow("Down keeps its column across a shorter line")
        << u"abcdef\nab\nabcdef"_qs << qsizetype(5) << QStringList{u"Down"_qs, u"Down"_qs}
        << u"abcdef\nab\nabcdef"_qs << qsizetype(15) << qsizetype(15);
    // Ctrl+End puts the caret at 5, the end; Ctrl+Shift+Home then selects back to 0, leaving the
    // anchor at 5.
    QTest::addRow("Ctrl+End and Ctrl+Shift+Home")
        << u"ab\ncd"_qs << qsizetype(1) << QStringList{u"Ctrl+End"_qs, u"Ctrl+Shift+Home"_qs}
        << u"ab\ncd"_qs << qsizetype(5) << qsizetype(0);
    // Three typed letters are taken back by a single Undo.
    QTest::addRow("Undo takes back typing as one; Redo puts it back")
        << u"x"_qs << qsizetype(1) << QStringList{u"type:abc"_qs, u"Undo"_qs} << u"x"_qs
        << qsizetype(1) << qsizetype(1);
    QTest::addRow("Redo after Undo")
        << u"x"_qs << qsizetype(1) << QStringList{u"type:abc"_qs, u"Undo"_qs, u"Redo"_qs}
        << u"xabc"_qs << qsizetype(4) << qsizetype(4);
    // Three Backspaces from 4 remove "bcd"; one Undo restores all three and the caret at 4.
    QTest::addRow("Undo takes back deleting as one")
        << u"abcd"_qs << qsizetype(4)
        << QStringList{u"Backspace"_qs, u"Backspace"_qs, u"Backspace"_qs, u"Undo"_qs} << u"abcd"_qs
        << qsizetype(4) << qsizetype(4);
    // Paste replaces the whole of "old" with the clipboard text; Undo brings "old" back selected
    // from 0 to 3.
    QTest::addRow("Undo of everything pasted over everything")
        << u"old"_qs << qsizetype(0) << QStringList{u"SelectAll"_qs, u"Paste"_qs, u"Undo"_qs}
        << u"old"_qs << qsizetype(0) << qsizetype(3);
    // Shift+Right selects "a" and Cut puts it on the clipboard, leaving "bcd"; End goes to 3 and
    // Paste inserts "a", ending at 4.
    QTest::addRow("Cut and Paste move a selection")
        << u"abcd"_qs << qsizetype(0)
        << QStringList{u"Shift+Right"_qs, u"Cut"_qs, u"End"_qs, u"Paste"_qs} << u"bcda"_qs
        << qsizetype(4) << qsizetype(4);
}

void MemoTest::keys()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, start);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(qsizetype, anchor);
    QFETCH(qsizetype, cursor);

    // Every row starts from the same clipboard, so a Paste inserts "pasted" unless a Cut in the
    // same row has replaced it.
    QGuiApplication::clipboard()->setText(u"pasted"_qs);
    m_memo->setText(text);
    // The start is a UTF-16 offset into the row's text.
    m_memo->setCursorPosition(start);
    for (const QString &step : steps)
        press(*m_memo, step);
    QCOMPARE(m_memo->text(), expected);
    QCOMPARE(m_memo->anchorPosition(), anchor);
    QCOMPARE(m_memo->cursorPosition(), cursor);
}

void MemoTest::readOnlySelectsAndCopiesOnly()
{
    // With read-only set, each edit key in the list, Cut and Undo among them, must leave the text
    // alone; the later Copy still gets the whole text, so Ctrl+Shift+End must have selected it
    // all.
    m_memo->setReadOnly(true);
    m_memo->setText(u"abc\ndef"_qs);
    QGuiApplication::clipboard()->setText(u"pasted"_qs);
    for (const QString &step : {u"type:x"_qs, u"Backspace"_qs, u"Return"_qs, u"Paste"_qs,
                                u"Ctrl+Shift+End"_qs, u"Delete"_qs, u"Cut"_qs, u"Undo"_qs})
        press(*m_memo, step);
    QCOMPARE(m_memo->text(), u"abc\ndef"_qs);
    press(*m_memo, u"Copy"_qs);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"abc\ndef"_qs);
}

// A long line is shown in pieces; what is selected across them is copied
// as the text has it, with nothing between the pieces.
void MemoTest::selectionAcrossPiecesCopiesTheLineWhole()
{
    QString line;
    // Cells are appended until the line holds at least 3 * kRow characters; the check below
    // confirms at least four rows before rowEnd(2) is relied on.
    for (int i = 0; line.size() < 3 * kRow; ++i)
        line += u"<td>%1</td>"_qs.arg(i);
    m_memo->setText(line + u"\n"_qs);
    QVERIFY(m_memo->rows().rowCount() >= 4);

    // Starting at 10 in the first piece, two Shift+Down reach the third row and Shift+End extends
    // to that row's end.
    m_memo->setCursorPosition(10);
    for (int i = 0; i < 2; ++i)
        press(*m_memo, u"Shift+Down"_qs);
    press(*m_memo, u"Shift+End"_qs);
    press(*m_memo, u"Copy"_qs);
    const qsizetype end = m_memo->rows().rowEnd(2);
    // The copy must be exactly the line from 10 up to the third row's end, with nothing inserted
    // where pieces meet.
    QCOMPARE(QGuiApplication::clipboard()->text(), line.mid(10, end - 10));

    press(*m_memo, u"SelectAll"_qs);
    press(*m_memo, u"Copy"_qs);
    // Select all copies the whole line and its break, unchanged.
    QCOMPARE(QGuiApplication::clipboard()->text(), line + u"\n"_qs);
}

void MemoTest::mousePlacesAndSelects()
{
    m_memo->setText(u"first line\nsecond words here"_qs);
    QWidget *viewport = m_memo->viewport();
    const int rowHeight = QFontMetrics(m_memo->font()).height();
    // Each point assumes a 4-pixel margin; this one lies just after "second wo" and halfway down
    // the second row.
    const QPoint secondRow(4 + QFontMetrics(m_memo->font()).horizontalAdvance(u"second wo"_qs),
                           4 + rowHeight + rowHeight / 2);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, secondRow);
    // "first line\n" takes 11 units and "second wo" 9 more, so the click puts the caret at 20.
    QCOMPARE(m_memo->cursorPosition(), 11 + 9);
    QVERIFY(!m_memo->hasSelection());

    // The same point falls inside "words", so a double-click selects that word.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, secondRow);
    QCOMPARE(m_memo->selectedText(), u"words"_qs);

    // A drag from the first row into the second selects across the break.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(4, 4 + rowHeight / 2));
    QTest::mouseMove(viewport, secondRow);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, secondRow);
    // From offset 0 to 20, break included.
    QCOMPARE(m_memo->selectedText(), u"first line\nsecond wo"_qs);
}

void MemoTest::dropInsertsWhereItFalls()
{
    m_memo->setText(u"ab"_qs);
    QMimeData data;
    data.setText(u"XY"_qs);
    // Just after 'a' past the margin, 6 pixels down in the first row, so the drop goes in at
    // offset 1.
    const QPoint between(4 + QFontMetrics(m_memo->font()).horizontalAdvance(u'a'), 6);
    QDragEnterEvent enter(between, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_memo->viewport(), &enter);
    // Unless the area accepts the drag entering it, a real drag would never reach the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(between, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_memo->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(m_memo->text(), u"aXYb"_qs);
}

// The caret's blink draws from the rows already laid out: a page on one
// long line must cost nothing while the window is left alone.
void MemoTest::blinkingLaysNothingOut()
{
    // A 60 ms flash time makes the caret blink several times during the waits below.
    QGuiApplication::styleHints()->setCursorFlashTime(60);
    // One line of 50 pieces, with the caret halfway through it.
    m_memo->setText(letters(50 * kRow));
    m_memo->setCursorPosition(25 * kRow);
    // The first wait lets the initial layout and paint finish before the count is taken.
    QTest::qWait(100);
    const qsizetype layouts = m_memo->layoutCount();
    QTest::qWait(400); // several blinks
    // Any layout done while blinking would raise the count.
    QCOMPARE(m_memo->layoutCount(), layouts);
}

void MemoTest::keysTakenBeforeTheWindowsShortcuts_data()
{
    // taken tells whether the area claims the key before the window's shortcuts get it.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addRow("a letter") << int(Qt::Key_O) << Qt::KeyboardModifiers() << u"o"_qs << true;
    QTest::addRow("a capital") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << u"O"_qs << true;
    QTest::addRow("Ctrl+C") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << QString() << true;
    QTest::addRow("Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers() << QString() << true;
    // The menus' access keys and the window's shortcuts stay the window's.
    QTest::addRow("Alt+O") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::AltModifier) << u"o"_qs
                           << false;
    QTest::addRow("Ctrl+O") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << QString() << false;
}

void MemoTest::keysTakenBeforeTheWindowsShortcuts()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, taken);
    // Qt sends ShortcutOverride before matching shortcuts; a widget that accepts it gets the key
    // as a plain key press instead.
    QKeyEvent event(QEvent::ShortcutOverride, key, modifiers, text);
    // A new event starts out accepted, so it is ignored first; acceptance then shows that the area
    // claimed it.
    event.ignore();
    QApplication::sendEvent(m_memo.get(), &event);
    QCOMPARE(event.isAccepted(), taken);
}

void MemoTest::tripleClickSelectsTheLineAndAClickBelowGoesToTheEnd()
{
    m_memo->setText(u"first line\nsecond words here\nthird"_qs);
    QWidget *viewport = m_memo->viewport();
    const int rowHeight = QFontMetrics(m_memo->font()).height();
    const QPoint secondRow(20, 4 + rowHeight + rowHeight / 2);
    // A double-click followed by a press and release within the double-click interval counts as a
    // triple click, selecting the whole line and its break.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, secondRow);
    QTest::mousePress(viewport, Qt::LeftButton, {}, secondRow);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, secondRow);
    QCOMPARE(m_memo->selectedText(), u"second words here\n"_qs);

    // Waiting past the double-click interval makes the next click a single one rather than part of
    // the series.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    // Three pixels above the viewport's bottom lies below the last of the three lines, so the
    // caret goes to the very end.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 3));
    QCOMPARE(m_memo->cursorPosition(), m_memo->text().size());
}

// PageDown moves by every row that shows, the last one partly shown too;
// Up on the first row and Down on the last leave the caret where it is.
void MemoTest::pagesMoveByTheRowsThatShow()
{
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << u"line %1"_qs.arg(i);
    m_memo->setText(lines.join(u'\n'));
    const int rowHeight = QFontMetrics(m_memo->font()).height();
    // Rows that show, rounded up so a partly shown row counts: for a 213-pixel viewport and
    // 17-pixel rows, (209 + 16) / 17 = 13.
    const int shown = (m_memo->viewport()->height() - 4 + rowHeight - 1) / rowHeight;
    m_memo->setCursorPosition(2);
    press(*m_memo, u"Up"_qs);
    QCOMPARE(m_memo->cursorPosition(), 2);
    press(*m_memo, u"PgDown"_qs);
    // PageDown from row 0 lands on the row numbered by that count.
    QCOMPARE(m_memo->rows().rowAt(m_memo->cursorPosition()), shown);
    press(*m_memo, u"Ctrl+End"_qs);
    const qsizetype end = m_memo->cursorPosition();
    press(*m_memo, u"Down"_qs);
    QCOMPARE(m_memo->cursorPosition(), end);
}

void MemoTest::readOnlyTextPagesWithSpaceAndGoesToTopAndBottom()
{
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << u"a;b;%1;"_qs.arg(i);
    m_memo->setReadOnly(true);
    m_memo->setText(lines.join(u'\n'));
    // In read-only text Space pages down instead of typing; Shift+Space pages back to the top.
    press(*m_memo, u"Space"_qs);
    QVERIFY(m_memo->firstVisibleRow() > 0);
    press(*m_memo, u"Shift+Space"_qs);
    QCOMPARE(m_memo->firstVisibleRow(), 0);
    // End and Home go to the ends of the whole text here, not of the line.
    press(*m_memo, u"End"_qs);
    QCOMPARE(m_memo->cursorPosition(), m_memo->text().size());
    press(*m_memo, u"Home"_qs);
    QCOMPARE(m_memo->cursorPosition(), 0);
    QCOMPARE(m_memo->text(), lines.join(u'\n'));
}

void MemoTest::composedTextShowsAtTheCaretUntilCommitted()
{
    m_memo->setText(u"ab"_qs);
    m_memo->setCursorPosition(1);
    // Kept to show that composing text changes what is drawn.
    const QImage before = m_memo->viewport()->grab().toImage();

    // Preedit "chao", with its cursor attribute at 4, its end; it is drawn but must not enter the
    // text.
    QInputMethodEvent composing(u"chao"_qs, {{QInputMethodEvent::Cursor, 4, 1, {}}});
    QApplication::sendEvent(m_memo.get(), &composing);
    QCOMPARE(m_memo->text(), u"ab"_qs);
    QVERIFY(m_memo->viewport()->grab().toImage() != before);
    const QRect caret = askAsAnInputMethod(*m_memo, Qt::ImCursorRectangle).toRect();
    // The caret rectangle lies past "a" and the margin, after the shown composition.
    QVERIFY(caret.left() > 4 + QFontMetrics(m_memo->font()).horizontalAdvance(u"a"_qs));

    // A commit with no preedit inserts the four units at 1, giving the caret 1 + 4 = 5; one Undo
    // removes it whole.
    QInputMethodEvent committed;
    committed.setCommitString(u"ch\u00E0o"_qs);
    QApplication::sendEvent(m_memo.get(), &committed);
    QCOMPARE(m_memo->text(), u"ach\u00E0ob"_qs);
    QCOMPARE(m_memo->cursorPosition(), 5);
    press(*m_memo, u"Undo"_qs);
    QCOMPARE(m_memo->text(), u"ab"_qs);
}

// The input method's candidates open at the caret, in the area's own
// coordinates, and move with it.
void MemoTest::theInputMethodFollowsTheCaret()
{
    m_memo->setText(u"abc\ndef"_qs);
    const QRect start = askAsAnInputMethod(*m_memo, Qt::ImCursorRectangle).toRect();
    // The rectangle is in the Memo's coordinates, so it must lie at or past the viewport's offset
    // inside it.
    const QPoint viewportOrigin = m_memo->viewport()->mapTo(m_memo.get(), QPoint(0, 0));
    QVERIFY(start.left() >= viewportOrigin.x());
    QVERIFY(start.top() >= viewportOrigin.y());
    press(*m_memo, u"Down"_qs);
    press(*m_memo, u"End"_qs);
    const QRect moved = askAsAnInputMethod(*m_memo, Qt::ImCursorRectangle).toRect();
    QVERIFY(moved.top() > start.top());
    QVERIFY(moved.left() > start.left());
    // Surrounding text is just the caret's line, and the caret's position is counted within that
    // line.
    QCOMPARE(askAsAnInputMethod(*m_memo, Qt::ImSurroundingText).toString(), u"def"_qs);
    QCOMPARE(askAsAnInputMethod(*m_memo, Qt::ImCursorPosition).toInt(), 3);
}

void MemoTest::keyboardSelectionBecomesThePrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("no primary selection on this platform; the desktop test covers it");
    m_memo->setText(u"abc def"_qs);
    // The caret starts at 0; a Shift+End selection reaches the primary selection without any Copy.
    press(*m_memo, u"Shift+End"_qs);
    QCOMPARE(clipboard->text(QClipboard::Selection), u"abc def"_qs);
    press(*m_memo, u"Home"_qs);
    press(*m_memo, u"Ctrl+Shift+Right"_qs);
    // Ctrl+Shift+Right from Home selects the word and the blank after it.
    QCOMPARE(clipboard->text(QClipboard::Selection), u"abc "_qs);
}

void MemoTest::aSidewaysWheelNotchScrollsAsFarAsInQtsOwnTextBox()
{
    // 2000 letters on one unwrapped line overflow both boxes horizontally, so both have room to
    // scroll.
    const QString line = letters(2000);
    QPlainTextEdit stock;
    stock.setLineWrapMode(QPlainTextEdit::NoWrap);
    stock.resize(m_memo->size());
    stock.setPlainText(line);
    stock.show();
    m_memo->setText(line);
    for (QAbstractScrollArea *area : {static_cast<QAbstractScrollArea *>(&stock),
                                      static_cast<QAbstractScrollArea *>(m_memo.get())}) {
        const QPoint middle = area->viewport()->rect().center();
        // One notch is -120 on the horizontal angle delta, sent to each viewport at its centre.
        QWheelEvent notch(middle, area->viewport()->mapToGlobal(middle), QPoint(), QPoint(-120, 0),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &notch);
    }
    // The stock box must scroll at all, or the comparison below proves nothing.
    QVERIFY(stock.horizontalScrollBar()->value() > 0);
    QCOMPARE(m_memo->horizontalScrollBar()->value(), stock.horizontalScrollBar()->value());
}

// QTEST_MAIN supplies main, which makes the application and runs every private slot; the moc
// include is needed because the Q_OBJECT class lives in this file.
QTEST_MAIN(MemoTest)
#include "memo_test.moc"
