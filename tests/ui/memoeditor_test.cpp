// The editing core of the text areas, without a window: every move and edit
// a key makes, against the caret, selection and text it must leave, for
// clusters (an emoji with its variation selector, a flag, a letter with its
// accent), right-to-left and mixed rows, line breaks, and the pieces a long
// line is shown in.

#include "ui/memoeditor.h"
#include "ui/memolayouts.h"
#include "ui/memotext.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <set>

using cellwright::ui::MemoEditor;
using cellwright::ui::MemoLayouts;
using cellwright::ui::MemoText;
using Move = MemoEditor::Move;
using Removal = MemoEditor::Removal;

namespace {

// A short name for the row length, used for the rows about long lines.
constexpr qsizetype kRow = MemoText::kRowLength;

// Text, layouts and editor as a memo joins them, without a widget; members are built in
// declaration order, so layouts must come after text and editor after both.
struct Area
{
    MemoText text;
    MemoLayouts layouts{text};
    MemoEditor editor{text, layouts};

    explicit Area(const QString &content)
    {
        // The layouts need a font before the editor can move by rows or visual order.
        layouts.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        editor.setText(content);
    }
};

// Steps as keys name them: "Right", "Shift+Right", "Ctrl+Right",
// "Ctrl+Delete", "Ctrl+K", "type:TEXT", "Return", "Undo" and so on.
void apply(MemoEditor &editor, const QString &step)
{
    // Each character goes in as a separate Typing insert, as key presses would, so the history
    // sees the same run of edits that typing makes.
    if (step.startsWith(u"type:"_qs)) {
        for (const QChar character : step.mid(5))
            editor.insert(QString(character), MemoEditor::EditKind::Typing);
        return;
    }
    // The "Shift+" prefix only sets select, which moves and Up/Down honour; removals take no
    // selection flag.
    const bool select = step.startsWith(u"Shift+"_qs);
    const QString key = select ? step.mid(6) : step;
    // The tables are built once and shared by every row of steps().
    static const QHash<QString, Move> moves = {
        {u"Right"_qs, Move::Right},
        {u"Left"_qs, Move::Left},
        {u"Ctrl+Right"_qs, Move::NextWord},
        {u"Ctrl+Left"_qs, Move::PreviousWord},
        {u"Home"_qs, Move::StartOfRow},
        {u"End"_qs, Move::EndOfRow},
        {u"Ctrl+Home"_qs, Move::StartOfDocument},
        {u"Ctrl+End"_qs, Move::EndOfDocument},
    };
    static const QHash<QString, Removal> removals = {
        {u"Delete"_qs, Removal::NextCharacter},       {u"Backspace"_qs, Removal::PreviousCharacter},
        {u"Ctrl+Backspace"_qs, Removal::StartOfWord}, {u"Ctrl+Delete"_qs, Removal::EndOfWord},
        {u"Ctrl+K"_qs, Removal::EndOfLine},
    };
    // Up and Down are not in the table because they move by a count of rows through moveRows.
    if (moves.contains(key))
        editor.move(moves.value(key), select);
    else if (removals.contains(key))
        editor.remove(removals.value(key));
    else if (key == u"Up")
        editor.moveRows(-1, select);
    else if (key == u"Down")
        editor.moveRows(1, select);
    else if (key == u"Return")
        editor.insertLineBreak();
    else if (key == u"Undo")
        editor.undo();
    else if (key == u"Redo")
        editor.redo();
    else
        QFAIL(qPrintable(u"unknown step "_qs + step));
}

} // namespace

class MemoEditorTest final : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void rightThroughAMixedRowVisitsEveryPositionOnce();
    void aMoveWithinTheTextIsOneUndoStep();
    void doubleAndTripleClickSelections_data();
    void doubleAndTripleClickSelections();
    void readOnlyTextIsNotEdited();
    void signalsTellWhatChanged();
};

