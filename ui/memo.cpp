#include "ui/memo.h"

#include "ui/busycursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLine>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace cellwright::ui {

namespace {

// Space between the frame and the text, as a plain text box leaves it.
constexpr int kMargin = 4;
// Tab stops, every 80 pixels as in Qt's own text boxes.
constexpr qreal kTabStopDistance = 80;
// Laid-out rows kept; far more than a screen holds.
constexpr qsizetype kLayoutsKept = 512;

enum class CharacterClass
{
    Blank,
    Word,
    Other
};

CharacterClass characterClass(QChar character) noexcept
{
    if (character.isSpace())
        return CharacterClass::Blank;
    if (character.isLetterOrNumber() || character.isMark() || character == u'_')
        return CharacterClass::Word;
    return CharacterClass::Other;
}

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

// What a key may type: printable text, typed without Ctrl (Ctrl with Alt
// is AltGr on some keyboards).
bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// The keys the area takes for itself, before any shortcut of the window.
constexpr std::array kEditingKeys{
    QKeySequence::Copy,
    QKeySequence::SelectAll,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToNextLine,
    QKeySequence::MoveToPreviousLine,
    QKeySequence::MoveToNextPage,
    QKeySequence::MoveToPreviousPage,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectNextLine,
    QKeySequence::SelectPreviousLine,
    QKeySequence::SelectNextPage,
    QKeySequence::SelectPreviousPage,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
    QKeySequence::Cut,
    QKeySequence::Paste,
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::Delete,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
};

bool isEditingKey(QKeyEvent *event, bool readOnly)
{
    for (const QKeySequence::StandardKey key : kEditingKeys) {
        if (event->matches(key))
            return true;
    }
    if (readOnly)
        return false;
    // A letter with Alt or Ctrl is the window's (Alt+O opens a menu); only
    // what is typed plainly is the area's.
    const Qt::KeyboardModifiers plain =
        Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
    if (event->modifiers() & ~plain)
        return false;
    const int key = event->key();
    return key == Qt::Key_Backspace || key == Qt::Key_Tab || isTypedText(event);
}

} // namespace

Memo::Memo(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    updateScrollBars();
}

Memo::~Memo() = default;

void Memo::setText(QString text)
{
    m_text.setText(std::move(text));
    m_history.clear();
    m_anchor = m_cursor = 0;
    m_atRowEnd = false;
    m_preferredX = -1;
    m_widestRow = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    afterTextChange();
}

void Memo::replaceText(QString text)
{
    m_history.endStep();
    m_history.record(this->text(), 0, m_text.size(), text.size(), EditKind::Other, m_anchor,
                     m_cursor);
    m_text.setText(std::move(text));
    m_anchor = m_cursor = 0;
    m_widestRow = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    afterTextChange();
}

void Memo::appendText(QString text)
{
    if (text.isEmpty())
        return;
    if (m_text.isEmpty())
        m_text.setText(std::move(text));
    else
        m_text.append(text);
    // Undo works on the user's edits; a change by the program ends them.
    m_history.clear();
    forgetLayouts();
    updateScrollBars();
    viewport()->update();
    emit textChanged();
}

