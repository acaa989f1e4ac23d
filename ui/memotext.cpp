#include "ui/memotext.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cellwright::ui {

namespace {

bool isBreakCharacter(QChar character) noexcept
{
    return character == u'\n' || character == u'\r';
}

bool isBreakUnit(char16_t unit) noexcept
{
    return unit <= u'\r' && (unit == u'\n' || unit == u'\r');
}

// The first line break in [from, to), or `to`. Pasting a page of a hundred
// megabytes goes through every character here once, so eight are looked at
// a step: only units up to CR (tabs mostly) are looked at one by one.
qsizetype findBreak(const QChar *text, qsizetype from, qsizetype to) noexcept
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text);
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi16(u'\r');
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= to; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        // Saturating subtraction leaves 0 exactly for the units up to CR.
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(block, carriageReturn), zero);
        if (_mm_movemask_epi8(low) == 0)
            continue;
        for (qsizetype k = i; k < i + 8; ++k) {
            if (isBreakUnit(units[k]))
                return k;
        }
    }
#endif
    for (; i < to; ++i) {
        if (isBreakUnit(units[i]))
            return i;
    }
    return to;
}

bool splitsSurrogatePair(const QChar *text, qsizetype position) noexcept
{
    return text[position - 1].isHighSurrogate() && text[position].isLowSurrogate();
}

// Where a piece that would end at `cut` ends instead: never between the
// halves of a surrogate pair, nor between a letter and the marks that
// combine with it, as long as such a boundary lies within reach. A longer
// run of marks (or of anything else that never begins a character) has no
// boundary to look for: it is cut where it stands, so that every piece
// stays about a row long and a line of such a run costs what any line does.
qsizetype characterBoundaryBefore(const QChar *text, qsizetype start, qsizetype cut) noexcept
{
    const qsizetype reach = std::max(start + 1, cut - MemoText::kCutLookBack);
    for (qsizetype boundary = cut; boundary > reach; --boundary) {
        if (!text[boundary].isMark() && !splitsSurrogatePair(text, boundary))
            return boundary;
    }
    // A high surrogate begins a character, so a pair at the cut always
    // finds its boundary just before it, within reach.
    return cut;
}

// Whether a text or a row list that shrank holds far more memory than it
// needs: more than twice its size, and more than a little. Trimmed only once
// it has halved again, a text deleted key by key is copied seldom.
bool holdsTooMuch(qsizetype size, qsizetype capacity) noexcept
{
    constexpr qsizetype kSpare = qsizetype{1} << 16;
    return capacity - size > kSpare && capacity / 2 > size;
}

} // namespace

MemoText::MemoText()
{
    m_rowStarts.push_back(0);
}

void MemoText::setText(QString text)
{
    m_text = std::move(text);
    // A fresh list: the old one may hold the rows of a far longer text.
    std::vector<qsizetype> rows;
    addRows(0, m_text.size(), true, rows);
    m_rowStarts = std::move(rows);
}

void MemoText::replace(qsizetype position, qsizetype removed, QStringView inserted)
{
    Q_ASSERT(position >= 0 && removed >= 0 && position + removed <= size());
    // The rows of every line the change touches are made anew: from the line
    // before the change (a CR LF may form or part where it begins) through
    // the line in which it ends. Found in the old text, before it changes.
    const qsizetype firstRow = firstRowOfLine(rowAt(position > 0 ? position - 1 : 0));
    qsizetype endRow = rowAt(position + removed) + 1;
    while (endRow < rowCount() && !rowBeginsLine(endRow))
        ++endRow;

    if (inserted.data() >= m_text.constData() && inserted.data() < m_text.constData() + size()) {
        const QString copy = inserted.toString(); // a piece of the text itself
        m_text.replace(position, removed, copy);
    } else if (position == size()) {
        m_text.append(inserted.data(), inserted.size());
    } else {
        m_text.replace(position, removed, inserted.data(), inserted.size());
    }

    const qsizetype delta = inserted.size() - removed;
    const bool toTheEnd = endRow >= rowCount();
    const qsizetype regionEnd = toTheEnd ? size() : rowStart(endRow) + delta;
    std::vector<qsizetype> rows;
    addRows(rowStart(firstRow), regionEnd, toTheEnd, rows);

    const auto first = m_rowStarts.begin() + firstRow;
    const qsizetype oldCount = endRow - firstRow;
    const qsizetype newCount = qsizetype(rows.size());
    if (newCount > oldCount)
        m_rowStarts.insert(first + oldCount, std::size_t(newCount - oldCount), 0);
    else
        m_rowStarts.erase(first + newCount, first + oldCount);
    std::copy(rows.begin(), rows.end(), m_rowStarts.begin() + firstRow);
    if (delta != 0) {
        for (auto row = m_rowStarts.begin() + firstRow + newCount; row != m_rowStarts.end(); ++row)
            *row += delta;
    }
    // A page of a hundred megabytes selected and typed over would otherwise
    // keep its memory for one character.
    if (holdsTooMuch(m_text.size(), m_text.capacity()))
        m_text.squeeze();
    if (holdsTooMuch(rowCount(), qsizetype(m_rowStarts.capacity())))
        m_rowStarts.shrink_to_fit();
}

