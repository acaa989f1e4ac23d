/*
 * Shows a text in rows inside a scroll area, where the vertical scroll bar counts rows and the
 * horizontal one counts pixels, and turns keys, input method events, mouse presses and drops into
 * calls on m_editor. m_editor reports each change through its signals, and afterTextChange and
 * afterCursorChange then update the scroll bars, scroll to the caret, repaint, restart the blink
 * and tell m_announcer and outside listeners. Painting reads row bounds from m_text and row
 * layouts from m_layouts, with any preedit text laid into the caret's row. Mouse state
 * (m_mouseSelecting, m_selectingWords, m_mayStartDrag) and drop state (m_dropPosition,
 * m_dropInsertPosition) are shared between the press, move, release, timer and drag handlers.
 * m_readOnly gates every path that edits.
 */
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
#include <QTextCharFormat>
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
// One notch of a wheel that scrolls sideways moves three steps of this
// many pixels, as in Qt's own text boxes.
constexpr int kHorizontalStep = 20;

// What a key may type: printable text, typed without Ctrl (Ctrl with Alt
// is AltGr on some keyboards).
bool isTypedText(const QKeyEvent *event)
{
    // Keys with no text, such as arrows or a bare modifier, never type anything.
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    // A format character is accepted before the Ctrl test, so it types whatever modifiers come
    // with it.
    if (first.category() == QChar::Other_Format)
        return true;
    // The keypad flag is dropped so a keypad key with Ctrl counts the same as any other. Ctrl
    // alone or Ctrl with Shift rejects the key, while Ctrl with Alt goes on to the printable test.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    // A high surrogate counts only when its low half follows in the same text, so a character
    // outside the basic plane, typed as a pair, is accepted.
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

using Move = MemoEditor::Move;

// The keys that move the caret, without and with Shift.
enum class KeyMove
{
    NextCharacter,
    PreviousCharacter,
    NextWord,
    PreviousWord,
    NextLine,
    PreviousLine,
    NextPage,
    PreviousPage,
    StartOfLine,
    EndOfLine,
    StartOfDocument,
    EndOfDocument,
};

// Pairs the plain move key with its selecting variant; handleMove extends the selection when the
// event matches the select key.
struct MoveKeys
{
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    KeyMove kind;
};

// findMove takes the first entry whose move or select key matches, so the order of entries decides
// which kind wins when one key sequence is bound to two standard keys.
constexpr std::array kMoveKeys{
    MoveKeys{QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, KeyMove::NextCharacter},
    MoveKeys{QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
             KeyMove::PreviousCharacter},
    MoveKeys{QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, KeyMove::NextWord},
    MoveKeys{QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
             KeyMove::PreviousWord},
    MoveKeys{QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, KeyMove::NextLine},
    MoveKeys{QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine,
             KeyMove::PreviousLine},
    MoveKeys{QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, KeyMove::NextPage},
    MoveKeys{QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
             KeyMove::PreviousPage},
    MoveKeys{QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
             KeyMove::StartOfLine},
    MoveKeys{QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, KeyMove::EndOfLine},
    MoveKeys{QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
             KeyMove::StartOfDocument},
    MoveKeys{QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument,
             KeyMove::EndOfDocument},
};

// The other keys of the area; those that edit do nothing in read-only text.
enum class Command
{
    Copy,
    SelectAll,
    Cut,
    Paste,
    Undo,
    Redo,
    Delete,
    DeleteStartOfWord,
    DeleteEndOfWord,
    DeleteEndOfLine,
    LineBreak,
};

// Maps one standard key to a command. Both paragraph and line separator keys map to LineBreak, so
// either inserts the same break.
struct CommandKey
{
    QKeySequence::StandardKey key;
    Command command;
};

// findCommand takes the first match. Because handleMove runs before handleCommand, a key found in
// both tables is always handled as a move.
constexpr std::array kCommandKeys{
    CommandKey{QKeySequence::Copy, Command::Copy},
    CommandKey{QKeySequence::SelectAll, Command::SelectAll},
    CommandKey{QKeySequence::Cut, Command::Cut},
    CommandKey{QKeySequence::Paste, Command::Paste},
    CommandKey{QKeySequence::Undo, Command::Undo},
    CommandKey{QKeySequence::Redo, Command::Redo},
    CommandKey{QKeySequence::Delete, Command::Delete},
    CommandKey{QKeySequence::DeleteStartOfWord, Command::DeleteStartOfWord},
    CommandKey{QKeySequence::DeleteEndOfWord, Command::DeleteEndOfWord},
    CommandKey{QKeySequence::DeleteEndOfLine, Command::DeleteEndOfLine},
    CommandKey{QKeySequence::InsertParagraphSeparator, Command::LineBreak},
    CommandKey{QKeySequence::InsertLineSeparator, Command::LineBreak},
};

// Returns a pointer into the constant table, valid for the whole run, or nullptr when no entry
// matches either key.
const MoveKeys *findMove(const QKeyEvent *event)
{
    const auto found =
        std::find_if(kMoveKeys.begin(), kMoveKeys.end(), [event](const MoveKeys &keys) {
            return event->matches(keys.move) || event->matches(keys.select);
        });
    return found == kMoveKeys.end() ? nullptr : &*found;
}

// Same search as findMove over the command table, testing one key per entry.
const CommandKey *findCommand(const QKeyEvent *event)
{
    const auto found =
        std::find_if(kCommandKeys.begin(), kCommandKeys.end(),
                     [event](const CommandKey &key) { return event->matches(key.key); });
    return found == kCommandKeys.end() ? nullptr : &*found;
}

// A key is plain when it carries no modifier other than Shift, keypad or group switch. Shift+A is
// plain; Alt+A or Ctrl+A is not.
bool isPlainKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers plain =
        Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
    return !(event->modifiers() & ~plain);
}

