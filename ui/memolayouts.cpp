/*
 * Lays out each row as one unwrapped QTextLayout line and translates between text positions and x
 * coordinates. Layouts are cached by the position where the row starts, and are made again once
 * forgotten or once the cache fills. Composing text from an input method is put into its row's
 * layout only, so layout indices after it differ from text positions by its length. The width of
 * the widest row laid out so far is tracked, and m_onWider is called when it grows.
 */
#include "ui/memolayouts.h"

#include <QTextLine>
#include <QTextOption>

namespace cellwright::ui {

namespace {

// Tab stops, every 80 pixels as in Qt's own text boxes.
constexpr qreal kTabStopDistance = 80;
// Laid-out rows kept; far more than a screen holds.
constexpr qsizetype kLayoutsKept = 512;

// A row as it is drawn: characters that would end a laid-out line inside
// the row are drawn as blanks, so the row stays one line and every position
// keeps its place.
QString displayText(QStringView row)
{
    QString text = row.toString();
    for (QChar &character : text) {
        if (character == QChar::LineSeparator || character == QChar::ParagraphSeparator)
            character = u' ';
    }
    return text;
}

} // namespace

void MemoLayouts::setFont(const QFont &font)
{
    m_font = font;
    // Widths measured with the old font no longer apply, so the widest row is measured again from
    // zero.
    m_widestRow = 0;
    forget();
}

void MemoLayouts::forget()
{
    m_layouts.clear();
}

void MemoLayouts::forgetRow(qsizetype row)
{
    // Guards against -1, which means there is no preedit row, and against rows that are gone.
    if (row >= 0 && row < m_text.rowCount())
        m_layouts.remove(m_text.rowStart(row));
}

const QTextLayout &MemoLayouts::layout(qsizetype row) const
{
    const qsizetype start = m_text.rowStart(row);
    if (const auto found = m_layouts.constFind(start); found != m_layouts.constEnd())
        return **found;
    // When the cache is full it is emptied whole, and later rows are laid out afresh.
    if (m_layouts.size() >= kLayoutsKept)
        m_layouts.clear();
    auto layout = std::make_shared<QTextLayout>(displayText(m_text.rowText(row)), m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabStopDistance);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (row == m_preeditRow && !m_preeditText.isEmpty()) {
        // For example, if the row starts at 100 and the caret is at 104, at is 4, and a preedit
        // format that starts at 0 is shifted to 4.
        const int at = int(m_preeditPosition - start);
        layout->setPreeditArea(at, m_preeditText);
        QList<QTextLayout::FormatRange> formats = m_preeditFormats;
        for (QTextLayout::FormatRange &range : formats)
            range.start += at;
        layout->setFormats(formats);
    }
    layout->beginLayout();
    QTextLine line = layout->createLine();
    // With NoWrap and a huge width, the whole row stays on a single line at the origin.
    line.setLineWidth(1e7);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    ++m_layoutCount;
    const qreal width = line.naturalTextWidth();
    // The widest width only grows here; only setFont resets it.
    if (width > m_widestRow) {
        m_widestRow = width;
        if (m_onWider)
            m_onWider();
    }
    // The reference lasts only as long as the cache entry; a later call that finds the cache full
    // drops the entry.
    return *m_layouts.insert(start, std::move(layout)).value();
}

int MemoLayouts::layoutIndex(qsizetype row, qsizetype position) const
{
    const qsizetype index = position - m_text.rowStart(row);
    // Positions after the caret are shifted past the composed text. For example, with a row start
    // of 100, preedit at 104 and text 2 long, position 106 gives index 8, while position 104 stays
    // at 4.
    if (row == m_preeditRow && position > m_preeditPosition)
        return int(index + m_preeditText.size());
    return int(index);
}

qreal MemoLayouts::x(qsizetype row, qsizetype position) const
{
    return layout(row).lineAt(0).cursorToX(layoutIndex(row, position));
}

qsizetype MemoLayouts::position(qsizetype row, qreal x) const
{
    const qsizetype start = m_text.rowStart(row);
    qsizetype index = layout(row).lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
    if (row == m_preeditRow && !m_preeditText.isEmpty()) {
        const qsizetype at = m_preeditPosition - start;
        // This is the reverse of layoutIndex: an index past the composed text is shifted back, and
        // an index inside it maps to the caret.
        if (index > at + m_preeditText.size())
            index -= m_preeditText.size();
        else if (index > at)
            index = at; // within the composed text: at the caret
    }
    return start + index;
}

bool MemoLayouts::isRightToLeft(qsizetype row) const
{
    // The direction is taken from the row's own text, not from its layout.
    return m_text.rowText(row).isRightToLeft();
}

qreal MemoLayouts::rowWidth(qsizetype row) const
{
    return layout(row).lineAt(0).naturalTextWidth();
}

void MemoLayouts::setPreedit(qsizetype row, qsizetype position, const QString &text,
                             const QList<QTextLayout::FormatRange> &formats)
{
    forgetRow(m_preeditRow);
    // An empty text means no preedit. The old row is forgotten before the change and the new row
    // after it, so both rows are laid out again.
    m_preeditRow = text.isEmpty() ? -1 : row;
    m_preeditPosition = position;
    m_preeditText = text;
    m_preeditFormats = formats;
    forgetRow(m_preeditRow);
}

void MemoLayouts::clearPreedit()
{
    if (m_preeditRow < 0)
        return;
    forgetRow(m_preeditRow);
    m_preeditRow = -1;
    m_preeditText.clear();
    m_preeditFormats.clear();
}

} // namespace cellwright::ui
