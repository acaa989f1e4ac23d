/*
 * Keeps a caret and an anchor over the shared MemoText and turns moves and edits into changes of
 * both. Steps by cluster, word, row and line are worked out from the text and the row layouts;
 * where a boundary finder or layout is needed, it reads only one row. Every change goes through
 * changeText or setWholeText. Each sends textAboutToChange before the text changes, tells the
 * layouts to forget, carries the caret along and sends textChanged; placeAfterEdit then sends
 * cursorChanged at most once. User edits are recorded in m_history before the text changes, and
 * undo and redo apply the recorded edits back through the same path.
 */
#include "ui/memoeditor.h"

#include <QSignalBlocker>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <string_view>

namespace cellwright::ui {

namespace {

// The characters at which Qt's own text boxes end a word step, besides
// blanks: a run of them is a step of its own.
bool isWordSeparator(QChar character) noexcept
{
    constexpr std::u16string_view kSeparators = u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    return kSeparators.find(character.unicode()) != std::u16string_view::npos;
}

bool isBreakCharacter(QChar character) noexcept
{
    // Word steps and word runs stop at these characters, so none of them crosses into another
    // line.
    return character == u'\n' || character == u'\r';
}

enum class CharacterClass
{
    Blank,
    Separator,
    Word
};

CharacterClass characterClass(QChar character) noexcept
{
    // QChar::isSpace holds for CR and LF too, so breaks count as blanks here; callers stop at
    // breaks before they classify.
    if (character.isSpace())
        return CharacterClass::Blank;
    return isWordSeparator(character) ? CharacterClass::Separator : CharacterClass::Word;
}

} // namespace

MemoEditor::MemoEditor(MemoText &text, MemoLayouts &layouts, QObject *parent)
    : QObject(parent), m_text(text), m_layouts(layouts)
{
}

QString MemoEditor::selectedText() const
{
    // The whole text is shared, not copied, when all of it is selected.
    return m_text.text().mid(selectionStart(), selectionEnd() - selectionStart());
}

qsizetype MemoEditor::cursorRow() const
{
    const qsizetype row = m_text.rowAt(m_cursor);
    // A caret at the start of a row that continues a line, with m_atRowEnd set, is drawn at the
    // end of the row before. With a line split at 100 and the caret at 100 so flagged, its row is
    // the first piece.
    if (m_atRowEnd && row > 0 && m_cursor == m_text.rowStart(row) && !m_text.rowBeginsLine(row))
        return row - 1;
    return row;
}

bool MemoEditor::continuesInNextRow(qsizetype row) const
{
    return row + 1 < m_text.rowCount() && !m_text.rowBeginsLine(row + 1);
}

bool MemoEditor::isLineBreakAt(qsizetype position) const
{
    return position < m_text.size() && isBreakCharacter(m_text.text().at(position));
}

// ---- The caret

void MemoEditor::setCursorState(qsizetype anchor, qsizetype cursor, bool atRowEnd, qreal preferredX)
{
    // Positions are clamped into the text, and one that falls inside a line break is moved back
    // one, before the break.
    const auto valid = [this](qsizetype position) {
        position = std::clamp<qsizetype>(position, 0, m_text.size());
        return m_text.isInsideLineBreak(position) ? position - 1 : position;
    };
    anchor = valid(anchor);
    cursor = valid(cursor);
    // Only the end of a piece that another piece follows is drawn apart.
    const qsizetype row = m_text.rowAt(cursor);
    atRowEnd = atRowEnd && row > 0 && cursor == m_text.rowStart(row) && !m_text.rowBeginsLine(row);
    // The column is stored even when nothing else changes. cursorChanged goes out only when the
    // anchor, the caret or the row-end flag changes.
    m_preferredX = preferredX;
    if (anchor == m_anchor && cursor == m_cursor && atRowEnd == m_atRowEnd)
        return;
    m_anchor = anchor;
    m_cursor = cursor;
    m_atRowEnd = atRowEnd;
    emit cursorChanged();
}

void MemoEditor::placeAfterEdit(qsizetype anchorBefore, qsizetype cursorBefore, qsizetype anchor,
                                qsizetype cursor)
{
    // The edit has already carried the caret along with the text; it is
    // announced once, where the edit leaves it.
    {
        // Blocking signals keeps setCursorState's own cursorChanged from going out; the comparison
        // with the caret before the edit then sends at most one.
        const QSignalBlocker quiet(this);
        setCursorState(anchor, cursor, false, -1);
    }
    if (m_anchor != anchorBefore || m_cursor != cursorBefore)
        emit cursorChanged();
}

void MemoEditor::setSelection(qsizetype anchor, qsizetype cursor, bool atRowEnd)
{
    // Any explicit placement ends the current undo step, so typing after it is recorded as a new
    // step.
    m_history.endStep();
    setCursorState(anchor, cursor, atRowEnd, -1);
}

void MemoEditor::moveTo(qsizetype position, bool select, bool atRowEnd)
{
    // With select the anchor stays, which extends the selection; without it the anchor joins the
    // caret.
    setSelection(select ? m_anchor : position, position, atRowEnd);
}

void MemoEditor::move(Move move, bool select)
{
    qsizetype target = m_cursor;
    bool atRowEnd = false;
    // Without Shift, a character step first ends a selection on its side.
    const bool collapses = !select && hasSelection();
    switch (move) {
    case Move::NextCharacter:
        target = collapses ? selectionEnd() : nextCharacter(m_cursor);
        break;
    case Move::PreviousCharacter:
        target = collapses ? selectionStart() : previousCharacter(m_cursor);
        break;
    case Move::Right:
    case Move::Left: {
        const bool right = move == Move::Right;
        if (collapses) {
            // In a right-to-left row, Right goes toward the text's start, so it collapses to the
            // selection's start.
            const bool forward = right != m_layouts.isRightToLeft(cursorRow());
            target = forward ? selectionEnd() : selectionStart();
        } else {
            target = visualStep(right);
        }
        break;
    }
    case Move::NextWord:
        target = nextWord(m_cursor);
        break;
    case Move::PreviousWord:
        target = previousWord(m_cursor);
        break;
    case Move::StartOfRow:
        target = m_text.rowStart(cursorRow());
        break;
    case Move::EndOfRow: {
        const qsizetype row = cursorRow();
        target = m_text.rowEnd(row);
        // The end of a piece is the start of the next one; the caret stays
        // at the end of this row.
        atRowEnd = continuesInNextRow(row);
        break;
    }
    case Move::StartOfDocument:
        target = 0;
        break;
    case Move::EndOfDocument:
        target = m_text.size();
        break;
    }
    moveTo(target, select, atRowEnd);
}

void MemoEditor::moveRows(qsizetype rows, bool select)
{
    const qsizetype from = cursorRow();
    const qsizetype to = std::clamp<qsizetype>(from + rows, 0, m_text.rowCount() - 1);
    // A column kept by the last vertical move is reused, so a caret crossing short rows returns to
    // its column on a long one. -1 means no column is kept, and the caret's own x is taken.
    const qreal x = m_preferredX >= 0 ? m_preferredX : m_layouts.x(from, m_cursor);
    m_history.endStep();
    if (to == from) {
        // Nowhere to go: the caret stays, and so does its column.
        m_preferredX = x;
        // Without Shift the selection is dropped even though the caret stays; with Shift only the
        // column is kept.
        if (!select)
            setCursorState(m_cursor, m_cursor, m_atRowEnd, x);
        return;
    }
    const qsizetype target = m_layouts.position(to, x);
    // Landing on the end of a piece that the next row continues keeps the caret drawn on this row.
    const bool atRowEnd = target == m_text.rowEnd(to) && continuesInNextRow(to);
    setCursorState(select ? m_anchor : target, target, atRowEnd, x);
}

void MemoEditor::selectAll()
{
    setSelection(0, m_text.size());
}

// ---- Steps

qsizetype MemoEditor::nextCharacter(qsizetype position) const
{
    if (position >= m_text.size())
        return m_text.size();
    if (isLineBreakAt(position)) {
        const QString &text = m_text.text();
        // CR LF is passed as one character, LF or a lone CR as one.
        const bool crLf = text.at(position) == u'\r' && position + 1 < text.size() &&
                          text.at(position + 1) == u'\n';
        return position + (crLf ? 2 : 1);
    }
    // A cluster never reaches past the row it begins in.
    const qsizetype row = m_text.rowAt(position);
    const qsizetype start = m_text.rowStart(row);
    const QStringView rowText = m_text.rowText(row);
    // Clusters are sought only within the row the position is in; if no boundary is found, the
    // step goes to the row's end.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, rowText.data(), rowText.size());
    clusters.setPosition(position - start);
    const qsizetype next = clusters.toNextBoundary();
    return next < 0 ? m_text.rowEnd(row) : start + next;
}

qsizetype MemoEditor::previousCharacter(qsizetype position) const
{
    if (position <= 0)
        return 0;
    qsizetype row = m_text.rowAt(position);
    // At a line's start the step goes back over the whole break before it. At the start of a
    // continuing piece the search runs in the piece before, from its end.
    if (position == m_text.rowStart(row)) {
        if (m_text.rowBeginsLine(row))
            return position - m_text.breakLengthBefore(position);
        --row; // a piece boundary: into the piece before
    }
    const qsizetype start = m_text.rowStart(row);
    const QStringView rowText = m_text.rowText(row);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, rowText.data(), rowText.size());
    clusters.setPosition(position - start);
    const qsizetype previous = clusters.toPreviousBoundary();
    return previous < 0 ? start : start + previous;
}