// The keys the area takes for itself, before any shortcut of the window.
bool isEditingKey(const QKeyEvent *event, bool readOnly)
{
    // Moves and commands are claimed whatever readOnly says, so copy and selection keys keep
    // working in read-only text.
    if (findMove(event) || findCommand(event))
        return true;
    // A letter with Alt or Ctrl is the window's (Alt+O opens a menu); only
    // what is typed plainly is the area's.
    if (!isPlainKey(event))
        return false;
    const int key = event->key();
    // In read-only text only Space is claimed; Backspace, Tab and typed letters are left to the
    // window's shortcuts.
    if (readOnly)
        return key == Qt::Key_Space; // pages
    // Backspace and Tab are claimed here even though they print nothing, so a window shortcut on
    // them never takes them from the area.
    return key == Qt::Key_Backspace || key == Qt::Key_Tab || isTypedText(event);
}

} // namespace

Memo::Memo(QWidget *parent) : QAbstractScrollArea(parent)
{
    // StrongFocus lets both Tab and a click give the area focus, which the caret and key handling
    // need.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With compression off, each key press arrives as its own event, and handleTyping inserts one
    // event's text per step.
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The layouts need the font before the first paint; changeEvent keeps them in step when the
    // font changes later.
    m_layouts.setFont(font());
    MemoAccessible::install();
    // Drawing may find a row wider than the scroll range reaches.
    m_layouts.setWiderRowFound(
        [this] { QMetaObject::invokeMethod(this, &Memo::updateScrollBars, Qt::QueuedConnection); });
    // The announcer hears of a change before outside listeners of textAboutToChange do.
    connect(&m_editor, &MemoEditor::textAboutToChange, this,
            [this](qsizetype position, qsizetype removed) {
                m_announcer.textAboutToChange(position, removed);
                emit textAboutToChange(position, removed);
            });
    // afterTextChange runs first, so the scroll range, scroll position and repaint are settled
    // before the announcer and textEdited listeners see the change.
    connect(&m_editor, &MemoEditor::textChanged, this,
            [this](qsizetype position, qsizetype removed, qsizetype added) {
                afterTextChange();
                m_announcer.textChanged(position, removed, added);
                emit textEdited(position, removed, added);
            });
    connect(&m_editor, &MemoEditor::cursorChanged, this, &Memo::afterCursorChange);
    // Gives the scroll bars their range for the empty text before any change signal arrives.
    updateScrollBars();
}

Memo::~Memo() = default;

