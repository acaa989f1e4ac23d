#pragma once

// The text of a memo (the window's input or output area) and the rows it is
// shown in. The text is kept exactly as typed, pasted or appended; the rows
// are only how it is drawn. A line (text between line breaks: LF, CR LF or
// CR) is one row, unless it is longer than kRowLength characters: then it is
// shown in pieces, one row each, so that no row ever has to be laid out
// whole. A page saved on one line of megabytes would otherwise be shaped
// again every time any part of it is drawn. Selecting and copying across the
// pieces gives the text itself, with no break between them.
//
// Edits touch only the rows of the lines they change; the rows after them
// move by the edit's length. So typing in a page of a hundred megabytes, or
// in one line of ten, costs a small fraction of a second.

#include <QString>
#include <QStringView>

#include <vector>

namespace cellwright::ui {

class MemoText final
{
public:
    // The longest row, in UTF-16 units. A row of this length is laid out in
    // well under a millisecond, so a screen of them draws at once.
    static constexpr qsizetype kRowLength = 1000;
    // A long line is cut after a tag's ">" or a blank when one stands within
    // this many characters before the cut, so pieces of markup read as whole
    // tags; and where a character begins within this many, so that a
    // letter keeps its marks. A run of marks longer than this is cut inside.
    static constexpr qsizetype kCutLookBack = 120;

    MemoText();

    const QString &text() const noexcept { return m_text; }
    qsizetype size() const noexcept { return m_text.size(); }
    bool isEmpty() const noexcept { return m_text.isEmpty(); }

    // Replaces the whole text; takes a pasted or converted text without
    // copying it.
    void setText(QString text);
    // Replaces `removed` characters at `position` with `inserted`.
    void replace(qsizetype position, qsizetype removed, QStringView inserted);
    void append(QStringView text) { replace(size(), 0, text); }

    // Rows: at least one, also for the empty text.
    qsizetype rowCount() const noexcept { return qsizetype(m_rowStarts.size()); }
    qsizetype rowStart(qsizetype row) const { return m_rowStarts[std::size_t(row)]; }
    // Where the row's characters end: before the line break, or where the
    // next piece of the same line begins.
    qsizetype rowEnd(qsizetype row) const;
    QStringView rowText(qsizetype row) const;
    // Whether the row begins a line (and is not the next piece of one).
    bool rowBeginsLine(qsizetype row) const;
    // The row a caret at `position` is shown in: where a long line is cut,
    // the position belongs to the piece that begins there.
    qsizetype rowAt(qsizetype position) const;
    // The row with the most characters (its first, when several are).
    qsizetype longestRow() const;
    // Row starts the memory held for them has room for; for tests.
    qsizetype rowCapacity() const noexcept { return qsizetype(m_rowStarts.capacity()); }

    // The length of the line break that ends at `position` (0, 1 or 2):
    // the break before a line that begins there.
    qsizetype breakLengthBefore(qsizetype position) const;
    // Whether `position` lies inside a CR LF, where no caret may stand.
    bool isInsideLineBreak(qsizetype position) const;

private:
    bool isLineStart(qsizetype position) const;
    qsizetype firstRowOfLine(qsizetype row) const;
    // Appends the row starts of the text from `from` (a line start) up to
    // `to`, the start at `from` included: to the line that begins at `to`,
    // or to the end of the text (`toTheEnd`).
    void addRows(qsizetype from, qsizetype to, bool toTheEnd, std::vector<qsizetype> &rows) const;
    void addPieces(qsizetype lineStart, qsizetype lineEnd, std::vector<qsizetype> &rows) const;

    QString m_text;
    std::vector<qsizetype> m_rowStarts;
};

} // namespace cellwright::ui