qsizetype MemoEditor::previousCodePoint(qsizetype position) const
{
    // Backspace takes one character: the pair that encodes it, or a CR LF,
    // but a letter's marks one by one, as Qt's own text boxes do.
    if (position <= 0)
        return 0;
    const qsizetype breakLength = m_text.breakLengthBefore(position);
    if (breakLength > 0)
        return position - breakLength;
    const QString &text = m_text.text();
    // A high and low surrogate pair is removed as one; any other character is one code unit.
    if (position >= 2 && text.at(position - 1).isLowSurrogate() &&
        text.at(position - 2).isHighSurrogate())
        return position - 2;
    return position - 1;
}

qsizetype MemoEditor::visualStep(bool right) const
{
    const qsizetype row = cursorRow();
    const qsizetype start = m_text.rowStart(row);
    const QTextLayout &layout = m_layouts.layout(row);
    const int index = m_layouts.layoutIndex(row, m_cursor);
    // The layout gives the next caret place in visual order; the same index means the caret is at
    // the row's visual edge.
    const int next = right ? layout.rightCursorPosition(index) : layout.leftCursorPosition(index);
    // While composed input is shown, the step is taken in logical order instead.
    if (next != index && !m_layouts.hasPreedit())
        return start + next;
    // At the row's visual edge: on to the line before or after, as the
    // row's direction has it.
    const bool forward = right != m_layouts.isRightToLeft(row);
    return forward ? nextCharacter(m_cursor) : previousCharacter(m_cursor);
}

