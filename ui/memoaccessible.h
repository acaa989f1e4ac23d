#pragma once

// What a screen reader finds in a text area (memo.h): a text, editable or
// read-only, with its caret, its selection and its characters' places, and
// the changes made to it as they happen. The area keeps the name its group
// gives it ("HTML Input", "Table Output").
//
// Offsets are positions in the area's own text. A request is answered from
// the rows around it: nothing lays out or copies a page of megabytes to
// answer one, and what a page replaced whole took out is not copied to be
// announced.

#include <QAccessibleWidget>

namespace cellwright::ui {

class Memo;

class MemoAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface
{
public:
    explicit MemoAccessible(Memo *memo);

    // Makes every text area answer through this class; once is enough.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface: edits as the user's own, each one
    // step that Undo takes back.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    Memo *memo() const;
    // The piece of text of the given kind around an offset.
    std::pair<qsizetype, qsizetype> segmentAt(qsizetype offset,
                                              QAccessible::TextBoundaryType type) const;
    QString segmentText(std::pair<qsizetype, qsizetype> segment, int *startOffset,
                        int *endOffset) const;
};

// Tells screen readers what changed in an area, when one is listening.
class MemoAnnouncer final
{
public:
    explicit MemoAnnouncer(Memo &memo) : m_memo(memo) {}
    Q_DISABLE_COPY_MOVE(MemoAnnouncer)

    // Where the announcements go: to Qt's accessibility, which passes them
    // on when a screen reader listens; a test hears them itself.
    using Listener = void (*)(QAccessibleEvent *event);
    static void setListener(Listener listener);

    void textAboutToChange(qsizetype position, qsizetype removed);
    void textChanged(qsizetype position, qsizetype removed, qsizetype added);
    void cursorChanged();

private:
    static bool isHeard();
    static void announce(QAccessibleEvent &event);

    Memo &m_memo;
    QString m_removed; // what the change under way takes out
    qsizetype m_lastAnchor = 0;
    qsizetype m_lastCursor = 0;
};

} // namespace cellwright::ui