void Memo::setReadOnly(bool readOnly)
{
    // The pointer stays an I-beam: read-only text can still be selected.
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

void Memo::setSelection(qsizetype anchor, qsizetype cursor)
{
    const auto valid = [this](qsizetype position) {
        position = std::clamp<qsizetype>(position, 0, m_text.size());
        return m_text.isInsideLineBreak(position) ? position - 1 : position;
    };
    m_anchor = valid(anchor);
    m_cursor = valid(cursor);
    m_atRowEnd = false;
    m_preferredX = -1;
    m_history.endStep();
    ensureCursorVisible();
    viewport()->update();
    restartBlinking();
}

QString Memo::selectedText() const
{
    const qsizetype start = std::min(m_anchor, m_cursor);
    // The whole text is shared, not copied.
    return text().mid(start, std::max(m_anchor, m_cursor) - start);
}

qsizetype Memo::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

void Memo::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void Memo::cut()
{
    if (m_readOnly || !hasSelection())
        return;
    copy();
    replaceSelection(QString());
}

void Memo::paste()
{
    if (m_readOnly)
        return;
    const QMimeData *source = QGuiApplication::clipboard()->mimeData();
    if (source && canInsertFromMimeData(source))
        insertFromMimeData(source);
}

void Memo::selectAll()
{
    m_anchor = 0;
    m_cursor = m_text.size();
    m_atRowEnd = false;
    m_history.endStep();
    ensureCursorVisible();
    viewport()->update();
}

void Memo::undo()
{
    if (!m_history.canUndo() || m_readOnly)
        return;
    const Edit edit = m_history.takeUndo();
    Edit inverse = applyEdit(edit);
    inverse.anchorBefore = edit.anchorBefore;
    inverse.cursorBefore = edit.cursorBefore;
    m_history.addRedo(std::move(inverse));
    m_anchor = edit.anchorBefore;
    m_cursor = edit.cursorBefore;
    afterTextChange();
}

void Memo::redo()
{
    if (!m_history.canRedo() || m_readOnly)
        return;
    const Edit edit = m_history.takeRedo();
    Edit inverse = applyEdit(edit);
    inverse.anchorBefore = edit.anchorBefore;
    inverse.cursorBefore = edit.cursorBefore;
    m_history.addUndo(std::move(inverse));
    m_anchor = m_cursor = edit.position + edit.removed.size();
    afterTextChange();
}

bool Memo::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void Memo::insertFromMimeData(const QMimeData *source)
{
    insertText(source->text());
}

void Memo::insertText(const QString &text)
{
    // Nothing to insert leaves the selection where it is, also for a drop.
    if (text.isEmpty())
        return;
    if (m_dropInsertPosition >= 0)
        setCursorPosition(m_dropInsertPosition);
    BusyCursor busy(text.size() >= BusyCursor::kLongWork);
    replaceSelection(text);
    busy.finish();
}

QMimeData *Memo::createMimeDataFromSelection() const
{
    // The clipboard or the drag takes it over.
    auto *data = new QMimeData;
    data->setText(selectedText());
    return data;
}

void Memo::replaceSelection(const QString &text, EditKind kind)
{
    const qsizetype start = std::min(m_anchor, m_cursor);
    const qsizetype end = std::max(m_anchor, m_cursor);
    if (start == 0 && end == m_text.size() && kind == EditKind::Other) {
        // A page pasted over everything (or into the empty area) is taken
        // as it is, without a copy.
        m_history.record(this->text(), 0, m_text.size(), text.size(), kind, m_anchor, m_cursor);
        m_text.setText(text);
        m_widestRow = 0;
        m_anchor = m_cursor = text.size();
        afterTextChange();
        return;
    }
    replaceRange(start, end - start, text, kind);
}

void Memo::replaceRange(qsizetype position, qsizetype removed, QStringView inserted, EditKind kind)
{
    if (removed == 0 && inserted.isEmpty())
        return;
    m_history.record(text(), position, removed, inserted.size(), kind, m_anchor, m_cursor);
    m_text.replace(position, removed, inserted);
    m_anchor = m_cursor = position + inserted.size();
    afterTextChange();
}

Memo::Edit Memo::applyEdit(const Edit &edit)
{
    Edit inverse{
        edit.position,  text().mid(edit.position, edit.insertedLength), edit.removed.size(), 0, 0,
        EditKind::Other};
    if (edit.position == 0 && edit.insertedLength == m_text.size()) {
        m_text.setText(edit.removed);
        m_widestRow = 0;
    } else {
        m_text.replace(edit.position, edit.insertedLength, edit.removed);
    }
    m_history.endStep();
    m_atRowEnd = false;
    return inverse;
}

void Memo::deleteTo(qsizetype position, EditKind kind)
{
    if (hasSelection()) {
        replaceSelection(QString(), EditKind::Other);
        return;
    }
    const qsizetype start = std::min(position, m_cursor);
    const qsizetype end = std::max(position, m_cursor);
    replaceRange(start, end - start, QStringView(), kind);
}

void Memo::afterTextChange()
{
    m_atRowEnd = false;
    m_preferredX = -1;
    forgetLayouts();
    updateScrollBars();
    ensureCursorVisible();
    viewport()->update();
    restartBlinking();
    emit textChanged();
}

// ---- Keys

bool Memo::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isEditingKey(key, m_readOnly)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool Memo::focusNextPrevChild(bool next)
{
    // Tab types a tab where the area takes tabs.
    if (!m_tabChangesFocus && !m_readOnly)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void Memo::keyPressEvent(QKeyEvent *event)
{
    if (handleMove(event))
        return;
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (!m_readOnly && handleEditKey(event))
        return;
    event->ignore();
}

bool Memo::handleMove(QKeyEvent *event)
{
    struct Move
    {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
    };
    static constexpr std::array kMoves{
        Move{QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        Move{QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        Move{QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
        Move{QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
        Move{QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        Move{QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
        Move{QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        Move{QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
        Move{QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        Move{QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        Move{QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        Move{QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    const auto found = std::find_if(kMoves.begin(), kMoves.end(), [event](const Move &move) {
        return event->matches(move.move) || event->matches(move.select);
    });
    if (found == kMoves.end())
        return false;
    const bool select = event->matches(found->select);
    const qsizetype start = std::min(m_anchor, m_cursor);
    const qsizetype end = std::max(m_anchor, m_cursor);

    switch (found->move) {
    case QKeySequence::MoveToNextChar:
        // Without Shift, a selection collapses to its end first.
        moveCursor(!select && hasSelection() ? end : nextPosition(m_cursor), select);
        break;
    case QKeySequence::MoveToPreviousChar:
        moveCursor(!select && hasSelection() ? start : previousPosition(m_cursor), select);
        break;
    case QKeySequence::MoveToNextWord:
        moveCursor(nextWord(m_cursor), select);
        break;
    case QKeySequence::MoveToPreviousWord:
        moveCursor(previousWord(m_cursor), select);
        break;
    case QKeySequence::MoveToNextLine:
        moveCursor(rowDown(1), select, true);
        break;
    case QKeySequence::MoveToPreviousLine:
        moveCursor(rowDown(-1), select, true);
        break;
    case QKeySequence::MoveToNextPage:
    case QKeySequence::MoveToPreviousPage: {
        const int rows =
            found->move == QKeySequence::MoveToNextPage ? visibleRowCount() : -visibleRowCount();
        const qsizetype target = rowDown(rows);
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rows);
        moveCursor(target, select, true);
        break;
    }
    case QKeySequence::MoveToStartOfLine:
        moveCursor(m_text.rowStart(cursorRow()), select);
        break;
    case QKeySequence::MoveToEndOfLine: {
        const qsizetype row = cursorRow();
        moveCursor(m_text.rowEnd(row), select);
        // The end of a piece is the start of the next one; the caret stays
        // at the end of this row.
        m_atRowEnd = row + 1 < m_text.rowCount() && !m_text.rowBeginsLine(row + 1);
        ensureCursorVisible();
        break;
    }
    case QKeySequence::MoveToStartOfDocument:
        moveCursor(0, select);
        break;
    case QKeySequence::MoveToEndOfDocument:
        moveCursor(m_text.size(), select);
        break;
    default:
        return false;
    }
    return true;
}

bool Memo::handleEditKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Delete)) {
        deleteTo(nextPosition(m_cursor), EditKind::Deleting);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        deleteTo(previousWord(m_cursor), EditKind::Other);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        deleteTo(nextWord(m_cursor), EditKind::Other);
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        replaceSelection(QStringLiteral("\n"), EditKind::Typing);
    } else if (event->key() == Qt::Key_Backspace &&
               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        deleteTo(previousCharacter(m_cursor), EditKind::Deleting);
    } else if (event->key() == Qt::Key_Tab && !(event->modifiers() & ~Qt::KeypadModifier)) {
        replaceSelection(QStringLiteral("\t"), EditKind::Typing);
    } else if (isTypedText(event)) {
        replaceSelection(event->text(), EditKind::Typing);
    } else {
        return false;
    }
    return true;
}

void Memo::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    if (event->replacementLength() > 0 && !hasSelection()) {
        const qsizetype from =
            std::clamp<qsizetype>(m_cursor + event->replacementStart(), 0, m_text.size());
        const qsizetype to =
            std::clamp<qsizetype>(from + event->replacementLength(), from, m_text.size());
        m_anchor = from;
        m_cursor = to;
    }
    if (!event->commitString().isEmpty() || hasSelection())
        replaceSelection(event->commitString(), EditKind::Typing);
    event->accept();
}

QVariant Memo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype row = cursorRow();
    const qsizetype rowStart = m_text.rowStart(row);
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImCursorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_cursor - rowStart);
    case Qt::ImAnchorPosition:
        return int(std::clamp(m_anchor - rowStart, qsizetype{0}, m_text.rowEnd(row) - rowStart));
    case Qt::ImSurroundingText:
        return m_text.rowText(row).toString();
    case Qt::ImCurrentSelection: {
        // An input method wants a word or two, never a page.
        const QString selected =
            hasSelection() && std::abs(m_cursor - m_anchor) <= 1000 ? selectedText() : QString();
        return selected;
    }
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Moving the caret

void Memo::moveCursor(qsizetype position, bool select, bool keepColumn)
{
    if (keepColumn && m_preferredX < 0)
        m_preferredX = cursorX(m_cursor);
    const qreal preferredX = keepColumn ? m_preferredX : -1;
    m_cursor = position;
    if (!select)
        m_anchor = position;
    m_atRowEnd = false;
    m_preferredX = preferredX;
    m_history.endStep();
    ensureCursorVisible();
    viewport()->update();
    restartBlinking();
}

qsizetype Memo::cursorRow() const
{
    const qsizetype row = m_text.rowAt(m_cursor);
    if (m_atRowEnd && row > 0 && m_cursor == m_text.rowStart(row) && !m_text.rowBeginsLine(row))
        return row - 1;
    return row;
}

qsizetype Memo::nextPosition(qsizetype position) const
{
    if (position >= m_text.size())
        return m_text.size();
    const qsizetype row = m_text.rowAt(position);
    const qsizetype start = m_text.rowStart(row);
    if (position < m_text.rowEnd(row))
        return start + layout(row).nextCursorPosition(int(position - start));
    // At the end of a line: over its break.
    const QString &text = m_text.text();
    const bool crLf =
        text.at(position) == u'\r' && position + 1 < text.size() && text.at(position + 1) == u'\n';
    return position + (crLf ? 2 : 1);
}

qsizetype Memo::previousPosition(qsizetype position) const
{
    if (position <= 0)
        return 0;
    qsizetype row = m_text.rowAt(position);
    if (position == m_text.rowStart(row)) {
        if (m_text.rowBeginsLine(row))
            return position - m_text.breakLengthBefore(position);
        --row; // a piece boundary: into the piece before
    }
    const qsizetype start = m_text.rowStart(row);
    return start + layout(row).previousCursorPosition(int(position - start));
}

qsizetype Memo::previousCharacter(qsizetype position) const
{
    // Backspace takes one character: the pair that encodes it, or a CR LF.
    if (position <= 0)
        return 0;
    const qsizetype breakLength = m_text.breakLengthBefore(position);
    if (breakLength > 0)
        return position - breakLength;
    const QString &text = m_text.text();
    if (position >= 2 && text.at(position - 1).isLowSurrogate() &&
        text.at(position - 2).isHighSurrogate())
        return position - 2;
    return position - 1;
}

qsizetype Memo::nextWord(qsizetype position) const
{
    const QString &text = m_text.text();
    const qsizetype size = text.size();
    if (position < size) {
        const CharacterClass first = characterClass(text.at(position));
        if (first != CharacterClass::Blank) {
            while (position < size && characterClass(text.at(position)) == first)
                ++position;
        }
    }
    while (position < size && characterClass(text.at(position)) == CharacterClass::Blank)
        ++position;
    return position;
}

qsizetype Memo::previousWord(qsizetype position) const
{
    const QString &text = m_text.text();
    while (position > 0 && characterClass(text.at(position - 1)) == CharacterClass::Blank)
        --position;
    if (position > 0) {
        const CharacterClass last = characterClass(text.at(position - 1));
        while (position > 0 && characterClass(text.at(position - 1)) == last)
            --position;
    }
    return position;
}

std::pair<qsizetype, qsizetype> Memo::wordAt(qsizetype position) const
{
    const QString &text = m_text.text();
    if (text.isEmpty())
        return {0, 0};
    if (position >= text.size() || (position > 0 && isLineBreakAt(position)))
        --position; // the word that ends here
    if (isLineBreakAt(position))
        return {position, position};
    const CharacterClass kind = characterClass(text.at(position));
    qsizetype start = position;
    qsizetype end = position;
    while (start > 0 && !isLineBreakAt(start - 1) && characterClass(text.at(start - 1)) == kind)
        --start;
    while (end < text.size() && !isLineBreakAt(end) && characterClass(text.at(end)) == kind)
        ++end;
    return {start, end};
}

bool Memo::isLineBreakAt(qsizetype position) const
{
    const QChar character = m_text.text().at(position);
    return character == u'\n' || character == u'\r';
}

qsizetype Memo::positionInRow(qsizetype row, qreal x) const
{
    const QTextLine line = layout(row).lineAt(0);
    return m_text.rowStart(row) + line.xToCursor(x, QTextLine::CursorBetweenCharacters);
}

qsizetype Memo::rowDown(qsizetype rows) const
{
    const qsizetype from = cursorRow();
    const qsizetype to = std::clamp<qsizetype>(from + rows, 0, m_text.rowCount() - 1);
    if (to == from) {
        // Beyond the first or last row: to the start or the end.
        return rows < 0 ? 0 : (rows > 0 ? m_text.size() : m_cursor);
    }
    const qreal x = m_preferredX >= 0 ? m_preferredX : cursorX(m_cursor);
    return positionInRow(to, x);
}

// ---- Geometry and drawing

int Memo::rowHeight() const
{
    return std::max(1, qCeil(QFontMetricsF(font()).height()));
}

int Memo::visibleRowCount() const
{
    return std::max(1, (viewport()->height() - kMargin) / rowHeight());
}

QPointF Memo::rowOrigin(qsizetype row) const
{
    return QPointF(kMargin - horizontalScrollBar()->value(),
                   kMargin + double(row - firstVisibleRow()) * rowHeight());
}

qsizetype Memo::rowAtY(int y) const
{
    const qsizetype row = firstVisibleRow() + qFloor(double(y - kMargin) / rowHeight());
    return std::clamp<qsizetype>(row, 0, m_text.rowCount() - 1);
}

std::pair<qsizetype, bool> Memo::hit(const QPoint &point) const
{
    const qsizetype row = rowAtY(point.y());
    const qsizetype position =
        positionInRow(row, point.x() - kMargin + horizontalScrollBar()->value());
    const bool atRowEnd = position == m_text.rowEnd(row) && row + 1 < m_text.rowCount() &&
                          !m_text.rowBeginsLine(row + 1);
    return {position, atRowEnd};
}

qreal Memo::cursorX(qsizetype position) const
{
    qsizetype row = m_text.rowAt(position);
    if (position == m_cursor)
        row = cursorRow();
    return layout(row).lineAt(0).cursorToX(int(position - m_text.rowStart(row)));
}

QRect Memo::cursorRect() const
{
    const QPointF origin = rowOrigin(cursorRow());
    return QRect(qFloor(origin.x() + cursorX(m_cursor)), qFloor(origin.y()), 1, rowHeight());
}

void Memo::ensureCursorVisible()
{
    const qsizetype row = cursorRow();
    QScrollBar *vertical = verticalScrollBar();
    if (row < vertical->value())
        vertical->setValue(int(row));
    else if (row >= vertical->value() + visibleRowCount())
        vertical->setValue(int(row - visibleRowCount() + 1));

    const qreal x = cursorX(m_cursor);
    updateScrollBars(); // the caret's row may be wider than any seen yet
    QScrollBar *horizontal = horizontalScrollBar();
    const int width = viewport()->width() - 2 * kMargin - 1;
    if (x < horizontal->value())
        horizontal->setValue(std::max(0, qFloor(x) - width / 4));
    else if (x > horizontal->value() + width)
        horizontal->setValue(qCeil(x) - width + width / 4);
}

void Memo::updateScrollBars()
{
    const qsizetype rows = m_text.rowCount();
    const int visible = visibleRowCount();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, int(std::max<qsizetype>(0, rows - visible)));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);

    // The widest row laid out so far, and the longest one by its characters,
    // which is usually the widest.
    if (m_longestRowDirty) {
        m_longestRowWidth = layout(m_text.longestRow()).lineAt(0).naturalTextWidth();
        m_longestRowDirty = false;
    }
    const qreal contentWidth = std::max(m_widestRow, m_longestRowWidth) + 2 * kMargin + 1;
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, qCeil(contentWidth) - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, qRound(QFontMetricsF(font()).averageCharWidth() * 2)));
}

QTextLayout &Memo::layout(qsizetype row) const
{
    const qsizetype start = m_text.rowStart(row);
    if (const auto found = m_layouts.constFind(start); found != m_layouts.constEnd())
        return **found;
    if (m_layouts.size() >= kLayoutsKept)
        m_layouts.clear();
    auto layout = std::make_shared<QTextLayout>(displayText(m_text.rowText(row)), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabStopDistance);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(1e7);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    ++m_layoutCount;
    if (line.naturalTextWidth() > m_widestRow) {
        m_widestRow = line.naturalTextWidth();
        // Drawing may find a row wider than the scroll range reaches.
        QMetaObject::invokeMethod(const_cast<Memo *>(this), &Memo::updateScrollBars,
                                  Qt::QueuedConnection);
    }
    return *m_layouts.insert(start, std::move(layout)).value();
}

void Memo::forgetLayouts()
{
    m_layouts.clear();
    m_longestRowDirty = true;
}

void Memo::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const int height = rowHeight();
    const qsizetype first = firstVisibleRow();
    const qsizetype from = std::clamp<qsizetype>(first + (clip.top() - kMargin) / height, first,
                                                 m_text.rowCount() - 1);
    const qsizetype to =
        std::clamp<qsizetype>(first + (clip.bottom() - kMargin) / height, 0, m_text.rowCount() - 1);
    const qsizetype selectionStart = std::min(m_anchor, m_cursor);
    const qsizetype selectionEnd = std::max(m_anchor, m_cursor);
    const QPalette &colours = palette();
    painter.setPen(colours.color(QPalette::Text));

    for (qsizetype row = from; row <= to; ++row) {
        const qsizetype rowStart = m_text.rowStart(row);
        const qsizetype rowEnd = m_text.rowEnd(row);
        const QTextLayout &rowLayout = layout(row);
        const QPointF origin = rowOrigin(row);
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < rowEnd && selectionEnd > rowStart) {
            QTextLayout::FormatRange range;
            range.start = int(std::max(selectionStart, rowStart) - rowStart);
            range.length = int(std::min(selectionEnd, rowEnd) - rowStart) - range.start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        rowLayout.draw(&painter, origin, selections, clip);
        // A selection that runs on past the end of a line covers its break
        // with a blank's width.
        const bool endsLine = row + 1 < m_text.rowCount() && m_text.rowBeginsLine(row + 1);
        if (endsLine && selectionStart <= rowEnd && selectionEnd > rowEnd) {
            const qreal x = origin.x() + rowLayout.lineAt(0).naturalTextWidth();
            painter.fillRect(
                QRectF(x, origin.y(), QFontMetricsF(font()).horizontalAdvance(u' '), height),
                colours.brush(QPalette::Highlight));
        }
    }

    if (m_caretShown && hasFocus())
        painter.fillRect(cursorRect(), colours.color(QPalette::Text));
    if (m_dropPosition >= 0) {
        const qsizetype row = m_text.rowAt(m_dropPosition);
        const QPointF origin = rowOrigin(row);
        const qreal x = layout(row).lineAt(0).cursorToX(int(m_dropPosition - m_text.rowStart(row)));
        painter.fillRect(QRectF(origin.x() + x, origin.y(), 1, height),
                         colours.color(QPalette::Text));
    }
}

void Memo::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void Memo::scrollContentsBy(int, int)
{
    viewport()->update();
}

void Memo::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_widestRow = 0;
        forgetLayouts();
        updateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange ||
               event->type() == QEvent::ActivationChange) {
        viewport()->update();
    }
}

// ---- The caret's blink

void Memo::restartBlinking()
{
    if (!hasFocus()) {
        stopBlinking();
        return;
    }
    m_caretShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (flashTime >= 2)
        m_blinkTimer.start(flashTime / 2, this);
    else
        m_blinkTimer.stop();
    viewport()->update(cursorRect());
}

void Memo::stopBlinking()
{
    m_blinkTimer.stop();
    if (m_caretShown) {
        m_caretShown = false;
        viewport()->update(cursorRect());
    }
}

void Memo::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlinking();
    viewport()->update();
}

void Memo::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    stopBlinking();
    viewport()->update();
}

