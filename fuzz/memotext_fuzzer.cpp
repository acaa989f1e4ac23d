// The rows of a memo's text under edits: after every replace the rows are
// those a fresh layout of the same text gives, and no row is longer than
// the longest a row may be. Each edit is four bytes of the input: where,
// how much to remove, what to insert and how much of it.

#include "ui/memotext.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

using cellwright::ui::MemoText;

// Characters that matter to the rows: line breaks, the places a long line
// prefers for its cuts, surrogates and combining marks.
constexpr char16_t kAlphabet[] = {u'a',   u'\n',  u'\r', u'>', u' ',   u'<', 0xD83D, 0xDE00,
                                  0xDC00, 0x0301, u'\t', u'x', 0xD800, u'.', u'b',   0x00E9};

// Each edit lays the whole text out afresh: keep that quick.
constexpr qsizetype kMostText = 20'000;

bool sameRows(const MemoText &edited)
{
    MemoText fresh;
    fresh.setText(edited.text());
    if (fresh.rowCount() != edited.rowCount())
        return false;
    for (qsizetype row = 0; row < fresh.rowCount(); ++row) {
        if (fresh.rowStart(row) != edited.rowStart(row) || fresh.rowEnd(row) != edited.rowEnd(row))
            return false;
        if (edited.rowEnd(row) - edited.rowStart(row) > MemoText::kRowLength)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MemoText memo;
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        const qsizetype length = memo.size();
        const qsizetype position = length == 0 ? 0 : (data[at] * 977) % (length + 1);
        const qsizetype removed = qMin<qsizetype>(data[at + 1] % 8, length - position);
        // Long inserts of one character, or short mixed ones.
        const unsigned what = data[at + 2];
        const qsizetype count =
            (data[at + 3] & 0x80) ? (data[at + 3] & 0x7F) * 40 : data[at + 3] % 6;
        QString inserted;
        for (qsizetype i = 0; i < count; ++i)
            inserted += QChar(kAlphabet[(what + ((data[at + 3] & 0x80) ? 0 : i * 7)) % 16]);
        if (memo.size() + inserted.size() > kMostText)
            inserted.clear();
        memo.replace(position, removed, inserted);
        if (!sameRows(memo))
            std::abort();
    }
    return 0;
}