// Any preedit is dropped first, since its row and position belong to the old text. The view is
// then put back at the top left.
void Memo::setText(QString text)
{
    abandonComposition();
    m_editor.setText(std::move(text));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

// Same order as setText, but through the editor's replaceAll instead of setText.
void Memo::replaceText(QString text)
{
    abandonComposition();
    m_editor.replaceAll(std::move(text));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void Memo::appendText(QString text)
{
    // The view stays where it is: the caret does not move.
    m_editor.appendText(std::move(text));
}

// While read-only the input method is switched off and restartBlinking stops and hides the caret.
// Leaving read-only turns both back on.
void Memo::setReadOnly(bool readOnly)
{
    // The pointer stays an I-beam: read-only text can still be selected.
    m_readOnly = readOnly;
    m_editor.setReadOnly(readOnly);
    // Without this attribute no input method sends composed text into a read-only area.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    restartBlinking();
}

// The cursor is the end that moves; the anchor stays put when the selection is later extended.
void Memo::setSelection(qsizetype anchor, qsizetype cursor)
{
    m_editor.setSelection(anchor, cursor);
}

qsizetype Memo::firstVisibleRow() const
{
    // The vertical scroll bar counts rows, not pixels, so its value is the index of the top row.
    return verticalScrollBar()->value();
}

void Memo::copy()
{
    // Without a selection nothing is written, and the clipboard keeps what it held.
    if (hasSelection())
        QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void Memo::cut()
{
    // Unlike copy, read-only text copies nothing here either, because the whole cut is skipped.
    if (m_readOnly || !hasSelection())
        return;
    copy();
    m_editor.removeSelection();
}

void Memo::paste()
{
    if (m_readOnly)
        return;
    // Paste goes through canInsertFromMimeData and insertFromMimeData, the same path as drops and
    // middle-button pastes.
    const QMimeData *source = QGuiApplication::clipboard()->mimeData();
    if (source && canInsertFromMimeData(source))
        insertFromMimeData(source);
}

void Memo::selectAll()
{
    m_editor.selectAll();
}

void Memo::undo()
{
    m_editor.undo();
}

void Memo::redo()
{
    m_editor.redo();
}

bool Memo::canInsertFromMimeData(const QMimeData *source) const
{
    // Any data with a text part is accepted; no other format is read.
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
    // m_dropInsertPosition is 0 or more only while dropEvent inserts, so dropped text goes in at
    // the drop point rather than at the caret.
    if (m_dropInsertPosition >= 0)
        setCursorPosition(m_dropInsertPosition);
    // A busy pointer is asked for only when the text has at least BusyCursor::kLongWork
    // characters; finish() runs once the insert has returned.
    BusyCursor busy(text.size() >= BusyCursor::kLongWork);
    m_editor.insert(text);
    busy.finish();
}

QMimeData *Memo::createMimeDataFromSelection() const
{
    // The clipboard or the drag takes it over.
    auto *data = new QMimeData;
    data->setText(selectedText());
    return data;
}

void Memo::afterTextChange()
{
    // The longest row may have changed, so updateScrollBars measures it again instead of using the
    // cached width.
    m_longestRowDirty = true;
    // The range is widened before ensureCursorVisible scrolls. Otherwise a caret on newly appended
    // rows would be clamped to the old maximum.
    updateScrollBars();
    ensureCursorVisible();
    viewport()->update();
    restartBlinking();
    emit textChanged();
}

void Memo::afterCursorChange()
{
    // Scrolling comes before updateInputMethod, so the input method is asked for the caret
    // rectangle after it has moved.
    ensureCursorVisible();
    viewport()->update();
    restartBlinking();
    updateInputMethod();
    // What the keyboard selects is the primary selection at once; what the
    // mouse selects, when the button is let go.
    if (!m_mouseSelecting)
        updatePrimarySelection();
    m_announcer.cursorChanged();
    emit cursorPositionChanged();
}

// Does nothing without preedit text; otherwise it clears it and resets the input method so it does
// not go on composing.
void Memo::abandonComposition()
{
    // Text being composed belongs where the caret was: a text replaced
    // whole leaves it nowhere.
    if (!m_layouts.hasPreedit())
        return;
    m_layouts.clearPreedit();
    QGuiApplication::inputMethod()->reset();
}

void Memo::updateInputMethod()
{
    // Asks the input method to query the area again, for example for a caret rectangle that moved
    // with a scroll.
    if (hasFocus() && !m_readOnly)
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

// ---- Keys

bool Memo::event(QEvent *event)
{
    // Accepting the override makes Qt deliver the key as an ordinary press to keyPressEvent
    // instead of firing a window shortcut on the same keys; for example Ctrl+C copies text here
    // rather than triggering a menu action.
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
    // The handlers are tried in this order; a key none of them takes is ignored, so it goes on to
    // the parent widget.
    if (handleMove(event) || handleCommand(event) || handleTyping(event))
        return;
    event->ignore();
}

bool Memo::handleMove(QKeyEvent *event)
{
    const MoveKeys *keys = findMove(event);
    if (!keys)
        return false;
    // findMove matched the move key or the select key, so not matching the select key means a
    // plain move.
    const bool select = event->matches(keys->select);
    switch (keys->kind) {
    case KeyMove::NextCharacter:
        m_editor.move(Move::Right, select);
        break;
    case KeyMove::PreviousCharacter:
        m_editor.move(Move::Left, select);
        break;
    case KeyMove::NextWord:
        m_editor.move(Move::NextWord, select);
        break;
    case KeyMove::PreviousWord:
        m_editor.move(Move::PreviousWord, select);
        break;
    case KeyMove::NextLine:
        // Row moves are counted in display rows, so the caret steps between the pieces of a long
        // line as well as between lines.
        m_editor.moveRows(1, select);
        break;
    case KeyMove::PreviousLine:
        m_editor.moveRows(-1, select);
        break;
    case KeyMove::NextPage:
        movePage(1, select);
        break;
    case KeyMove::PreviousPage:
        movePage(-1, select);
        break;
    case KeyMove::StartOfLine:
        // Read-only text has no caret to place: Home and End go to the top
        // and the bottom, as in Qt's own read-only text boxes.
        m_editor.move(m_readOnly ? Move::StartOfDocument : Move::StartOfRow, select);
        break;
    case KeyMove::EndOfLine:
        m_editor.move(m_readOnly ? Move::EndOfDocument : Move::EndOfRow, select);
        break;
    case KeyMove::StartOfDocument:
        m_editor.move(Move::StartOfDocument, select);
        break;
    case KeyMove::EndOfDocument:
        m_editor.move(Move::EndOfDocument, select);
        break;
    }
    return true;
}

void Memo::movePage(int direction, bool select)
{
    // The view and the caret move by the same number of rows, so the caret keeps its place on
    // screen. With a 424 px viewport and 20 px rows, (424 - 4 + 19) / 20 gives 21 rows.
    const int rows = pageRowCount();
    // The scroll bar clamps the value at its range, so near the top or bottom the view may move
    // less than the caret.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + direction * rows);
    m_editor.moveRows(qsizetype(direction) * rows, select);
}

bool Memo::handleCommand(QKeyEvent *event)
{
    const CommandKey *key = findCommand(event);
    if (!key)
        return false;
    // Clipboard, selection and history commands go through the public slots; the delete commands
    // call m_editor.remove with the matching Removal.
    switch (key->command) {
    case Command::Copy:
        copy();
        break;
    case Command::SelectAll:
        selectAll();
        break;
    case Command::Cut:
        cut();
        break;
    case Command::Paste:
        paste();
        break;
    case Command::Undo:
        undo();
        break;
    case Command::Redo:
        redo();
        break;
    case Command::Delete:
        m_editor.remove(MemoEditor::Removal::NextCharacter);
        break;
    case Command::DeleteStartOfWord:
        m_editor.remove(MemoEditor::Removal::StartOfWord);
        break;
    case Command::DeleteEndOfWord:
        m_editor.remove(MemoEditor::Removal::EndOfWord);
        break;
    case Command::DeleteEndOfLine:
        m_editor.remove(MemoEditor::Removal::EndOfLine);
        break;
    case Command::LineBreak:
        m_editor.insertLineBreak();
        break;
    }
    return true;
}

bool Memo::handleTyping(QKeyEvent *event)
{
    const int key = event->key();
    // In read-only text Space pages down and Shift+Space pages up; every other key goes unhandled.
    if (m_readOnly) {
        if (key != Qt::Key_Space || !isPlainKey(event))
            return false;
        movePage(event->modifiers() & Qt::ShiftModifier ? -1 : 1, false);
        return true;
    }
    // The keypad flag is dropped so keypad keys count the same as the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Backspace deletes with no modifier or with Shift only; Ctrl+Backspace is left to the
    // DeleteStartOfWord command.
    if (key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier))
        m_editor.remove(MemoEditor::Removal::PreviousCharacter);
    else if (key == Qt::Key_Tab && !modifiers)
        m_editor.insert(QStringLiteral("\t"), MemoEditor::EditKind::Typing);
    else if (isTypedText(event))
        m_editor.insert(event->text(), MemoEditor::EditKind::Typing);
    else
        return false;
    return true;
}

// ---- Input methods

void Memo::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    // The replacement range is relative to the caret and clamped into the text. With the caret at
    // 10, start -3 and length 3, characters 7 to 10 are selected so the commit string replaces
    // them. An existing selection is replaced as it stands instead.
    if (event->replacementLength() > 0 && !hasSelection()) {
        const qsizetype cursor = m_editor.cursor();
        const qsizetype from =
            std::clamp<qsizetype>(cursor + event->replacementStart(), 0, m_text.size());
        const qsizetype to =
            std::clamp<qsizetype>(from + event->replacementLength(), from, m_text.size());
        m_editor.setSelection(from, to);
    }
    // An empty commit string with a selection still inserts, which removes the selected text.
    if (!event->commitString().isEmpty() || hasSelection())
        m_editor.insert(event->commitString(), MemoEditor::EditKind::Typing);

    // The text being composed is shown at the caret, with the input
    // method's underlines and its own caret, and is not yet in the text.
    QList<QTextLayout::FormatRange> formats;
    // By default the preedit caret sits after the whole preedit; a Cursor attribute moves it, and
    // a length of 0 hides it.
    m_preeditCursor = int(event->preeditString().size());
    m_preeditCursorVisible = true;
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format =
                qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid())
                formats.append({attribute.start, attribute.length, format});
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            m_preeditCursor = attribute.start;
            m_preeditCursorVisible = attribute.length != 0;
        }
    }
    if (event->preeditString().isEmpty()) {
        m_layouts.clearPreedit();
    } else {
        // When the input method sends no formats, the whole preedit is underlined so it can be
        // told apart from the text.
        if (formats.isEmpty()) {
            QTextCharFormat underlined;
            underlined.setFontUnderline(true);
            formats.append({0, int(event->preeditString().size()), underlined});
        }
        // The preedit is placed at the caret's row and position; cursorX and paintEvent rely on
        // that row and on m_preeditCursor.
        m_layouts.setPreedit(m_editor.cursorRow(), m_editor.cursor(), event->preeditString(),
                             formats);
    }
    // The caret may have moved inside the preedit, so the view scrolls to it and the input method
    // is asked again.
    ensureCursorVisible();
    viewport()->update();
    updateInputMethod();
    event->accept();
}