void Memo::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blinkTimer.timerId()) {
        // Only the caret's few pixels are drawn again, from the row's layout
        // as it stands.
        m_caretShown = !m_caretShown;
        viewport()->update(cursorRect());
    } else if (event->timerId() == m_autoScrollTimer.timerId()) {
        const QRect area = viewport()->rect();
        const QPoint point = m_lastMousePosition;
        if (point.y() < area.top())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (point.y() > area.bottom())
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (point.x() < area.left())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (point.x() > area.right())
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        extendSelectionTo(point);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// ---- The mouse

void Memo::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const auto [position, atRowEnd] = hit(point);
        const bool extend = event->modifiers() & Qt::ShiftModifier;
        const qsizetype start = std::min(m_anchor, m_cursor);
        const qsizetype end = std::max(m_anchor, m_cursor);
        if (!extend && hasSelection() && position >= start && position < end) {
            // A press inside the selection may begin dragging it.
            m_mayStartDrag = true;
            m_dragStartPosition = point;
            return;
        }
        m_selectingWords = false;
        m_lastMousePosition = point;
        moveCursor(position, extend);
        m_atRowEnd = atRowEnd;
        viewport()->update();
    } else if (event->button() == Qt::MiddleButton && !m_readOnly &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // The X11 habit: the middle button pastes the primary selection.
        const QMimeData *source = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
        if (source && canInsertFromMimeData(source)) {
            moveCursor(hit(point).first, false);
            insertFromMimeData(source);
        }
    } else {
        event->ignore();
    }
}