void MemoEditorTest::steps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<qsizetype>("anchor");
    QTest::addColumn<qsizetype>("cursor");

    const QString heart = u"\u2764\uFE0F"_qs; // two code points, one cluster
    // Two regional indicators, each a surrogate pair, give four UTF-16 units in one cluster, so
    // Right from 0 ends at 4.
    const QString flag = u"\U0001F1E9\U0001F1EA"_qs;
    // Four Hebrew letters of one unit each, so positions run 0 to 4.
    const QString hebrew = u"\u05E9\u05DC\u05D5\u05DD"_qs;
    const auto row = [](const char *name, const QString &text, qsizetype start,
                        const QStringList &steps, const QString &expected, qsizetype anchor,
                        qsizetype cursor) {
        // The name goes through "%s" so it is never read as a format string.
        QTest::addRow("%s", name) << text << start << steps << expected << anchor << cursor;
    };

    // Clusters.
    row("Right steps over an emoji and its variation selector", u"a"_qs + heart + u"b"_qs, 1,
        {u"Right"_qs}, u"a"_qs + heart + u"b"_qs, 3, 3);
    // In "a" + heart + "b" the heart covers 1 and 2, so stepping from 3 goes back to 1, not 2.
    row("Left steps back over it", u"a"_qs + heart + u"b"_qs, 3, {u"Left"_qs},
        u"a"_qs + heart + u"b"_qs, 1, 1);
    row("Ctrl+Right goes over an emoji whole", u"ab "_qs + heart + u" cd"_qs, 3, {u"Ctrl+Right"_qs},
        u"ab "_qs + heart + u" cd"_qs, 6, 6);
    row("Ctrl+Delete takes an emoji whole", u"ab "_qs + heart + u" cd"_qs, 3, {u"Ctrl+Delete"_qs},
        u"ab cd"_qs, 3, 3);
    row("Right steps over a flag", flag + u"x"_qs, 0, {u"Right"_qs}, flag + u"x"_qs, 4, 4);
    row("Delete takes a flag whole", flag + u"x"_qs, 0, {u"Delete"_qs}, u"x"_qs, 0, 0);
    row("Right steps over a letter with its accent", u"e\u0301x"_qs, 0, {u"Right"_qs},
        u"e\u0301x"_qs, 2, 2);
    // Backspace from 2 takes only U+0301 and leaves "ex", while Right steps over letter and accent
    // together.
    row("Backspace takes the accent alone", u"e\u0301x"_qs, 2, {u"Backspace"_qs}, u"ex"_qs, 1, 1);

    // Right to left: the arrows go the way they point.
    row("Left from the start of a Hebrew row goes into it", hebrew, 0, {u"Left"_qs}, hebrew, 1, 1);
    row("Right in a Hebrew row goes back towards its start", hebrew, 2, {u"Right"_qs}, hebrew, 1,
        1);
    // At 3 the caret starts the Hebrew line, which is that row's visual right, so Right leaves the
    // line for the end of "ab" at 2.
    row("Right at the visual end of a Hebrew row goes to the line before", u"ab\n"_qs + hebrew, 3,
        {u"Right"_qs}, u"ab\n"_qs + hebrew, 2, 2);

    // Line breaks stop every step.
    row("Ctrl+Right stops at the line end", u"ab\ncd"_qs, 1, {u"Ctrl+Right"_qs}, u"ab\ncd"_qs, 2,
        2);
    // From 2 the step goes past both CR and LF to 4; it never lands between them.
    row("Ctrl+Right from the line end goes to the next line", u"ab\r\ncd"_qs, 2, {u"Ctrl+Right"_qs},
        u"ab\r\ncd"_qs, 4, 4);
    row("Ctrl+Left stops at the end of the line before", u"ab\ncd"_qs, 3, {u"Ctrl+Left"_qs},
        u"ab\ncd"_qs, 2, 2);
    row("Ctrl+Backspace at a line's start joins the lines", u"ab\ncd"_qs, 3, {u"Ctrl+Backspace"_qs},
        u"abcd"_qs, 2, 2);
    row("Ctrl+Delete at a line's end joins the lines", u"ab\r\ncd"_qs, 2, {u"Ctrl+Delete"_qs},
        u"abcd"_qs, 2, 2);
    // From 8 the first step takes "ef" and the second takes "cd ", leaving the caret at 3; neither
    // one removes the line break.
    row("Ctrl+Backspace takes the words, not the line above", u"ab\ncd ef"_qs, 8,
        {u"Ctrl+Backspace"_qs, u"Ctrl+Backspace"_qs}, u"ab\n"_qs, 3, 3);
    // In "a.b c" the first step stops at 1 before the dot and the second stops at 2 after it.
    row("Ctrl+Right stops at punctuation", u"a.b c"_qs, 0, {u"Ctrl+Right"_qs, u"Ctrl+Right"_qs},
        u"a.b c"_qs, 2, 2);
    // Only "def" goes; the line's LF stays.
    row("Ctrl+K deletes to the end of the line", u"abc def\nxyz"_qs, 4, {u"Ctrl+K"_qs},
        u"abc \nxyz"_qs, 4, 4);
    row("Ctrl+K at the end of a line joins the next", u"abc\r\nxyz"_qs, 3, {u"Ctrl+K"_qs},
        u"abcxyz"_qs, 3, 3);

    // Rows.
    row("Up on the first row keeps the caret", u"abc\ndef"_qs, 2, {u"Up"_qs}, u"abc\ndef"_qs, 2, 2);
    row("Down on the last row keeps the caret", u"abc\ndef"_qs, 6, {u"Down"_qs}, u"abc\ndef"_qs, 6,
        6);
    // Shift+Left from 5 gives anchor 5 and cursor 4, and Down on the last row leaves both
    // unchanged.
    row("Shift+Down on the last row keeps the selection", u"abc\ndef"_qs, 5,
        {u"Shift+Left"_qs, u"Shift+Down"_qs}, u"abc\ndef"_qs, 5, 4);

    // The pieces of a long line.
    const QString word = QString(2 * kRow + 10, u'x');
    // The word is cut into three rows, yet one step crosses both cuts and the space and lands on
    // 'y'.
    row("Ctrl+Right runs on across the pieces of a long word", word + u" y"_qs, 0,
        {u"Ctrl+Right"_qs}, word + u" y"_qs, word.size() + 1, word.size() + 1);
    // From kRow - 1 two steps reach kRow + 1, so the cut at kRow is one position, neither skipped
    // nor counted twice.
    row("Right goes from one piece into the next", word, kRow - 1, {u"Right"_qs, u"Right"_qs}, word,
        kRow + 1, kRow + 1);
    row("Ctrl+K takes the rest of a long line, all its pieces", word + u"\nz"_qs, 5, {u"Ctrl+K"_qs},
        u"xxxxx\nz"_qs, 5, 5);

    // Undo.
    row("Undo after a line break takes back only what followed it", u""_qs, 0,
        {u"type:ab"_qs, u"Return"_qs, u"type:cd"_qs, u"Undo"_qs}, u"ab\n"_qs, 3, 3);
    // The second Undo removes the break and "ab" together, leaving the text empty.
    row("A second Undo takes back the line before", u""_qs, 0,
        {u"type:ab"_qs, u"Return"_qs, u"type:cd"_qs, u"Undo"_qs, u"Undo"_qs}, u""_qs, 0, 0);
}

