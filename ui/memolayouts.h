#pragma once

// How the rows of a text area are laid out: each row shaped once into a
// QTextLayout and kept while it stays in use, so that drawing, hit testing
// and moving the caret by row or visually never shape a row twice. It holds
// no widget: the area draws from it, and the editing core (memoeditor.h)
// asks it where positions lie.
//
// While an input method composes text, the row of the caret is laid out
// with that text shown at the caret; positions of the text stay the text's
// own, whatever is being composed.

#include "ui/memotext.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <memory>

namespace cellwright::ui {

class MemoLayouts final
{
public:
    explicit MemoLayouts(const MemoText &text) : m_text(text) {}
    Q_DISABLE_COPY_MOVE(MemoLayouts)

    const QFont &font() const noexcept { return m_font; }
    void setFont(const QFont &font);

    // The row laid out on one line, kept until the text or the font changes.
    const QTextLayout &layout(qsizetype row) const;
    // The text changed: every row is laid out again when next asked for.
    void forget();

    // Where a position of the row lies, and the position nearest to x.
    qreal x(qsizetype row, qsizetype position) const;
    qsizetype position(qsizetype row, qreal x) const;
    // Whether the row reads right to left (by its first strong character).
    bool isRightToLeft(qsizetype row) const;
    qreal rowWidth(qsizetype row) const;

    // The widest row laid out so far; `onWider` is called when it grows.
    qreal widestRow() const noexcept { return m_widestRow; }
    void resetWidestRow() noexcept { m_widestRow = 0; }
    void setWiderRowFound(std::function<void()> onWider) { m_onWider = std::move(onWider); }

    // Text an input method is composing, shown at `position` of `row` with
    // its formats (positions in `formats` are the composed text's own).
    void setPreedit(qsizetype row, qsizetype position, const QString &text,
                    const QList<QTextLayout::FormatRange> &formats);
    void clearPreedit();
    bool hasPreedit() const noexcept { return !m_preeditText.isEmpty(); }
    qsizetype preeditRow() const noexcept { return m_preeditRow; }
    qsizetype preeditPosition() const noexcept { return m_preeditPosition; }
    const QString &preeditText() const noexcept { return m_preeditText; }
    // A position of the row's text as an index of its layout, which also
    // holds the composed text.
    int layoutIndex(qsizetype row, qsizetype position) const;

    // Rows laid out since the start; for tests and the benchmark.
    qsizetype layoutCount() const noexcept { return m_layoutCount; }

private:
    void forgetRow(qsizetype row);

    const MemoText &m_text;
    QFont m_font;
    mutable QHash<qsizetype, std::shared_ptr<QTextLayout>> m_layouts;
    mutable qsizetype m_layoutCount = 0;
    mutable qreal m_widestRow = 0;
    std::function<void()> m_onWider;

    qsizetype m_preeditRow = -1;
    qsizetype m_preeditPosition = 0; // in the text, not in the row
    QString m_preeditText;
    QList<QTextLayout::FormatRange> m_preeditFormats;
};

} // namespace cellwright::ui
