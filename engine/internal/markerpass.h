#pragma once

// The exact mode's two passes, rows in the text and cells in a row, as one
// pass over markers. Each pass repeatedly finds its first start marker and
// its first end marker, hands over what lies between and removes it. Text in
// front of a unit stays and is searched again in the next round, joined to
// what follows the removed unit.
//
// How the pass stays linear: it keeps that text ("held") compacted at the
// front of its own buffer and the unsearched rest behind it, so every byte is
// moved at most once and searched a bounded number of times. Held text never
// holds a whole marker: a marker can only appear where a removal joined it to
// the rest, and those few bytes are looked at before the rest is searched.

#include "engine/internal/markerscan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace cellwright::engine {

// One pass over a text that is the pass's own buffer: it is rearranged as
// the pass goes. onUnit(char *unit, size, joined) gets each unit (row or cell
// text) as a writable piece of that buffer, for the duration of the call;
// joined tells that the unit was put together from text that a removal had
// separated, so it may hold words the raw text did not.
//
// findUnitEnd(rest, start) gives the end marker of the unit whose start
// marker is at start in the rest (positions in the rest): the first one from
// start + 3 on. A pass may do more on that walk (see the row pass).
template <typename OnUnit, typename FindUnitEnd> class MarkerPass final
{
public:
    MarkerPass(char *text, std::size_t size, char letter, OnUnit &onUnit, FindUnitEnd &findUnitEnd)
        : m_text(text), m_size(size), m_letter(letter), m_onUnit(onUnit), m_findUnitEnd(findUnitEnd)
    {
    }

    void run()
    {
        for (bool firstRound = true; takeNextUnit(firstRound); firstRound = false) {
        }
    }

private:
    static constexpr std::size_t npos = scan::npos;

    std::string_view rest() const { return {m_text + m_restBegin, m_size - m_restBegin}; }

    // Moves the first count bytes of the rest to the end of the held text.
    void keep(std::size_t count)
    {
        if (m_heldEnd != m_restBegin && count != 0)
            std::memmove(m_text + m_heldEnd, m_text + m_restBegin, count);
        m_heldEnd += count;
        m_restBegin += count;
    }

    // Hands over the first size bytes of the rest where they stand.
    void handOverFromRest(std::size_t size)
    {
        const std::size_t begin = m_restBegin;
        m_restBegin += size;
        m_onUnit(m_text + begin, size, false);
    }

    // Hands over the held text from begin on, which then is held no more.
    void handOverHeldFrom(std::size_t begin)
    {
        const std::size_t size = m_heldEnd - begin;
        m_heldEnd = begin;
        m_onUnit(m_text + begin, size, true);
    }

    // One round; false when the pass is over.
    bool takeNextUnit(bool firstRound)
    {
        const std::size_t tail = std::min<std::size_t>(m_heldEnd, 4);
        const scan::Marker joined = markerFormedByJoin(tail);
        if (joined.pos != npos)
            return takeJoinedUnit(joined, tail);
        const scan::Marker first = scan::findFirstMarker(rest(), m_letter);
        if (first.pos == npos)
            return false;
        if (first.isEnd) {
            takeUnitEndingAt(first.pos);
            return true;
        }
        return takeUnitStartingAt(first.pos, firstRound);
    }

    // A marker that the last removal formed where it joined the held text to
    // the rest starts in the held text's last four bytes (tail of them), at
    // the returned position counted from the tail's start. Every marker
    // begins with "<", so most rounds look no further.
    scan::Marker markerFormedByJoin(std::size_t tail) const
    {
        bool tailHoldsOpen = false;
        for (std::size_t i = m_heldEnd - tail; i < m_heldEnd; ++i)
            tailHoldsOpen = tailHoldsOpen || m_text[i] == '<';
        if (!tailHoldsOpen)
            return {};
        const std::size_t head = std::min<std::size_t>(m_size - m_restBegin, 4);
        char joinBytes[8];
        std::memcpy(joinBytes, m_text + m_heldEnd - tail, tail);
        std::memcpy(joinBytes + tail, m_text + m_restBegin, head);
        const std::string_view join(joinBytes, tail + head);
        for (std::size_t i = 0; i < tail; ++i) {
            if (scan::endMarkerAt(join, i, m_letter))
                return {i, true};
            if (scan::startMarkerAt(join, i, m_letter))
                return {i, false};
        }
        return {};
    }

    bool takeJoinedUnit(scan::Marker joined, std::size_t tail)
    {
        if (joined.isEnd) {
            // An end with no start before it: the unit runs from the front.
            keep(joined.pos + scan::kEndMarkerSize - tail);
            handOverHeldFrom(0);
            return true;
        }
        const std::size_t end = scan::findEndMarker(rest(), 0, m_letter);
        if (end == npos)
            return false; // no end marker is left: the pass is over
        const std::size_t unitBegin = m_heldEnd - (tail - joined.pos);
        keep(end + scan::kEndMarkerSize);
        handOverHeldFrom(unitBegin);
        return true;
    }

    // An end marker at end in the rest, with no start marker before it.
    void takeUnitEndingAt(std::size_t end)
    {
        if (m_heldEnd == 0) {
            // Nothing is held: the unit is the rest's front, where it stands.
            handOverFromRest(end + scan::kEndMarkerSize);
            return;
        }
        // The unit runs from the front of the held text.
        keep(end + scan::kEndMarkerSize);
        handOverHeldFrom(0);
    }

    // A start marker at start in the rest, before any end marker.
    bool takeUnitStartingAt(std::size_t start, bool firstRound)
    {
        const std::size_t end = m_findUnitEnd(rest(), start);
        if (end != npos) {
            keep(start);
            handOverFromRest(end + scan::kEndMarkerSize - start);
            return true;
        }
        if (!firstRound)
            return false;
        return takeFirstUnitWithoutEnd(start);
    }

    // The first round with a start marker and no end marker at all. The unit
    // is counted as running through a missing end marker right at the start:
    // it holds the start marker's bytes that fall within the text's first
    // five (none when it starts later), and those bytes are removed. The join
    // this leaves may still form an end marker.
    bool takeFirstUnitWithoutEnd(std::size_t start) // restBegin is 0 in the first round
    {
        const std::size_t reach = std::min<std::size_t>(m_size, scan::kEndMarkerSize - 1);
        const std::size_t unitSize = start < reach ? reach - start : 0;
        m_onUnit(m_text + start, unitSize, false);
        if (unitSize == 0)
            return false;
        keep(start);
        m_restBegin = reach;
        return true;
    }

    char *m_text;
    std::size_t m_size;
    char m_letter;
    OnUnit &m_onUnit;
    FindUnitEnd &m_findUnitEnd;
    std::size_t m_heldEnd = 0;   // m_text[0, m_heldEnd): kept in front of the units so far
    std::size_t m_restBegin = 0; // m_text[m_restBegin, m_size): not searched yet
};

// A pass whose units end at the first end marker after their start marker.
template <typename OnUnit, typename FindUnitEnd>
void markerPass(char *text, std::size_t size, char letter, OnUnit &&onUnit,
                FindUnitEnd &&findUnitEnd)
{
    MarkerPass<std::remove_reference_t<OnUnit>, std::remove_reference_t<FindUnitEnd>>(
        text, size, letter, onUnit, findUnitEnd)
        .run();
}

template <typename OnUnit>
void markerPass(char *text, std::size_t size, char letter, OnUnit &&onUnit)
{
    markerPass(text, size, letter, onUnit, [letter](std::string_view rest, std::size_t start) {
        return scan::findEndMarker(rest, start + scan::kStartMarkerSize, letter);
    });
}

} // namespace cellwright::engine