qsizetype MemoEditor::nextWord(qsizetype position) const
{
    const QString &text = m_text.text();
    const qsizetype size = text.size();
    if (position >= size)
        return size;
    if (isBreakCharacter(text.at(position)))
        return nextCharacter(position); // from a line's end to the next line
    const auto within = [&](qsizetype at) { return at < size && !isBreakCharacter(text.at(at)); };
    // One run of separators or of word characters is passed, then the blanks after it, and no run
    // crosses a break. In "foo, bar", steps from 0 go to 3, then 5, then 8.
    if (isWordSeparator(text.at(position))) {
        while (within(position) && isWordSeparator(text.at(position)))
            ++position;
    } else {
        while (within(position) && characterClass(text.at(position)) == CharacterClass::Word)
            ++position;
    }
    while (within(position) && text.at(position).isSpace())
        ++position;
    return position;
}

qsizetype MemoEditor::previousWord(qsizetype position) const
{
    if (position <= 0)
        return 0;
    if (const qsizetype breakLength = m_text.breakLengthBefore(position); breakLength > 0)
        return position - breakLength; // from a line's start to the line before
    const QString &text = m_text.text();
    const auto within = [&](qsizetype at) { return at > 0 && !isBreakCharacter(text.at(at - 1)); };
    // Blanks before the position are passed first, then one run of separators or word characters.
    // In "foo, bar", steps from 8 go to 5, then 3, then 0.
    while (within(position) && text.at(position - 1).isSpace())
        --position;
    if (within(position) && isWordSeparator(text.at(position - 1))) {
        while (within(position) && isWordSeparator(text.at(position - 1)))
            --position;
    } else {
        while (within(position) && characterClass(text.at(position - 1)) == CharacterClass::Word)
            --position;
    }
    return position;
}