void Memo::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    if (m_mayStartDrag) {
        if ((point - m_dragStartPosition).manhattanLength() >= QApplication::startDragDistance()) {
            m_mayStartDrag = false;
            startDrag();
        }
        return;
    }
    m_lastMousePosition = point;
    if (viewport()->rect().contains(point))
        m_autoScrollTimer.stop();
    else if (!m_autoScrollTimer.isActive())
        m_autoScrollTimer.start(50, this);
    extendSelectionTo(point);
}

void Memo::extendSelectionTo(const QPoint &point)
{
    const auto [position, atRowEnd] = hit(point);
    if (m_selectingWords) {
        const auto [wordStart, wordEnd] = wordAt(position);
        const auto [originStart, originEnd] = m_wordSelectionOrigin;
        if (position < originStart) {
            m_anchor = originEnd;
            m_cursor = wordStart;
        } else {
            m_anchor = originStart;
            m_cursor = std::max(originEnd, wordEnd);
        }
        m_atRowEnd = false;
        ensureCursorVisible();
        viewport()->update();
        return;
    }
    moveCursor(position, true);
    m_atRowEnd = atRowEnd;
}

void Memo::mouseReleaseEvent(QMouseEvent *event)
{
    m_autoScrollTimer.stop();
    if (event->button() != Qt::LeftButton)
        return;
    if (m_mayStartDrag) {
        // Pressed inside the selection without dragging: a plain click.
        m_mayStartDrag = false;
        const auto [position, atRowEnd] = hit(event->position().toPoint());
        moveCursor(position, false);
        m_atRowEnd = atRowEnd;
        return;
    }
    updatePrimarySelection();
}