void MemoEditorTest::steps()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, start);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(qsizetype, anchor);
    QFETCH(qsizetype, cursor);

    Area area(text);
    // Every row starts from a caret with no selection.
    area.editor.setSelection(start, start);
    for (const QString &step : steps)
        apply(area.editor, step);
    QCOMPARE(area.text.text(), expected);
    QCOMPARE(area.editor.anchor(), anchor);
    QCOMPARE(area.editor.cursor(), cursor);
}

// In a row of left-to-right and right-to-left runs, Right from the left
// edge passes every position once, in the order the eye reads them: into
// the Hebrew word it goes from its visual left, which is its logical end.
void MemoEditorTest::rightThroughAMixedRowVisitsEveryPositionOnce()
{
    // "abc " takes 0 to 3, the Hebrew word 4 to 7, " def" 8 to 11, so twelve positions in all.
    const QString mixed = u"abc \u05E9\u05DC\u05D5\u05DD def"_qs;
    Area area(mixed);
    QList<qsizetype> visited;
    for (qsizetype i = 0; i < mixed.size(); ++i) {
        // One step per character: from 0, twelve Right steps should reach each of positions 1 to
        // 12 once, ending at the end of the text.
        area.editor.move(Move::Right, false);
        visited.append(area.editor.cursor());
    }
    QCOMPARE(visited.mid(0, 7), (QList<qsizetype>{1, 2, 3, 7, 6, 5, 4}));
    QCOMPARE(std::set<qsizetype>(visited.begin(), visited.end()).size(), std::size_t(mixed.size()));
    QCOMPARE(visited.back(), mixed.size());
}

void MemoEditorTest::aMoveWithinTheTextIsOneUndoStep()
{
    Area area(u"one two three"_qs);
    area.editor.setSelection(4, 8); // "two "
    // Moving "two " to 13, the end of the text, gives "one threetwo ".
    area.editor.moveSelectionTo(13);
    QCOMPARE(area.text.text(), u"one threetwo "_qs);
    area.editor.undo();
    QCOMPARE(area.text.text(), u"one two three"_qs);
    // Undo also gives back the moved text's old selection, 4 to 8.
    QCOMPARE(area.editor.selectionStart(), 4);
    QCOMPARE(area.editor.selectionEnd(), 8);
    area.editor.redo();
    QCOMPARE(area.text.text(), u"one threetwo "_qs);
    area.editor.undo();
    QCOMPARE(area.text.text(), u"one two three"_qs);
    // After redo and one more undo nothing is left to undo, so removing and inserting the text
    // were recorded as one step.
    QVERIFY(!area.editor.history().canUndo());
}