std::pair<qsizetype, qsizetype> MemoEditor::wordAt(qsizetype position) const
{
    const QString &text = m_text.text();
    if (text.isEmpty())
        return {0, 0};
    // At the text's end or at a line's end, the word that ends there is taken.
    if (position >= text.size() || (position > 0 && isLineBreakAt(position)))
        --position; // the word that ends here
    // An empty line, or a break at position 0, gives an empty range at the break.
    if (isLineBreakAt(position))
        return {position, position};
    const auto sameLine = [&](qsizetype at) {
        return at >= 0 && at < text.size() && !isBreakCharacter(text.at(at));
    };
    // A run is the stretch of one character class around a position, within its line.
    const auto runAround = [&](qsizetype at) {
        const CharacterClass kind = characterClass(text.at(at));
        qsizetype start = at;
        qsizetype end = at + 1;
        while (sameLine(start - 1) && characterClass(text.at(start - 1)) == kind)
            --start;
        while (sameLine(end) && characterClass(text.at(end)) == kind)
            ++end;
        return std::pair{start, end};
    };
    const auto run = runAround(position);
    // On blanks the run before them is taken, else the run after, else the blanks themselves: in
    // "ab  cd", position 2 gives 0 to 2.
    if (characterClass(text.at(position)) != CharacterClass::Blank)
        return run;
    // Blanks: the word beside them, before them where there is one.
    if (sameLine(run.first - 1))
        return runAround(run.first - 1);
    if (sameLine(run.second))
        return runAround(run.second);
    return run;
}

qsizetype MemoEditor::lineStartBefore(qsizetype position) const
{
    qsizetype row = m_text.rowAt(position);
    // Walks back over continuing pieces to the row where the line begins.
    while (!m_text.rowBeginsLine(row))
        --row;
    return m_text.rowStart(row);
}

qsizetype MemoEditor::lineEndAfter(qsizetype position) const
{
    qsizetype row = m_text.rowAt(position);
    while (continuesInNextRow(row))
        ++row;
    return m_text.rowEnd(row);
}

std::pair<qsizetype, qsizetype> MemoEditor::lineAt(qsizetype position) const
{
    // Stepping past the end with nextCharacter puts the line's break inside the range; on the last
    // line the range ends at the text's end.
    const qsizetype end = lineEndAfter(position);
    return {lineStartBefore(position), nextCharacter(end)};
}

// ---- Edits

void MemoEditor::changeText(qsizetype position, qsizetype removed, QStringView inserted)
{
    // This goes out while the text still holds the part to be removed, so listeners can copy it.
    emit textAboutToChange(position, removed);
    if (position == 0 && removed == m_text.size()) {
        // A page pasted over everything (or into the empty area) is taken
        // as it is, without a copy, where it is a string of its own.
        m_text.setText(inserted.toString());
        // Only a replacement of the whole text resets the widest row.
        m_layouts.resetWidestRow();
    } else {
        m_text.replace(position, removed, inserted);
    }
    m_layouts.forget();
    // The caret and the anchor keep their places in the text around the
    // change; within it they go to its end.
    const auto kept = [&](qsizetype at) {
        // Replacing 3 characters at 5 with 1, a position of 10 becomes 8, one of 6 (inside)
        // becomes 6, and one of 5 stays.
        if (at <= position)
            return at;
        if (at >= position + removed)
            return at - removed + inserted.size();
        return position + inserted.size();
    };
    m_anchor = std::min(kept(m_anchor), m_text.size());
    m_cursor = std::min(kept(m_cursor), m_text.size());
    // A carried position that lands inside a line break is moved back one, before it.
    if (m_text.isInsideLineBreak(m_anchor))
        --m_anchor;
    if (m_text.isInsideLineBreak(m_cursor))
        --m_cursor;
    // After an edit the caret is never drawn at a row's end, and no column is kept.
    m_atRowEnd = false;
    m_preferredX = -1;
    emit textChanged(position, removed, inserted.size());
}

