#pragma once

// The editing core of a text area: the caret and the selection, moving them
// by character, word, row, page and line, the edits a user makes, and Undo.
// It holds no widget, so every move and edit is tested without a window; the
// area (memo.h) routes keys and the mouse here, and draws what it holds.
//
// Moves behave as in Qt's own text boxes: a character step is a grapheme
// cluster (a letter with its marks, an emoji with its variation selector, a
// flag), Left and Right go visually in right-to-left text, word steps stop
// at blanks and punctuation as Qt's do, and no step crosses a line break
// without stopping at it. A line longer than a row is shown in pieces
// (memotext.h): steps run on across the pieces as within one row.

#include "ui/memohistory.h"
#include "ui/memolayouts.h"
#include "ui/memotext.h"

#include <QObject>
#include <QString>

#include <utility>

namespace cellwright::ui {

class MemoEditor final : public QObject
{
    Q_OBJECT

public:
    enum class Move
    {
        NextCharacter,
        PreviousCharacter,
        Right, // visually, as the arrow key
        Left,
        NextWord,
        PreviousWord,
        StartOfRow,
        EndOfRow,
        StartOfDocument,
        EndOfDocument,
    };
    enum class Removal
    {
        NextCharacter,     // Delete: the cluster after the caret
        PreviousCharacter, // Backspace: one character before it
        StartOfWord,
        EndOfWord,
        EndOfLine,
    };
    using EditKind = MemoHistory::Kind;

    MemoEditor(MemoText &text, MemoLayouts &layouts, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MemoEditor)

    const MemoText &text() const noexcept { return m_text; }
    MemoHistory &history() noexcept { return m_history; }
    const MemoHistory &history() const noexcept { return m_history; }

    bool isReadOnly() const noexcept { return m_readOnly; }
    void setReadOnly(bool readOnly) noexcept { m_readOnly = readOnly; }

    // ---- The caret and the selection, as positions in the text.
    qsizetype cursor() const noexcept { return m_cursor; }
    qsizetype anchor() const noexcept { return m_anchor; }
    qsizetype selectionStart() const noexcept { return std::min(m_anchor, m_cursor); }
    qsizetype selectionEnd() const noexcept { return std::max(m_anchor, m_cursor); }
    bool hasSelection() const noexcept { return m_anchor != m_cursor; }
    QString selectedText() const;
    // The caret stands where a long line is cut and is shown at the end of
    // the piece before (after End, or a click past a piece's end) rather
    // than at the start of the next.
    bool isAtRowEnd() const noexcept { return m_atRowEnd; }
    // The row the caret is shown in.
    qsizetype cursorRow() const;

    void setSelection(qsizetype anchor, qsizetype cursor, bool atRowEnd = false);
    void moveTo(qsizetype position, bool select, bool atRowEnd = false);
    void move(Move move, bool select);
    // Up and Down by `rows` (negative: up), aiming at the column the caret
    // had before the first of them. Past the first or last row the caret
    // stays in that row.
    void moveRows(qsizetype rows, bool select);
    void selectAll();
    // A double click: the word at the position, or beside the blanks there.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;
    // A triple click: the line at the position with its break.
    std::pair<qsizetype, qsizetype> lineAt(qsizetype position) const;

    // ---- What the program does: no Undo reaches past these.
    void setText(QString text);
    void appendText(QString text);

    // ---- What the user does: each can be undone. None changes a
    // read-only text.
    // Puts text where the selection is: typed, pasted or dropped.
    void insert(const QString &text, EditKind kind = EditKind::Other);
    // A line break, typed: typing after it is a step of its own.
    void insertLineBreak();
    void remove(Removal removal);
    void removeSelection();
    // Replaces the whole text as one step (a page opened or dropped); the
    // caret goes to the start.
    void replaceAll(QString text);
    // Moves the selected text to `position` as one step (a drag within the
    // area); the moved text ends up selected.
    void moveSelectionTo(qsizetype position);
    void undo();
    void redo();

    // ---- Where positions may stand.
    qsizetype nextCharacter(qsizetype position) const;
    qsizetype previousCharacter(qsizetype position) const;
    qsizetype nextWord(qsizetype position) const;
    qsizetype previousWord(qsizetype position) const;

signals:
    // The text is about to lose `removed` characters at `position`, and has
    // changed: `removed` at `position` gave way to `added`.
    void textAboutToChange(qsizetype position, qsizetype removed);
    void textChanged(qsizetype position, qsizetype removed, qsizetype added);
    // The caret or the other end of the selection moved.
    void cursorChanged();

private:
    using Edit = MemoHistory::Edit;

    void replaceRange(qsizetype position, qsizetype removed, QStringView inserted, EditKind kind);
    // Makes the change and gives the one that takes it back.
    Edit apply(const Edit &edit);
    void changeText(qsizetype position, qsizetype removed, QStringView inserted);
    void setWholeText(QString text);
    void takeBack(bool undo);
    void setCursorState(qsizetype anchor, qsizetype cursor, bool atRowEnd, qreal preferredX);
    // Puts the caret where an edit leaves it, telling of the move when it
    // differs from where the caret was before the edit.
    void placeAfterEdit(qsizetype anchorBefore, qsizetype cursorBefore, qsizetype anchor,
                        qsizetype cursor);

    qsizetype visualStep(bool right) const;
    qsizetype previousCodePoint(qsizetype position) const;
    qsizetype lineStartBefore(qsizetype position) const;
    qsizetype lineEndAfter(qsizetype position) const;
    bool isLineBreakAt(qsizetype position) const;
    bool continuesInNextRow(qsizetype row) const;

    MemoText &m_text;
    MemoLayouts &m_layouts;
    MemoHistory m_history;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    bool m_atRowEnd = false;
    qreal m_preferredX = -1; // where Up and Down aim, kept across short rows
    bool m_readOnly = false;
};

} // namespace cellwright::ui