void Memo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_mayStartDrag = false;
    const auto [start, end] = wordAt(hit(event->position().toPoint()).first);
    m_wordSelectionOrigin = {start, end};
    m_selectingWords = true;
    m_anchor = start;
    m_cursor = end;
    m_atRowEnd = false;
    m_history.endStep();
    ensureCursorVisible();
    viewport()->update();
    restartBlinking();
    updatePrimarySelection();
}

void Memo::updatePrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

std::unique_ptr<QMenu> Memo::createStandardContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [this, &menu](const QString &caption, const char *name,
                                   QKeySequence::StandardKey key, bool enabled,
                                   const std::function<void()> &slot) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (key != QKeySequence::UnknownKey)
            action->setShortcut(key);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    const bool mayPaste = !m_readOnly && clipboard && canInsertFromMimeData(clipboard);
    if (!m_readOnly) {
        add(tr("&Undo"), "edit-undo", QKeySequence::Undo, m_history.canUndo(), [this] { undo(); });
        add(tr("&Redo"), "edit-redo", QKeySequence::Redo, m_history.canRedo(), [this] { redo(); });
        menu->addSeparator();
        add(tr("Cu&t"), "edit-cut", QKeySequence::Cut, hasSelection(), [this] { cut(); });
    }
    add(tr("&Copy"), "edit-copy", QKeySequence::Copy, hasSelection(), [this] { copy(); });
    if (!m_readOnly) {
        add(tr("&Paste"), "edit-paste", QKeySequence::Paste, mayPaste, [this] { paste(); });
        add(tr("Delete"), "edit-delete", QKeySequence::UnknownKey, hasSelection(),
            [this] { replaceSelection(QString(), EditKind::Other); });
    }
    menu->addSeparator();
    add(tr("Select All"), "select-all", QKeySequence::SelectAll, !m_text.isEmpty(),
        [this] { selectAll(); });
    return menu;
}