void MemoEditor::setWholeText(QString text)
{
    emit textAboutToChange(0, m_text.size());
    const qsizetype removed = m_text.size();
    m_text.setText(std::move(text));
    m_layouts.resetWidestRow();
    m_layouts.forget();
    // The caret goes to the start. Sending cursorChanged is left to the callers, which know
    // whether it moved.
    m_anchor = m_cursor = 0;
    m_atRowEnd = false;
    m_preferredX = -1;
    emit textChanged(0, removed, m_text.size());
}

void MemoEditor::setText(QString text)
{
    m_history.clear();
    // cursorChanged is sent only when the caret or anchor was not already at 0.
    const bool moved = m_anchor != 0 || m_cursor != 0;
    setWholeText(std::move(text));
    if (moved)
        emit cursorChanged();
}

void MemoEditor::appendText(QString text)
{
    if (text.isEmpty())
        return;
    // Undo works on the user's edits; a change by the program ends them.
    m_history.clear();
    if (m_text.isEmpty()) {
        setWholeText(std::move(text)); // taken as it is, without a copy
        return;
    }
    const qsizetype end = m_text.size();
    // The caret and selection are untouched by an append, and only the text after the old end is
    // reported as new.
    emit textAboutToChange(end, 0);
    m_text.append(text);
    m_layouts.forget();
    emit textChanged(end, 0, text.size());
}

void MemoEditor::replaceRange(qsizetype position, qsizetype removed, QStringView inserted,
                              EditKind kind)
{
    if (removed == 0 && inserted.isEmpty())
        return;
    const qsizetype anchorBefore = m_anchor;
    const qsizetype cursorBefore = m_cursor;
    // The edit is recorded before the change, against the text and caret as they were.
    m_history.record(m_text.text(), position, removed, inserted.size(), kind, m_anchor, m_cursor);
    changeText(position, removed, inserted);
    const qsizetype end = position + inserted.size();
    // The caret ends, with no selection, after the inserted text: replacing 2 characters at 4 with
    // "xyz" leaves it at 7.
    placeAfterEdit(anchorBefore, cursorBefore, end, end);
}

void MemoEditor::insert(const QString &text, EditKind kind)
{
    if (m_readOnly)
        return;
    const qsizetype start = selectionStart();
    const qsizetype end = selectionEnd();
    // Only a non-empty edit of kind Other covering the whole text takes this path. Typing and
    // deleting go through replaceRange with their own kind.
    if (start == 0 && end == m_text.size() && kind == EditKind::Other && !text.isEmpty()) {
        // Over everything: the text is kept as it came, not copied.
        const qsizetype anchorBefore = m_anchor;
        const qsizetype cursorBefore = m_cursor;
        m_history.record(m_text.text(), 0, m_text.size(), text.size(), kind, m_anchor, m_cursor);
        setWholeText(text);
        placeAfterEdit(anchorBefore, cursorBefore, text.size(), text.size());
        return;
    }
    replaceRange(start, end - start, text, kind);
}

void MemoEditor::insertLineBreak()
{
    insert(QStringLiteral("\n"), EditKind::Typing);
    // Typing on the new line is a step of its own, as in Qt's text boxes.
    m_history.endStep();
}

void MemoEditor::removeSelection()
{
    if (hasSelection())
        insert(QString());
}

void MemoEditor::remove(Removal removal)
{
    if (m_readOnly)
        return;
    if (hasSelection()) {
        removeSelection();
        return;
    }
    qsizetype to = m_cursor;
    // Character deletions are recorded as Deleting, word and line removals as Other.
    EditKind kind = EditKind::Other;
    switch (removal) {
    case Removal::NextCharacter:
        to = nextCharacter(m_cursor);
        kind = EditKind::Deleting;
        break;
    case Removal::PreviousCharacter:
        to = previousCodePoint(m_cursor);
        kind = EditKind::Deleting;
        break;
    case Removal::StartOfWord:
        to = previousWord(m_cursor);
        break;
    case Removal::EndOfWord:
        to = nextWord(m_cursor);
        break;
    // In "ab\ncd", a caret at 0 removes "ab" up to the line's end, and a caret at 2 removes the
    // break.
    case Removal::EndOfLine:
        // At the end of a line, its break: the next line joins this one.
        to = isLineBreakAt(m_cursor) ? nextCharacter(m_cursor) : lineEndAfter(m_cursor);
        break;
    }
    // The range runs between the caret and the step's end, whichever way the step points.
    const qsizetype start = std::min(to, m_cursor);
    replaceRange(start, std::max(to, m_cursor) - start, QStringView(), kind);
}

