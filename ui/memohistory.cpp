/*
 * Keeps the undo and redo stacks as flat vectors of edits, where an edit marked joinsPrevious
 * belongs to the same step as the edit pushed before it. record either merges a keystroke into the
 * last edit or pushes a new one, and always clears Redo. takeUndo and takeRedo pop one whole step,
 * and the caller hands back the step that reverses it through addRedo or addUndo. m_characters
 * counts the removed text held on the undo stack and is kept within kBudget by dropping the oldest
 * steps.
 */
#include "ui/memohistory.h"

namespace cellwright::ui {

void MemoHistory::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Clearing when disabled means no steps from before are left when recording is turned back on.
    if (!enabled)
        clear();
}

void MemoHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_characters = 0;
    m_mergeable = false;
}

void MemoHistory::record(const QString &text, qsizetype position, qsizetype removed,
                         qsizetype insertedLength, Kind kind, qsizetype anchor, qsizetype cursor)
{
    // Any new edit voids what Redo held, so this happens even when recording is off.
    m_redo.clear();
    if (!m_enabled)
        return;
    // The steps before such an edit are dropped too, because their positions refer to the text
    // before it.
    if (removed > kBudget) {
        clear();
        return;
    }
    // Typing and deleting, key after key, undo as one.
    if (m_mergeable && !m_grouping && !m_undo.empty() && m_undo.back().kind == kind) {
        Edit &last = m_undo.back();
        // For example, if the last Typing edit inserted 3 characters at 10, a key inserting 1 at
        // 13 makes it 4 long. Nothing is removed, so the count does not change.
        if (kind == Kind::Typing && removed == 0 &&
            last.position + last.insertedLength == position) {
            last.insertedLength += insertedLength;
            return;
        }
        if (kind == Kind::Deleting && insertedLength == 0 && last.insertedLength == 0) {
            // For example, if the last edit removed 1 character at 10, a Backspace removing 1 at 9
            // prepends it and moves the edit to 9.
            if (position + removed == last.position) { // Backspace
                last.removed.prepend(text.mid(position, removed));
                last.position = position;
                m_characters += removed;
                keepWithinBudget();
                return;
            }
            if (position == last.position) { // Delete
                last.removed.append(text.mid(position, removed));
                m_characters += removed;
                keepWithinBudget();
                return;
            }
        }
    }
    // The first edit of a group has m_groupStarted false, so it starts the step; only the later
    // edits join it.
    const bool joinsPrevious = m_grouping && m_groupStarted && !m_undo.empty();
    m_undo.push_back({position, text.mid(position, removed), insertedLength, anchor, cursor, kind,
                      joinsPrevious});
    m_groupStarted = m_grouping;
    m_characters += removed;
    keepWithinBudget();
    // Edits inside a group and Other edits never let the next edit merge into them.
    m_mergeable = kind != Kind::Other && !m_grouping;
}

void MemoHistory::beginGroup() noexcept
{
    m_mergeable = false;
    m_grouping = true;
    m_groupStarted = false;
}

void MemoHistory::endGroup() noexcept
{
    m_grouping = false;
    m_groupStarted = false;
    m_mergeable = false;
}

MemoHistory::Step MemoHistory::takeStep(std::vector<Edit> &stack)
{
    Step step;
    // Edits are popped newest first until one that does not join the previous edit, which is the
    // step's first edit.
    while (!stack.empty()) {
        step.push_back(std::move(stack.back()));
        stack.pop_back();
        if (!step.back().joinsPrevious)
            break;
    }
    return step;
}

void MemoHistory::addStep(std::vector<Edit> &stack, Step step)
{
    for (std::size_t i = 0; i < step.size(); ++i) {
        // Only the first edit pushed starts the step, so the next takeStep returns these edits in
        // reverse.
        step[i].joinsPrevious = i > 0;
        stack.push_back(std::move(step[i]));
    }
}

MemoHistory::Step MemoHistory::takeUndo()
{
    Step step = takeStep(m_undo);
    for (const Edit &edit : step)
        m_characters -= edit.removed.size();
    // After Undo, the next keystroke starts a step of its own.
    m_mergeable = false;
    return step;
}

void MemoHistory::addRedo(Step step)
{
    addStep(m_redo, std::move(step));
}

MemoHistory::Step MemoHistory::takeRedo()
{
    m_mergeable = false;
    return takeStep(m_redo);
}

void MemoHistory::addUndo(Step step)
{
    for (const Edit &edit : step)
        m_characters += edit.removed.size();
    addStep(m_undo, std::move(step));
    keepWithinBudget();
}

void MemoHistory::keepWithinBudget()
{
    // The oldest steps go first, each whole; the newest is always kept.
    while (m_characters > kBudget && m_undo.size() > 1) {
        // The oldest step ends at the first edit after the front that does not join the one before
        // it.
        auto stepEnd = m_undo.begin() + 1;
        while (stepEnd != m_undo.end() && stepEnd->joinsPrevious)
            ++stepEnd;
        // If the oldest step runs to the end, it is the newest step, and it is kept.
        if (stepEnd == m_undo.end())
            break;
        for (auto edit = m_undo.begin(); edit != stepEnd; ++edit)
            m_characters -= edit->removed.size();
        m_undo.erase(m_undo.begin(), stepEnd);
    }
}

} // namespace cellwright::ui