QVariant Memo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // An input method reads the row of the caret, never a whole page.
    const qsizetype row = m_editor.cursorRow();
    const qsizetype rowStart = m_text.rowStart(row);
    const qsizetype rowLength = m_text.rowEnd(row) - rowStart;
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImCursorRectangle:
        // cursorRect is in viewport coordinates; the query wants widget coordinates, so the
        // viewport's offset is added.
        return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_editor.cursor() - rowStart);
    case Qt::ImAnchorPosition:
        // An anchor outside the row is clamped to its bounds. With the row at 100 and 30 long, an
        // anchor at 50 reports 0 and one at 200 reports 30.
        return int(std::clamp(m_editor.anchor() - rowStart, qsizetype{0}, rowLength));
    case Qt::ImSurroundingText:
        return m_text.rowText(row).toString();
    case Qt::ImCurrentSelection: {
        const qsizetype length = m_editor.selectionEnd() - m_editor.selectionStart();
        // Selections over 1000 characters are reported as empty.
        return hasSelection() && length <= 1000 ? selectedText() : QString();
    }
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Geometry and drawing

int Memo::rowHeight() const
{
    // The font height is rounded up and kept at least 1, so the divisions by row height elsewhere
    // never divide by zero.
    return std::max(1, qCeil(QFontMetricsF(font()).height()));
}

