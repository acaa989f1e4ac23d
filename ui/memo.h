#pragma once

// A multi-line text area for pages of any shape: the window's input and
// output areas. It draws only the rows on the screen, each laid out once and
// kept while it stays there, so a page of a hundred megabytes, or one line
// of ten, scrolls and takes keys at once, and a blinking caret costs nothing.
// The text is held exactly as typed, pasted or appended (see memotext.h for
// how long lines are shown in pieces).
//
// It behaves as a plain text box does: lines are not wrapped; the caret moves
// by character, word, row, page and line (memoeditor.h holds those rules);
// the mouse places it, selects by dragging and by double and triple click,
// and drags a selection elsewhere; the usual keys copy, cut, paste, undo and
// redo, and the context menu offers the same. Read-only, it still selects
// and copies, shows no caret, and Space pages. Screen readers read it
// through memoaccessible.h; input methods compose text at the caret.

#include "ui/memoaccessible.h"
#include "ui/memoeditor.h"
#include "ui/memolayouts.h"
#include "ui/memotext.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QMimeData;

namespace cellwright::ui {

class Memo : public QAbstractScrollArea
{
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool tabChangesFocus READ tabChangesFocus WRITE setTabChangesFocus)
    Q_PROPERTY(bool undoRedoEnabled READ isUndoRedoEnabled WRITE setUndoRedoEnabled)

public:
    explicit Memo(QWidget *parent = nullptr);
    ~Memo() override;
    Q_DISABLE_COPY_MOVE(Memo)

    const QString &text() const noexcept { return m_text.text(); }
    bool isEmpty() const noexcept { return m_text.isEmpty(); }
    // Replaces the text, as a program does: the caret goes to the start and
    // nothing can be undone past this point.
    void setText(QString text);
    // Adds text at the end, as a program does; the view stays where it is.
    // The first text of an empty area is taken as it is, without a copy.
    void appendText(QString text);
    void clear() { setText(QString()); }
    // Replaces the text as the user's own edit (a page opened or dropped):
    // one step that Undo takes back. The caret goes to the start.
    void replaceText(QString text);

    bool isReadOnly() const noexcept { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool tabChangesFocus() const noexcept { return m_tabChangesFocus; }
    void setTabChangesFocus(bool changesFocus) noexcept { m_tabChangesFocus = changesFocus; }
    bool isUndoRedoEnabled() const noexcept { return m_editor.history().isEnabled(); }
    void setUndoRedoEnabled(bool enabled) { m_editor.history().setEnabled(enabled); }

    // The caret and the other end of the selection, as positions in text().
    qsizetype cursorPosition() const noexcept { return m_editor.cursor(); }
    qsizetype anchorPosition() const noexcept { return m_editor.anchor(); }
    void setSelection(qsizetype anchor, qsizetype cursor);
    void setCursorPosition(qsizetype position) { setSelection(position, position); }
    bool hasSelection() const noexcept { return m_editor.hasSelection(); }
    QString selectedText() const { return m_editor.selectedText(); }

    // How the text is shown; for tests, the benchmark and screen readers.
    const MemoText &rows() const noexcept { return m_text; }
    const MemoLayouts &layouts() const noexcept { return m_layouts; }
    qsizetype firstVisibleRow() const;
    // Where a position of the text is drawn, in the area's own coordinates:
    // the caret's rectangle there, as wide as the character that follows.
    QRect characterRect(qsizetype position) const;
    // The position under a point of the area.
    qsizetype positionAt(const QPoint &point) const;
    // Scrolls so that a position of the text shows; the caret stays.
    void showPosition(qsizetype position);
    // Rows laid out since the area was made: drawing what is already laid
    // out (a caret blink) adds none.
    qsizetype layoutCount() const noexcept { return m_layouts.layoutCount(); }
    // The menu of a right click: Undo, Redo, Cut, Copy, Paste, Delete and
    // Select All, as each may be used now (actions named "edit-paste" and so
    // on, as in Qt's own text boxes).
    std::unique_ptr<QMenu> createStandardContextMenu();

public slots:
    void copy();
    void cut();
    void paste();
    void selectAll();
    void undo();
    void redo();

signals:
    void textChanged();
    // For screen readers: the text is about to lose `removed` characters at
    // `position`, has changed there, and the caret or selection moved.
    void textAboutToChange(qsizetype position, qsizetype removed);
    void textEdited(qsizetype position, qsizetype removed, qsizetype added);
    void cursorPositionChanged();

protected:
    // The text that a paste or a drop inserts, and whether a drop may
    // insert anything: plain text, by default.
    virtual bool canInsertFromMimeData(const QMimeData *source) const;
    virtual void insertFromMimeData(const QMimeData *source);
    virtual QMimeData *createMimeDataFromSelection() const;
    // Puts text where the selection is, as a paste does.
    void insertText(const QString &text);

    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // A screen reader edits and reads through the same core as the keys.
    friend class MemoAccessible;

    void afterTextChange();
    void afterCursorChange();

    bool handleMove(QKeyEvent *event);
    bool handleCommand(QKeyEvent *event);
    bool handleTyping(QKeyEvent *event);
    void movePage(int direction, bool select);

    // Geometry.
    int rowHeight() const;
    int visibleRowCount() const;
    int pageRowCount() const;
    QPointF rowOrigin(qsizetype row) const;
    qsizetype rowAtY(int y) const;
    // The position under a point of the viewport, and whether it is the end
    // of a piece of a long line rather than the start of the next.
    std::pair<qsizetype, bool> hit(const QPoint &point) const;
    qreal cursorX() const;
    QRect cursorRect() const;
    void ensureCursorVisible();
    void ensureVisible(qsizetype row, qreal x);
    void updateScrollBars();
    void updateInputMethod();
    void abandonComposition();

    void extendSelectionTo(const QPoint &point);
    void updatePrimarySelection();
    void restartBlinking();
    void stopBlinking();
    void startDrag();

    MemoText m_text;
    MemoLayouts m_layouts{m_text};
    MemoEditor m_editor{m_text, m_layouts};
    MemoAnnouncer m_announcer{*this};
    bool m_readOnly = false;
    bool m_tabChangesFocus = false;

    mutable bool m_longestRowDirty = true;
    mutable qreal m_longestRowWidth = 0;

    QBasicTimer m_blinkTimer;
    bool m_caretShown = false;
    QBasicTimer m_autoScrollTimer;
    QPoint m_lastMousePosition;
    bool m_mouseSelecting = false;
    bool m_selectingWords = false;
    std::pair<qsizetype, qsizetype> m_wordSelectionOrigin{0, 0};
    // A third click soon after a double click, where it was, selects a line.
    QBasicTimer m_tripleClickTimer;
    QPoint m_tripleClickPoint;
    bool m_mayStartDrag = false;
    QPoint m_dragStartPosition;
    qsizetype m_dropPosition = -1; // where a dragged text would go
    // Where the text a drop brings goes in; the caret moves there only when
    // the drop brings something.
    qsizetype m_dropInsertPosition = -1;
    // Where the caret of the composed text stands within it, and whether
    // the input method shows one.
    int m_preeditCursor = 0;
    bool m_preeditCursorVisible = true;
};

} // namespace cellwright::ui
