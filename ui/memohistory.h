#pragma once

// What Undo and Redo of a text area take back and put back: the user's own
// edits, typing and deleting key after key merged into one step, within a
// budget of removed text kept. A step may hold several edits (a drag that
// moves text removes it in one place and puts it in another): Undo takes
// back the whole step.

#include <QString>

#include <vector>

namespace cellwright::ui {

class MemoHistory final
{
public:
    enum class Kind
    {
        Other,
        Typing,
        Deleting
    };

    // One change of the text, as Undo needs it: the text it removed, and how
    // long the text is that it put in their place (that text is in the area).
    struct Edit
    {
        qsizetype position;
        QString removed;
        qsizetype insertedLength;
        qsizetype anchorBefore;
        qsizetype cursorBefore;
        Kind kind;
        // Taken back with the edit recorded before it, as one step.
        bool joinsPrevious = false;
    };
    using Step = std::vector<Edit>;

    // Characters of removed text kept in all. An edit that removes more
    // (replacing a page of a hundred megabytes) cannot be undone, and the
    // steps before it are dropped: memory is worth more than that undo.
    static constexpr qsizetype kBudget = qsizetype{32} << 20;

    bool isEnabled() const noexcept { return m_enabled; }
    void setEnabled(bool enabled);
    void clear();
    // The next edit begins a step of its own.
    void endStep() noexcept { m_mergeable = false; }
    // Every edit recorded until endGroup() belongs to one step.
    void beginGroup() noexcept;
    void endGroup() noexcept;

    // Notes an edit about to be made to `text`: `removed` characters at
    // `position` give way to `insertedLength` new ones, the selection being
    // `anchor` to `cursor` before it. What Redo could put back is gone.
    void record(const QString &text, qsizetype position, qsizetype removed,
                qsizetype insertedLength, Kind kind, qsizetype anchor, qsizetype cursor);

    bool canUndo() const noexcept { return !m_undo.empty(); }
    bool canRedo() const noexcept { return !m_redo.empty(); }
    // The last step, its edits newest first, for Undo; the edits that undid
    // it, in the order they were made, go back with addRedo.
    Step takeUndo();
    void addRedo(Step step);
    // The last step undone, for Redo; what redid it goes back with addUndo.
    Step takeRedo();
    void addUndo(Step step);

private:
    static Step takeStep(std::vector<Edit> &stack);
    static void addStep(std::vector<Edit> &stack, Step step);
    void keepWithinBudget();

    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    qsizetype m_characters = 0; // removed text kept for Undo
    bool m_mergeable = false;   // the next key's edit may join the last step
    bool m_enabled = true;
    bool m_grouping = false;
    bool m_groupStarted = false; // the group's first edit is recorded
};

} // namespace cellwright::ui