int Memo::visibleRowCount() const
{
    // Only rows that fit whole are counted. A 424 px viewport with 20 px rows gives (424 - 4) / 20
    // = 21, and a 420 px one gives 20, where pageRowCount gives 21.
    return std::max(1, (viewport()->height() - kMargin) / rowHeight());
}

int Memo::pageRowCount() const
{
    // A page is the rows that show, the last one partly shown included.
    const int height = rowHeight();
    return std::max(1, (viewport()->height() - kMargin + height - 1) / height);
}

QPointF Memo::rowOrigin(qsizetype row) const
{
    // Top left of a row in viewport coordinates; rows above the first visible get a negative y and
    // rows scrolled sideways a negative x.
    return QPointF(kMargin - horizontalScrollBar()->value(),
                   kMargin + double(row - firstVisibleRow()) * rowHeight());
}

qsizetype Memo::rowAtY(int y) const
{
    // qFloor rounds points in the top margin down to the row before the first visible one, then
    // the clamp keeps the result inside the text.
    const qsizetype row = firstVisibleRow() + qFloor(double(y - kMargin) / rowHeight());
    return std::clamp<qsizetype>(row, 0, m_text.rowCount() - 1);
}

std::pair<qsizetype, bool> Memo::hit(const QPoint &point) const
{
    const qsizetype lastRow = m_text.rowCount() - 1;
    // This unclamped row test catches points below the last row, which rowAtY would clamp onto
    // that row; they go to the end of the text.
    if (firstVisibleRow() + qFloor(double(point.y() - kMargin) / rowHeight()) > lastRow)
        return {m_text.size(), false}; // below the last line: the end
    const qsizetype row = rowAtY(point.y());
    const qsizetype position =
        m_layouts.position(row, point.x() - kMargin + horizontalScrollBar()->value());
    // True when the hit lands on the end of a row whose line goes on in the next row. That
    // position equals the start of the next row, and the flag passed to moveTo tells the two
    // places apart.
    const bool atRowEnd =
        position == m_text.rowEnd(row) && row < lastRow && !m_text.rowBeginsLine(row + 1);
    return {position, atRowEnd};
}

qsizetype Memo::positionAt(const QPoint &point) const
{
    // Takes widget coordinates; hit works in viewport coordinates.
    return hit(point - viewport()->pos()).first;
}

qreal Memo::cursorX() const
{
    const qsizetype row = m_editor.cursorRow();
    const QTextLine line = m_layouts.layout(row).lineAt(0);
    // On the preedit row the preedit caret offset is added, because the composed text sits in the
    // layout at the caret. A layout index of 5 with m_preeditCursor 2 gives index 7.
    int index = m_layouts.layoutIndex(row, m_editor.cursor());
    if (m_layouts.hasPreedit() && row == m_layouts.preeditRow())
        index += m_preeditCursor;
    return line.cursorToX(index);
}

QRect Memo::cursorRect() const
{
    const QPointF origin = rowOrigin(m_editor.cursorRow());
    // A 1 px wide caret, one row high, in viewport coordinates.
    return QRect(qFloor(origin.x() + cursorX()), qFloor(origin.y()), 1, rowHeight());
}

QRect Memo::characterRect(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    const qsizetype row = m_text.rowAt(position);
    const QPointF origin = rowOrigin(row);
    const qreal x = m_layouts.x(row, position);
    // At the end of a row the box is one space wide; elsewhere it reaches the next character's x.
    const qreal next = position < m_text.rowEnd(row)
                           ? m_layouts.x(row, m_editor.nextCharacter(position))
                           : x + QFontMetricsF(font()).horizontalAdvance(u' ');
    // min and abs keep the width positive when the next character lies to the left, as in
    // right-to-left text.
    const QRectF rect(origin.x() + std::min(x, next), origin.y(), std::abs(next - x), rowHeight());
    // Returned in widget coordinates, like the input method's cursor rectangle.
    return rect.toAlignedRect().translated(viewport()->pos());
}

void Memo::ensureCursorVisible()
{
    ensureVisible(m_editor.cursorRow(), cursorX());
}

void Memo::showPosition(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    const qsizetype row = m_text.rowAt(position);
    ensureVisible(row, m_layouts.x(row, position));
}

