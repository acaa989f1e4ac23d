#pragma once

// A multi-line text area for pages of any shape: the window's input and
// output areas. It draws only the rows on the screen, each laid out once and
// kept while it stays there, so a page of a hundred megabytes, or one line
// of ten, scrolls and takes keys at once, and a blinking caret costs nothing.
// The text is held exactly as typed, pasted or appended (see memotext.h for
// how long lines are shown in pieces).
//
// It behaves as a plain text box does: lines are not wrapped; the caret moves
// by character, word, row, page and line; the mouse places it, selects by
// dragging and by double click, and drags a selection elsewhere; the usual
// keys copy, cut, paste, undo and redo, and the context menu offers the same.
// Read-only, it still selects and copies.

#include "ui/memohistory.h"
#include "ui/memotext.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QTextLayout>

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
    bool isUndoRedoEnabled() const noexcept { return m_history.isEnabled(); }
    void setUndoRedoEnabled(bool enabled) { m_history.setEnabled(enabled); }

    // The caret and the other end of the selection, as positions in text().
    qsizetype cursorPosition() const noexcept { return m_cursor; }
    qsizetype anchorPosition() const noexcept { return m_anchor; }
    void setSelection(qsizetype anchor, qsizetype cursor);
    void setCursorPosition(qsizetype position) { setSelection(position, position); }
    bool hasSelection() const noexcept { return m_anchor != m_cursor; }
    QString selectedText() const;

    // How the text is shown; for tests and the benchmark.
    const MemoText &rows() const noexcept { return m_text; }
    qsizetype firstVisibleRow() const;
    // The menu of a right click: Undo, Redo, Cut, Copy, Paste, Delete and
    // Select All, as each may be used now (actions named "edit-paste" and so
    // on, as in Qt's own text boxes).
    std::unique_ptr<QMenu> createStandardContextMenu();

    // Rows laid out since the area was made: drawing what is already laid
    // out (a caret blink) adds none.
    qsizetype layoutCount() const noexcept { return m_layoutCount; }

public slots:
    void copy();
    void cut();
    void paste();
    void selectAll();
    void undo();
    void redo();

signals:
    void textChanged();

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
    using EditKind = MemoHistory::Kind;
    using Edit = MemoHistory::Edit;

    // Every change of the text by the user goes through these.
    void replaceSelection(const QString &text, EditKind kind = EditKind::Other);
    void replaceRange(qsizetype position, qsizetype removed, QStringView inserted, EditKind kind);
    void deleteTo(qsizetype position, EditKind kind);
    // Makes the change and gives the one that takes it back.
    Edit applyEdit(const Edit &edit);
    void afterTextChange();

    // Moving the caret.
    void moveCursor(qsizetype position, bool select, bool keepColumn = false);
    bool handleMove(QKeyEvent *event);
    bool handleEditKey(QKeyEvent *event);
    // The row the caret is drawn in (see m_atRowEnd).
    qsizetype cursorRow() const;
    qsizetype nextPosition(qsizetype position) const;
    qsizetype previousPosition(qsizetype position) const;
    qsizetype previousCharacter(qsizetype position) const;
    qsizetype nextWord(qsizetype position) const;
    qsizetype previousWord(qsizetype position) const;
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;
    bool isLineBreakAt(qsizetype position) const;
    qsizetype positionInRow(qsizetype row, qreal x) const;
    qsizetype rowDown(qsizetype rows) const;

    // Geometry.
    int rowHeight() const;
    int visibleRowCount() const;
    QPointF rowOrigin(qsizetype row) const;
    qsizetype rowAtY(int y) const;
    // The position under a point of the viewport, and whether it is the end
    // of a piece of a long line rather than the start of the next.
    std::pair<qsizetype, bool> hit(const QPoint &point) const;
    qreal cursorX(qsizetype position) const;
    QRect cursorRect() const;
    void ensureCursorVisible();
    void updateScrollBars();
    QTextLayout &layout(qsizetype row) const;
    void forgetLayouts();

    void extendSelectionTo(const QPoint &point);
    void updatePrimarySelection();
    void restartBlinking();
    void stopBlinking();
    void startDrag();

    MemoText m_text;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    // The caret stands where a long line is cut: drawn at the end of the
    // piece before (after End, or a click past a piece's end) rather than
    // at the start of the next.
    bool m_atRowEnd = false;
    qreal m_preferredX = -1; // where Up and Down aim, kept across short rows
    bool m_readOnly = false;
    bool m_tabChangesFocus = false;
    MemoHistory m_history;

    // Laid-out rows by their start, kept until the text or the font changes.
    mutable QHash<qsizetype, std::shared_ptr<QTextLayout>> m_layouts;
    mutable qsizetype m_layoutCount = 0;
    mutable qreal m_widestRow = 0;
    mutable bool m_longestRowDirty = true;
    mutable qreal m_longestRowWidth = 0;

    QBasicTimer m_blinkTimer;
    bool m_caretShown = false;
    QBasicTimer m_autoScrollTimer;
    QPoint m_lastMousePosition;
    bool m_selectingWords = false;
    std::pair<qsizetype, qsizetype> m_wordSelectionOrigin{0, 0};
    bool m_mayStartDrag = false;
    QPoint m_dragStartPosition;
    qsizetype m_dropPosition = -1; // where a dragged text would go
    // Where the text a drop brings goes in; the caret moves there only when
    // the drop brings something.
    qsizetype m_dropInsertPosition = -1;
};

} // namespace cellwright::ui