void MemoEditor::replaceAll(QString text)
{
    if (m_readOnly)
        return;
    // Ending the step before and after recording keeps the replacement a step of its own, apart
    // from any typing around it.
    m_history.endStep();
    m_history.record(m_text.text(), 0, m_text.size(), text.size(), EditKind::Other, m_anchor,
                     m_cursor);
    m_history.endStep();
    setWholeText(std::move(text));
    // setWholeText put the caret at 0; cursorChanged is sent here whether or not it moved.
    emit cursorChanged();
}

void MemoEditor::moveSelectionTo(qsizetype position)
{
    const qsizetype start = selectionStart();
    const qsizetype end = selectionEnd();
    // A drop strictly inside the selection does nothing; one at either of its ends goes on.
    if (m_readOnly || !hasSelection() || (position > start && position < end))
        return;
    const QString moved = selectedText();
    m_history.endStep();
    // The removal and the insertion are recorded as one group, inside a step ended before it.
    m_history.beginGroup();
    replaceRange(start, end - start, QStringView(), EditKind::Other);
    // A drop after the selection shifts back by its length: selection 2 to 5 dropped at 9 goes in
    // at 6.
    if (position >= end)
        position -= end - start;
    // The caret is placed at the drop point first, so the insertion is recorded with the caret
    // there.
    setCursorState(position, position, false, -1);
    replaceRange(position, 0, moved, EditKind::Other);
    m_history.endGroup();
}

MemoEditor::Edit MemoEditor::apply(const Edit &edit)
{
    // The inverse removes what this edit puts in and puts back what it takes out, with the same
    // selection before. An edit that restores "ab" at 4 over nothing returns one that removes 2
    // characters at 4.
    Edit inverse{edit.position,       m_text.text().mid(edit.position, edit.insertedLength),
                 edit.removed.size(), edit.anchorBefore,
                 edit.cursorBefore,   EditKind::Other};
    // An edit over the whole text is put back through setWholeText.
    if (edit.position == 0 && edit.insertedLength == m_text.size())
        setWholeText(edit.removed);
    else
        changeText(edit.position, edit.insertedLength, edit.removed);
    return inverse;
}

void MemoEditor::takeBack(bool undo)
{
    if (m_readOnly || !(undo ? m_history.canUndo() : m_history.canRedo()))
        return;
    const qsizetype anchorBefore = m_anchor;
    const qsizetype cursorBefore = m_cursor;
    const MemoHistory::Step step = undo ? m_history.takeUndo() : m_history.takeRedo();
    MemoHistory::Step inverses;
    // The step's edits are applied in stored order, and their inverses form the step pushed onto
    // the opposite stack.
    for (const Edit &edit : step)
        inverses.push_back(apply(edit));
    if (undo) {
        // The selection as it was before the step.
        const Edit &first = step.back();
        // Undo restores the selection recorded with the step's back edit; redo puts the caret
        // after the text that its last edit puts in.
        placeAfterEdit(anchorBefore, cursorBefore, first.anchorBefore, first.cursorBefore);
        m_history.addRedo(std::move(inverses));
    } else {
        const Edit &last = step.back();
        const qsizetype end = last.position + last.removed.size();
        placeAfterEdit(anchorBefore, cursorBefore, end, end);
        m_history.addUndo(std::move(inverses));
    }
    // Closing the step keeps the next edit from joining the step just undone or redone.
    m_history.endStep();
}

void MemoEditor::undo()
{
    takeBack(true);
}

void MemoEditor::redo()
{
    takeBack(false);
}

} // namespace cellwright::ui