void Memo::ensureVisible(qsizetype row, qreal x)
{
    QScrollBar *vertical = verticalScrollBar();
    // The view scrolls the least it can: a row above goes to the top, a row below to the bottom.
    if (row < vertical->value())
        vertical->setValue(int(row));
    else if (row >= vertical->value() + visibleRowCount())
        vertical->setValue(int(row - visibleRowCount() + 1));

    updateScrollBars(); // the row may be wider than any seen yet
    QScrollBar *horizontal = horizontalScrollBar();
    // The width left for text inside the margins, less one pixel for the caret.
    const int width = viewport()->width() - 2 * kMargin - 1;
    // Scrolling sideways leaves a quarter of the width of room. With width 400 and x 900 from
    // value 0, the value becomes 900 - 400 + 100 = 600, so the caret shows at 300; x 50 from value
    // 200 gives max(0, 50 - 100) = 0.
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
    // 100 rows with 21 visible give the range 0 to 79, so the last row can reach the bottom and no
    // further.
    vertical->setRange(0, int(std::max<qsizetype>(0, rows - visible)));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);

    // The widest row laid out so far, and the longest one by its characters,
    // which is usually the widest.
    if (m_longestRowDirty) {
        m_longestRowWidth = m_layouts.rowWidth(m_text.longestRow());
        m_longestRowDirty = false;
    }
    // The margins on both sides plus one pixel for a caret after the last character.
    const qreal contentWidth = std::max(m_layouts.widestRow(), m_longestRowWidth) + 2 * kMargin + 1;
    QScrollBar *horizontal = horizontalScrollBar();
    // The horizontal range is the text's width beyond the viewport, never below 0.
    horizontal->setRange(0, std::max(0, qCeil(contentWidth) - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(kHorizontalStep);
}

void Memo::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const int height = rowHeight();
    const qsizetype first = firstVisibleRow();
    // from is at least the first visible row and to is at most the last row, so only rows both in
    // the clip and in the text are drawn; an empty text still has row 0.
    const qsizetype from = std::clamp<qsizetype>(first + (clip.top() - kMargin) / height, first,
                                                 m_text.rowCount() - 1);
    const qsizetype to =
        std::clamp<qsizetype>(first + (clip.bottom() - kMargin) / height, 0, m_text.rowCount() - 1);
    const qsizetype selectionStart = m_editor.selectionStart();
    const qsizetype selectionEnd = m_editor.selectionEnd();
    const QPalette &colours = palette();
    painter.setPen(colours.color(QPalette::Text));

    for (qsizetype row = from; row <= to; ++row) {
        const qsizetype rowStart = m_text.rowStart(row);
        const qsizetype rowEnd = m_text.rowEnd(row);
        const QTextLayout &rowLayout = m_layouts.layout(row);
        const QPointF origin = rowOrigin(row);
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < rowEnd && selectionEnd > rowStart) {
            QTextLayout::FormatRange range;
            // Selection bounds are clamped to the row, then turned into layout indices, which
            // differ from text positions on the preedit row.
            range.start = m_layouts.layoutIndex(row, std::max(selectionStart, rowStart));
            range.length = m_layouts.layoutIndex(row, std::min(selectionEnd, rowEnd)) - range.start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        rowLayout.draw(&painter, origin, selections, clip);
        // A selection that runs on past the end of a line covers its break
        // with a blank's width.
        const bool endsLine = row + 1 < m_text.rowCount() && m_text.rowBeginsLine(row + 1);
        // selectionStart may equal rowEnd when the selection begins at the break itself, and that
        // case still marks the break.
        if (endsLine && selectionStart <= rowEnd && selectionEnd > rowEnd) {
            const qreal x = origin.x() + rowLayout.lineAt(0).naturalTextWidth();
            painter.fillRect(
                QRectF(x, origin.y(), QFontMetricsF(font()).horizontalAdvance(u' '), height),
                colours.brush(QPalette::Highlight));
        }
    }
    // The later pieces of a long line are marked in the margin, over any
    // text scrolled under it, so that they are not taken for lines of their
    // own.
    for (qsizetype row = from; row <= to; ++row) {
        if (m_text.rowBeginsLine(row))
            continue;
        const qreal y = rowOrigin(row).y();
        // The margin is cleared first, since text scrolled sideways can lie under it.
        painter.fillRect(QRectF(0, y, kMargin, height), colours.brush(QPalette::Base));
        painter.fillRect(QRectF(1, y + 1, 2, height - 2), colours.brush(QPalette::Highlight));
    }

    const bool composing = m_layouts.hasPreedit();
    // The caret shows only while the blink is on, with focus and in editable text; while
    // composing, only if the input method left its caret visible.
    if (m_caretShown && hasFocus() && !m_readOnly && (!composing || m_preeditCursorVisible))
        painter.fillRect(cursorRect(), colours.color(QPalette::Text));
    // A thin line at the place a drag would drop; dragMoveEvent sets it, and -1 means none.
    if (m_dropPosition >= 0) {
        const qsizetype row = m_text.rowAt(m_dropPosition);
        const QPointF origin = rowOrigin(row);
        painter.fillRect(
            QRectF(origin.x() + m_layouts.x(row, m_dropPosition), origin.y(), 1, height),
            colours.color(QPalette::Text));
    }
}

void Memo::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The visible row count and the viewport width both depend on the size, so both scroll ranges
    // change with it.
    updateScrollBars();
}

