/*
 * Answers a screen reader's questions about a Memo and tells it of the Memo's changes.
 * MemoAccessible reads the area's text, rows, caret and selection. For edits it drives the area's
 * MemoEditor directly, so a change made by a screen reader takes the same path and undo history as
 * one made with the keys. Word and sentence segments are found within one row and its neighbours
 * in the same line. MemoAnnouncer is called before each change, after it, and after each caret
 * move; it keeps the removed text between the first two calls and sends its events through one
 * listener shared by every area.
 */
#include "ui/memoaccessible.h"

#include "ui/memo.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace cellwright::ui {

namespace {

// Removed text kept to be told: more is announced by its place alone.
constexpr qsizetype kAnnouncedRemoval = qsizetype{1} << 16;

// Every announcement goes through this pointer: by default Qt's own updateAccessibility, which
// setListener replaces with a test's function.
MemoAnnouncer::Listener g_listener = &QAccessible::updateAccessibility;

// Qt calls a factory with the object's class name; returning null for any other class lets Qt look
// for another interface.
QAccessibleInterface *createAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String(Memo::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new MemoAccessible(static_cast<Memo *>(object));
    return nullptr;
}

} // namespace

MemoAccessible::MemoAccessible(Memo *memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

void MemoAccessible::install()
{
    // The local static's initializer runs only on the first call, so the factory is installed once
    // however often install() is called.
    static const bool installed = [] {
        QAccessible::installFactory(&createAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

Memo *MemoAccessible::memo() const
{
    return static_cast<Memo *>(widget());
}

void *MemoAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    // The editing interface is offered only while the area is editable, so a screen reader finds
    // no way to change a read-only area.
    if (type == QAccessible::EditableTextInterface && !memo()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !memo()->isReadOnly();
    state.readOnly = memo()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString MemoAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return memo()->text(); // shared, not copied
    return QAccessibleWidget::text(kind);
}

// ---- The text

int MemoAccessible::characterCount() const
{
    return int(memo()->text().size());
}

QString MemoAccessible::text(int startOffset, int endOffset) const
{
    const qsizetype size = memo()->text().size();
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, size);
    // A negative end means the end of the text; otherwise both ends are clamped into the text, and
    // the end is never before the start. With ten characters, (3, -1) gives characters 3 to 10,
    // and (8, 5) gives nothing.
    const qsizetype end = endOffset < 0 ? size : std::clamp<qsizetype>(endOffset, start, size);
    return memo()->text().mid(start, end - start);
}

std::pair<qsizetype, qsizetype> MemoAccessible::segmentAt(qsizetype offset,
                                                          QAccessible::TextBoundaryType type) const
{
    const MemoText &rows = memo()->rows();
    const qsizetype size = rows.size();
    offset = std::clamp<qsizetype>(offset, 0, size);
    const qsizetype row = rows.rowAt(offset);
    // The end of row r is the next row's start, after any break, or the text's end for the last
    // row.
    const auto nextRowStart = [&rows, size](qsizetype r) {
        return r + 1 < rows.rowCount() ? rows.rowStart(r + 1) : size;
    };
    switch (type) {
    case QAccessible::CharBoundary: {
        // At or past the end there is no character, only an empty segment at the end.
        if (offset >= size)
            return {size, size};
        // One grapheme cluster, or a CR LF pair as one, by the same rule as the caret's character
        // steps.
        return {offset, memo()->m_editor.nextCharacter(offset)};
    }
    case QAccessible::LineBoundary:
        // A row as it is shown, with the break that ends it.
        return {rows.rowStart(row), nextRowStart(row)};
    case QAccessible::ParagraphBoundary:
        // The whole line with its break, as a triple click selects it.
        return memo()->m_editor.lineAt(offset);
    case QAccessible::NoBoundary:
        return {0, size};
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        break;
    }
    // Words and sentences are found within the row and its neighbours in
    // the same line, never in a whole page.
    qsizetype from = row;
    // The window holds at most three rows: this one, the one before when this row continues it,
    // and the one after when that one continues this. A word cut at a piece boundary can then
    // still be found whole.
    if (from > 0 && !rows.rowBeginsLine(from))
        --from;
    qsizetype to = row;
    if (to + 1 < rows.rowCount() && !rows.rowBeginsLine(to + 1))
        ++to;
    const qsizetype windowStart = rows.rowStart(from);
    const qsizetype windowEnd = nextRowStart(to);
    const QStringView window = QStringView(rows.text()).mid(windowStart, windowEnd - windowStart);
    QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                 : QTextBoundaryFinder::Sentence,
                               window.data(), window.size());
    const qsizetype at = offset - windowStart;
    finder.setPosition(at);
    // The finder gives -1 where there is no boundary in that direction, and such an end falls back
    // to the window's edge below. In the window "foo bar" at offset 5, start is 4 and end is 7.
    qsizetype start = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    finder.setPosition(at);
    qsizetype end = finder.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = window.size();
    return {windowStart + start, windowStart + end};
}

QString MemoAccessible::segmentText(std::pair<qsizetype, qsizetype> segment, int *startOffset,
                                    int *endOffset) const
{
    *startOffset = int(segment.first);
    *endOffset = int(segment.second);
    return memo()->text().mid(segment.first, segment.second - segment.first);
}

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                     int *startOffset, int *endOffset) const
{
    return segmentText(segmentAt(offset, boundaryType), startOffset, endOffset);
}

QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const
{
    const auto at = segmentAt(offset, boundaryType);
    // A segment that begins the text has nothing before it. Otherwise the answer is the segment
    // holding the character just before this one's start.
    if (at.first <= 0) {
        *startOffset = *endOffset = 0;
        return QString();
    }
    return segmentText(segmentAt(at.first - 1, boundaryType), startOffset, endOffset);
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int *startOffset, int *endOffset) const
{
    const auto at = segmentAt(offset, boundaryType);
    const qsizetype size = memo()->text().size();
    // Likewise, a segment that ends the text has nothing after it. Otherwise the answer is the
    // segment that starts where this one ends.
    if (at.second >= size) {
        *startOffset = *endOffset = int(size);
        return QString();
    }
    return segmentText(segmentAt(at.second, boundaryType), startOffset, endOffset);
}

QString MemoAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // Plain text: the same, no attributes, everywhere.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

// ---- The caret and the selection

int MemoAccessible::cursorPosition() const
{
    return int(memo()->cursorPosition());
}

void MemoAccessible::setCursorPosition(int position)
{
    memo()->setCursorPosition(position);
}

int MemoAccessible::selectionCount() const
{
    return memo()->hasSelection() ? 1 : 0;
}

void MemoAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !memo()->hasSelection())
        return;
    *startOffset = int(std::min(memo()->anchorPosition(), memo()->cursorPosition()));
    *endOffset = int(std::max(memo()->anchorPosition(), memo()->cursorPosition()));
}

void MemoAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void MemoAccessible::removeSelection(int selectionIndex)
{
    // Placing the caret where it stands drops the selection and leaves the caret in place.
    if (selectionIndex == 0)
        memo()->setCursorPosition(memo()->cursorPosition());
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        memo()->setSelection(startOffset, endOffset);
}

// ---- Places

QRect MemoAccessible::characterRect(int offset) const
{
    const QRect local = memo()->characterRect(offset);
    return QRect(memo()->mapToGlobal(local.topLeft()), local.size());
}

int MemoAccessible::offsetAtPoint(const QPoint &point) const
{
    return int(memo()->positionAt(memo()->mapFromGlobal(point)));
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Only the start of the range is scrolled into view.
    Q_UNUSED(endIndex);
    memo()->showPosition(startIndex);
}

// ---- Edits

void MemoAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void MemoAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void MemoAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (memo()->isReadOnly())
        return;
    // Selecting the range and inserting over it sends the edit through the editor, so it is
    // recorded and announced like an edit made with the keys.
    MemoEditor &editor = memo()->m_editor;
    editor.setSelection(startOffset, endOffset);
    editor.insert(text);
}

// ---- Announcements

void MemoAnnouncer::setListener(Listener listener)
{
    g_listener = listener ? listener : &QAccessible::updateAccessibility;
}

void MemoAnnouncer::announce(QAccessibleEvent &event)
{
    g_listener(&event);
}

bool MemoAnnouncer::isHeard()
{
    // A custom listener always hears. Qt's own hears only while Qt reports an active accessibility
    // client; otherwise nothing is copied or announced.
    return g_listener != &QAccessible::updateAccessibility || QAccessible::isActive();
}

void MemoAnnouncer::textAboutToChange(qsizetype position, qsizetype removed)
{
    // What a change takes out is told as it was, when that is a few pages at
    // most; a page replaced whole goes unnamed, as Qt's own text boxes do it.
    m_removed.clear();
    // Because m_removed is cleared first, a change too large to copy, or one made while nobody
    // listens, never reports an earlier change's text.
    if (isHeard() && removed <= kAnnouncedRemoval)
        m_removed = m_memo.text().mid(position, removed);
}

void MemoAnnouncer::textChanged(qsizetype position, qsizetype removed, qsizetype added)
{
    if (!isHeard())
        return;
    // The kept removal is taken out, so the next change starts empty. The counts choose the event:
    // replacing 3 characters with 5 sends an update, removing 3 a removal, adding 5 an insertion,
    // and 0 and 0 nothing.
    const QString removedText = std::exchange(m_removed, QString());
    // The added text is shared, not copied, when it is the whole text.
    const QString addedText = m_memo.text().mid(position, added);
    if (removed > 0 && added > 0) {
        QAccessibleTextUpdateEvent event(&m_memo, int(position), removedText, addedText);
        announce(event);
    } else if (removed > 0) {
        QAccessibleTextRemoveEvent event(&m_memo, int(position), removedText);
        announce(event);
    } else if (added > 0) {
        QAccessibleTextInsertEvent event(&m_memo, int(position), addedText);
        announce(event);
    }
}

void MemoAnnouncer::cursorChanged()
{
    const qsizetype anchor = m_memo.anchorPosition();
    const qsizetype cursor = m_memo.cursorPosition();
    // Ordered pairs are compared, so swapping anchor and caret over the same range is no selection
    // change. Anchor 2 and caret 5 becoming anchor 5 and caret 2 sends only a caret event, at 2.
    const bool selectionChanged =
        std::minmax(anchor, cursor) != std::minmax(m_lastAnchor, m_lastCursor);
    // The last values are stored even while nobody listens, so the first comparison after a
    // listener arrives is made against the current selection.
    m_lastAnchor = anchor;
    m_lastCursor = cursor;
    if (!isHeard())
        return;
    if (selectionChanged) {
        QAccessibleTextSelectionEvent event(&m_memo, int(std::min(anchor, cursor)),
                                            int(std::max(anchor, cursor)));
        announce(event);
    }
    QAccessibleTextCursorEvent event(&m_memo, int(cursor));
    announce(event);
}

} // namespace cellwright::ui