qsizetype MemoText::rowEnd(qsizetype row) const
{
    if (row + 1 >= rowCount())
        return size();
    const qsizetype next = rowStart(row + 1);
    return next - breakLengthBefore(next);
}

QStringView MemoText::rowText(qsizetype row) const
{
    const qsizetype start = rowStart(row);
    return QStringView(m_text).sliced(start, rowEnd(row) - start);
}

bool MemoText::rowBeginsLine(qsizetype row) const
{
    return isLineStart(rowStart(row));
}

qsizetype MemoText::rowAt(qsizetype position) const
{
    const auto after = std::upper_bound(m_rowStarts.begin(), m_rowStarts.end(), position);
    return qsizetype(after - m_rowStarts.begin()) - 1;
}

qsizetype MemoText::longestRow() const
{
    qsizetype longest = 0;
    qsizetype longestLength = -1;
    for (qsizetype row = 0; row < rowCount(); ++row) {
        const qsizetype length = rowEnd(row) - rowStart(row);
        if (length > longestLength) {
            longest = row;
            longestLength = length;
        }
    }
    return longest;
}

qsizetype MemoText::breakLengthBefore(qsizetype position) const
{
    if (position <= 0 || !isBreakCharacter(m_text.at(position - 1)))
        return 0;
    if (m_text.at(position - 1) == u'\n' && position >= 2 && m_text.at(position - 2) == u'\r')
        return 2;
    return 1;
}

bool MemoText::isInsideLineBreak(qsizetype position) const
{
    return position > 0 && position < size() && m_text.at(position - 1) == u'\r' &&
           m_text.at(position) == u'\n';
}

bool MemoText::isLineStart(qsizetype position) const
{
    // A piece never begins after a break character: the pieces are cut
    // inside a line, and a line holds none.
    return position == 0 || isBreakCharacter(m_text.at(position - 1));
}

qsizetype MemoText::firstRowOfLine(qsizetype row) const
{
    while (row > 0 && !rowBeginsLine(row))
        --row;
    return row;
}

void MemoText::addRows(qsizetype from, qsizetype to, bool toTheEnd,
                       std::vector<qsizetype> &rows) const
{
    const QChar *text = m_text.constData();
    qsizetype lineStart = from;
    for (;;) {
        const qsizetype lineBreak = findBreak(text, lineStart, to);
        if (lineBreak == to) {
            // The text's last line; any other region ends with a break.
            addPieces(lineStart, to, rows);
            return;
        }
        addPieces(lineStart, lineBreak, rows);
        lineStart = lineBreak + 1;
        if (text[lineBreak] == u'\r' && lineStart < size() && text[lineStart] == u'\n')
            ++lineStart;
        if (lineStart >= to) {
            // A text that ends with a line break ends with an empty line.
            if (toTheEnd)
                rows.push_back(lineStart);
            return;
        }
    }
}

void MemoText::addPieces(qsizetype lineStart, qsizetype lineEnd, std::vector<qsizetype> &rows) const
{
    const QChar *text = m_text.constData();
    rows.push_back(lineStart);
    qsizetype start = lineStart;
    while (lineEnd - start > kRowLength) {
        qsizetype cut = start + kRowLength;
        for (qsizetype i = cut; i > cut - kCutLookBack; --i) {
            if (text[i - 1] == u'>' || text[i - 1] == u' ') {
                cut = i;
                break;
            }
        }
        cut = characterBoundaryBefore(text, start, cut);
        rows.push_back(cut);
        start = cut;
    }
}

} // namespace cellwright::ui