void Memo::scrollContentsBy(int, int)
{
    // Rows are drawn from the scroll values, so the whole viewport is repainted instead of moving
    // pixels; the caret moved on screen, so the input method is told.
    viewport()->update();
    updateInputMethod();
}

void Memo::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // New layouts need the new font, and the cached longest width is no longer right.
        m_layouts.setFont(font());
        m_longestRowDirty = true;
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
    // Read-only text shows no caret, as in Qt's own read-only text boxes.
    if (!hasFocus() || m_readOnly) {
        stopBlinking();
        return;
    }
    m_caretShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // The caret is on for half the flash time and off for the other half. Below 2 ms, including 0,
    // the timer stops and the caret stays shown.
    if (flashTime >= 2)
        m_blinkTimer.start(flashTime / 2, this);
    else
        m_blinkTimer.stop();
    // The caret is shown at once on each restart, so it does not vanish just after an edit or a
    // move.
    viewport()->update(cursorRect());
}

void Memo::stopBlinking()
{
    m_blinkTimer.stop();
    // Repaints only when the caret was showing; once hidden, later stops leave the viewport alone.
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
        // Every 50 ms while the mouse is outside, the view scrolls one step toward it and the
        // selection is extended to the last point seen.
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
    } else if (event->timerId() == m_tripleClickTimer.timerId()) {
        // This timer opens the window for a third click; when it fires, the window closes.
        m_tripleClickTimer.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// ---- The mouse

void Memo::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // A click ends what an input method composes, as in Qt's own text
    // boxes: it goes in where it stands before the caret moves.
    if (m_layouts.hasPreedit())
        QGuiApplication::inputMethod()->commit();
    if (event->button() == Qt::LeftButton) {
        const auto [position, atRowEnd] = hit(point);
        // A third click counts only while the timer from the double click runs and within the drag
        // distance of that click.
        if (m_tripleClickTimer.isActive() &&
            (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
            // A third click: the whole line, with its break.
            m_tripleClickTimer.stop();
            m_mayStartDrag = false;
            m_selectingWords = false;
            // The line from m_editor.lineAt, with its break, is selected; the primary selection is
            // set now since no release will end a mouse selection.
            const auto [start, end] = m_editor.lineAt(position);
            m_editor.setSelection(start, end);
            updatePrimarySelection();
            return;
        }
        const bool extend = event->modifiers() & Qt::ShiftModifier;
        // Without Shift, a press inside the selection only remembers the point; mouseMoveEvent
        // starts a drag, or mouseReleaseEvent turns it into a plain click.
        if (!extend && hasSelection() && position >= m_editor.selectionStart() &&
            position < m_editor.selectionEnd()) {
            // A press inside the selection may begin dragging it.
            m_mayStartDrag = true;
            m_dragStartPosition = point;
            return;
        }
        m_selectingWords = false;
        // Marks a mouse selection, so afterCursorChange leaves the primary selection until the
        // button is let go.
        m_mouseSelecting = true;
        m_lastMousePosition = point;
        m_editor.moveTo(position, extend, atRowEnd);
    } else if (event->button() == Qt::MiddleButton && !m_readOnly &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // The X11 habit: the middle button pastes the primary selection.
        const QMimeData *source = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
        if (source && canInsertFromMimeData(source)) {
            // The caret goes to the pressed point first, and the text is inserted there.
            m_editor.moveTo(hit(point).first, false);
            insertFromMimeData(source);
        }
    } else {
        event->ignore();
    }
}

void Memo::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without the left button are dropped; hovering does nothing.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    if (m_mayStartDrag) {
        // The drag starts once the pointer has moved the start-drag distance, counted in Manhattan
        // length from the press.
        if ((point - m_dragStartPosition).manhattanLength() >= QApplication::startDragDistance()) {
            m_mayStartDrag = false;
            startDrag();
        }
        return;
    }
    if (!m_mouseSelecting)
        return;
    m_lastMousePosition = point;
    // Inside the viewport the auto-scroll stops; outside, it starts once and keeps running until
    // the pointer comes back or the button is released.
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
        // In word mode the selection keeps the whole first word and grows by whole words. With the
        // first word at 10 to 15 and a hit in a word at 2 to 6, the anchor goes to 15 and the
        // cursor to 2.
        const auto [wordStart, wordEnd] = m_editor.wordAt(position);
        const auto [originStart, originEnd] = m_wordSelectionOrigin;
        if (position < originStart)
            m_editor.setSelection(originEnd, wordStart);
        else
            m_editor.setSelection(originStart, std::max(originEnd, wordEnd));
        return;
    }
    // Outside word mode the anchor stays and only the cursor follows the pointer.
    m_editor.moveTo(position, true, atRowEnd);
}

void Memo::mouseReleaseEvent(QMouseEvent *event)
{
    // The auto-scroll stops on any button's release.
    m_autoScrollTimer.stop();
    if (event->button() != Qt::LeftButton)
        return;
    if (m_mayStartDrag) {
        // Pressed inside the selection without dragging: a plain click.
        m_mayStartDrag = false;
        const auto [position, atRowEnd] = hit(event->position().toPoint());
        m_editor.moveTo(position, false, atRowEnd);
        return;
    }
    // The primary selection is taken only now, once, for the whole mouse selection.
    if (m_mouseSelecting) {
        m_mouseSelecting = false;
        updatePrimarySelection();
    }
}