void Memo::contextMenuEvent(QContextMenuEvent *event)
{
    createStandardContextMenu()->exec(event->globalPos());
}

// ---- Dragging text

void Memo::startDrag()
{
    // The drag owns the data; the drag itself belongs to this area.
    auto *drag = new QDrag(this);
    drag->setMimeData(createMimeDataFromSelection());
    const qsizetype start = std::min(m_anchor, m_cursor);
    const qsizetype end = std::max(m_anchor, m_cursor);
    const Qt::DropActions actions =
        m_readOnly ? Qt::CopyAction : Qt::DropActions(Qt::CopyAction | Qt::MoveAction);
    const Qt::DropAction done = drag->exec(actions, Qt::MoveAction);
    // Moved into another window: the text goes from here. A move within
    // this area was done by the drop itself.
    if (done == Qt::MoveAction && drag->target() != viewport() && !m_readOnly) {
        setSelection(start, end);
        replaceSelection(QString(), EditKind::Other);
    }
    drag->deleteLater();
}

void Memo::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_readOnly || !canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void Memo::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_readOnly || !canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    const qsizetype position = hit(event->position().toPoint()).first;
    const bool fromHere = event->source() == this;
    if (fromHere && position > std::min(m_anchor, m_cursor) &&
        position < std::max(m_anchor, m_cursor)) {
        // Not into the text being dragged.
        event->ignore();
        m_dropPosition = -1;
    } else {
        event->acceptProposedAction();
        m_dropPosition = position;
    }
    viewport()->update();
}

void Memo::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropPosition = -1;
    viewport()->update();
}

void Memo::dropEvent(QDropEvent *event)
{
    m_dropPosition = -1;
    if (m_readOnly || !canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    qsizetype position = hit(event->position().toPoint()).first;
    const qsizetype start = std::min(m_anchor, m_cursor);
    const qsizetype end = std::max(m_anchor, m_cursor);
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        if (position > start && position < end) {
            event->ignore();
            return;
        }
        // The text moves: out of its place first, then in at the drop.
        replaceSelection(QString(), EditKind::Other);
        if (position >= end)
            position -= end - start;
    }
    m_dropInsertPosition = position;
    const auto dropped = qScopeGuard([this] { m_dropInsertPosition = -1; });
    insertFromMimeData(event->mimeData());
    setFocus(Qt::MouseFocusReason);
    event->acceptProposedAction();
}

} // namespace cellwright::ui