void MemoEditorTest::doubleAndTripleClickSelections_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<bool>("line");
    QTest::addColumn<QString>("selected");
    QTest::newRow("a word") << u"ab cd"_qs << qsizetype(4) << false << u"cd"_qs;
    // At 3 the caret is in the blanks after "ab", and the word before them is chosen.
    QTest::newRow("blanks: the word before them")
        << u"ab   cd"_qs << qsizetype(3) << false << u"ab"_qs;
    // With no word before them on this line, the blanks choose "cd", not the "x" on the line
    // above.
    QTest::newRow("blanks at a line's start: the word after them")
        << u"x\n   cd"_qs << qsizetype(3) << false << u"cd"_qs;
    // A run of punctuation is a word of its own.
    QTest::newRow("punctuation alone") << u"a<<b"_qs << qsizetype(1) << false << u"<<"_qs;
    // Position 5 is in "cd"; the selection keeps the LF but not the CR LF of the line before.
    QTest::newRow("the line with its break")
        << u"ab\r\ncd\nef"_qs << qsizetype(5) << true << u"cd\n"_qs;
    QTest::newRow("the last line") << u"ab\ncd"_qs << qsizetype(3) << true << u"cd"_qs;
    // The position is in the third row of the long line, but the whole logical line with its break
    // is chosen, not that row.
    QTest::newRow("a long line whole") << QString(3 * kRow, u'x') + u"\n"_qs << 2 * kRow + 3 << true
                                       << QString(3 * kRow, u'x') + u"\n"_qs;
}

void MemoEditorTest::doubleAndTripleClickSelections()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, position);
    QFETCH(bool, line);
    QFETCH(QString, selected);
    Area area(text);
    // Both return a start and end pair, which is applied as a selection so selectedText can be
    // compared.
    const auto [start, end] = line ? area.editor.lineAt(position) : area.editor.wordAt(position);
    area.editor.setSelection(start, end);
    QCOMPARE(area.editor.selectedText(), selected);
}

void MemoEditorTest::readOnlyTextIsNotEdited()
{
    Area area(u"abc\ndef"_qs);
    area.editor.setReadOnly(true);
    area.editor.selectAll();
    for (const QString &step :
         {u"type:x"_qs, u"Backspace"_qs, u"Return"_qs, u"Ctrl+K"_qs, u"Delete"_qs, u"Undo"_qs})
        apply(area.editor, step);
    // replaceAll and moveSelectionTo are refused as well as the key steps; "Undo" has nothing to
    // undo because none of the steps was recorded.
    area.editor.replaceAll(u"new"_qs);
    area.editor.moveSelectionTo(0);
    QCOMPARE(area.text.text(), u"abc\ndef"_qs);
    // The program still writes it.
    area.editor.appendText(u"\nghi"_qs);
    QCOMPARE(area.text.text(), u"abc\ndef\nghi"_qs);
}

// What a screen reader is told: where the text changed and how, and that
// the caret moved.
void MemoEditorTest::signalsTellWhatChanged()
{
    Area area(u"abcdef"_qs);
    QSignalSpy before(&area.editor, &MemoEditor::textAboutToChange);
    QSignalSpy after(&area.editor, &MemoEditor::textChanged);
    QSignalSpy moved(&area.editor, &MemoEditor::cursorChanged);
    // Selecting 1 to 3 moves the caret once.
    area.editor.setSelection(1, 3);
    QCOMPARE(moved.size(), 1);
    // Typing over "bc": the signal before the change gives position 1 and a removed length of 2.
    area.editor.insert(u"XYZ"_qs);
    QCOMPARE(before.size(), 1);
    QCOMPARE(before.at(0).at(0).value<qsizetype>(), 1);
    QCOMPARE(before.at(0).at(1).value<qsizetype>(), 2);
    // The third argument after the change is the inserted length, 3, and the caret lands at 1 + 3
    // = 4, which is its second move.
    QCOMPARE(after.at(0).at(2).value<qsizetype>(), 3);
    QCOMPARE(area.editor.cursor(), 4);
    QCOMPARE(moved.size(), 2);
}

QTEST_MAIN(MemoEditorTest)
#include "memoeditor_test.moc"