void Memo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_mayStartDrag = false;
    const QPoint point = event->position().toPoint();
    // The word under the click is selected and kept as the origin for word-wise dragging.
    const auto [start, end] = m_editor.wordAt(hit(point).first);
    m_wordSelectionOrigin = {start, end};
    m_selectingWords = true;
    m_mouseSelecting = true;
    m_editor.setSelection(start, end);
    m_tripleClickPoint = point;
    // A third click within the double-click interval selects the line.
    m_tripleClickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
}

void Memo::updatePrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only platforms with a primary selection get it, and only when something is selected.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

std::unique_ptr<QMenu> Memo::createStandardContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    // Each action gets an object name and, when given one, a shortcut to show; its trigger runs
    // the given slot with this area as receiver.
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
    // Paste is enabled only when the clipboard holds text the area accepts.
    const bool mayPaste = !m_readOnly && clipboard && canInsertFromMimeData(clipboard);
    if (!m_readOnly) {
        add(tr("&Undo"), "edit-undo", QKeySequence::Undo, m_editor.history().canUndo(),
            [this] { undo(); });
        add(tr("&Redo"), "edit-redo", QKeySequence::Redo, m_editor.history().canRedo(),
            [this] { redo(); });
        menu->addSeparator();
        add(tr("Cu&t"), "edit-cut", QKeySequence::Cut, hasSelection(), [this] { cut(); });
    }
    add(tr("&Copy"), "edit-copy", QKeySequence::Copy, hasSelection(), [this] { copy(); });
    if (!m_readOnly) {
        add(tr("&Paste"), "edit-paste", QKeySequence::Paste, mayPaste, [this] { paste(); });
        add(tr("Delete"), "edit-delete", QKeySequence::UnknownKey, hasSelection(),
            [this] { m_editor.removeSelection(); });
    }
    menu->addSeparator();
    add(tr("Select All"), "select-all", QKeySequence::SelectAll, !m_text.isEmpty(),
        [this] { selectAll(); });
    // The menu's parent is this area; the caller owns it through the returned pointer.
    return menu;
}

void Memo::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu is deleted when exec returns and the temporary pointer goes away.
    createStandardContextMenu()->exec(event->globalPos());
}

// ---- Dragging text

void Memo::startDrag()
{
    // The drag belongs to this area, and Qt ends it: on X11 the receiver
    // asks for the text after exec() has returned, so the drag and its text
    // must outlive this function.
    auto *drag = new QDrag(this);
    drag->setMimeData(createMimeDataFromSelection());
    // The selection's bounds are kept before the drag, since a drop into this area changes the
    // text and selection while exec runs.
    const qsizetype start = m_editor.selectionStart();
    const qsizetype end = m_editor.selectionEnd();
    const Qt::DropActions actions =
        m_readOnly ? Qt::CopyAction : Qt::DropActions(Qt::CopyAction | Qt::MoveAction);
    // A read-only area offers only copying; otherwise moving is the default action.
    const Qt::DropAction done = drag->exec(actions, Qt::MoveAction);
    // Moved into another window: the text goes from here. A move within
    // this area was made by the drop itself.
    if (done == Qt::MoveAction && drag->target() != viewport() && !m_readOnly) {
        m_editor.setSelection(start, end);
        m_editor.removeSelection();
    }
}

void Memo::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags are refused in read-only text or when they carry no text.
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
    // Only points strictly inside the dragged text are refused; its two edges still accept a drop.
    if (fromHere && position > m_editor.selectionStart() && position < m_editor.selectionEnd()) {
        // Not into the text being dragged.
        event->ignore();
        m_dropPosition = -1;
    } else {
        event->acceptProposedAction();
        // The drop line is drawn at this position until the drag leaves or drops.
        m_dropPosition = position;
    }
    viewport()->update();
}

void Memo::dragLeaveEvent(QDragLeaveEvent *)
{
    // Removes the drop line when the drag leaves without dropping.
    m_dropPosition = -1;
    viewport()->update();
}

void Memo::dropEvent(QDropEvent *event)
{
    // The drop line is removed whether the drop is taken or refused.
    m_dropPosition = -1;
    viewport()->update();
    if (m_readOnly || !canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    const qsizetype position = hit(event->position().toPoint()).first;
    // A move from this area moves the selection itself, which also stops startDrag from removing
    // the text again.
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        if (position > m_editor.selectionStart() && position < m_editor.selectionEnd()) {
            event->ignore();
            return;
        }
        // The text moves within the area: one step for Undo.
        m_editor.moveSelectionTo(position);
    } else {
        m_dropInsertPosition = position;
        // The scope guard resets the insert position when this block ends, so later pastes go in
        // at the caret.
        const auto dropped = qScopeGuard([this] { m_dropInsertPosition = -1; });
        insertFromMimeData(event->mimeData());
    }
    // The area takes focus so the caret shows where the text went.
    setFocus(Qt::MouseFocusReason);
    event->acceptProposedAction();
}

} // namespace cellwright::ui
