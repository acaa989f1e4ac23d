#include "ui/memohistory.h"

namespace cellwright::ui {

void MemoHistory::setEnabled(bool enabled)
{
    m_enabled = enabled;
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
    m_redo.clear();
    if (!m_enabled)
        return;
    if (removed > kBudget) {
        clear();
        return;
    }
    // Typing and deleting, key after key, undo as one.
    if (m_mergeable && !m_undo.empty() && m_undo.back().kind == kind) {
        Edit &last = m_undo.back();
        if (kind == Kind::Typing && removed == 0 &&
            last.position + last.insertedLength == position) {
            last.insertedLength += insertedLength;
            return;
        }
        if (kind == Kind::Deleting && insertedLength == 0 && last.insertedLength == 0) {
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
    m_undo.push_back({position, text.mid(position, removed), insertedLength, anchor, cursor, kind});
    m_characters += removed;
    keepWithinBudget();
    m_mergeable = kind != Kind::Other;
}

MemoHistory::Edit MemoHistory::takeUndo()
{
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    m_characters -= edit.removed.size();
    m_mergeable = false;
    return edit;
}

void MemoHistory::addRedo(Edit edit)
{
    m_redo.push_back(std::move(edit));
}

MemoHistory::Edit MemoHistory::takeRedo()
{
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    m_mergeable = false;
    return edit;
}

void MemoHistory::addUndo(Edit edit)
{
    m_characters += edit.removed.size();
    m_undo.push_back(std::move(edit));
    keepWithinBudget();
}

void MemoHistory::keepWithinBudget()
{
    // The oldest steps go first; the newest is always kept.
    while (m_characters > kBudget && m_undo.size() > 1) {
        m_characters -= m_undo.front().removed.size();
        m_undo.erase(m_undo.begin());
    }
}

} // namespace cellwright::ui
