// Undo's steps: keys merged into one step, and the budget of removed text
// that keeps a page of a hundred megabytes from being held twice.

#include "ui/memohistory.h"

#include <QTest>

using cellwright::ui::MemoHistory;
using Kind = MemoHistory::Kind;

class MemoHistoryTest final : public QObject
{
    Q_OBJECT

private slots:
    void typingMergesUntilTheStepEnds();
    void anEditPastTheBudgetCannotBeUndone();
    void theOldestStepsGoFirst();
    void aGroupUndoesAndRedoesAsOneStep();
};

void MemoHistoryTest::typingMergesUntilTheStepEnds()
{
    MemoHistory history;
    history.record(u"ab"_qs, 2, 0, 1, Kind::Typing, 2, 2);
    history.record(u"abc"_qs, 3, 0, 1, Kind::Typing, 3, 3);
    history.endStep(); // the caret moved
    history.record(u"abcd"_qs, 4, 0, 1, Kind::Typing, 4, 4);

    QCOMPARE(history.takeUndo().front().insertedLength, 1);
    const MemoHistory::Edit merged = history.takeUndo().front();
    QCOMPARE(merged.position, 2);
    QCOMPARE(merged.insertedLength, 2);
    QVERIFY(!history.canUndo());
}

void MemoHistoryTest::anEditPastTheBudgetCannotBeUndone()
{
    MemoHistory history;
    history.record(u"x"_qs, 0, 1, 1, Kind::Other, 0, 1);
    const QString page(MemoHistory::kBudget + 1, u'x');
    history.record(page, 0, page.size(), 4, Kind::Other, 0, page.size());
    QVERIFY(!history.canUndo());
    QVERIFY(!history.canRedo());
}

void MemoHistoryTest::theOldestStepsGoFirst()
{
    MemoHistory history;
    const QString half(MemoHistory::kBudget / 2 + 1, u'x');
    history.record(half, 0, half.size(), 0, Kind::Other, 0, 0);
    history.record(half, 0, half.size(), 0, Kind::Other, 0, 0);
    QVERIFY(history.canUndo());
    QCOMPARE(history.takeUndo().front().removed.size(), half.size());
    QVERIFY(!history.canUndo()); // the first went to keep within the budget
}

// A drag that moves a word removes it and puts it in elsewhere: one step.
void MemoHistoryTest::aGroupUndoesAndRedoesAsOneStep()
{
    MemoHistory history;
    history.record(u"ab"_qs, 2, 0, 1, Kind::Typing, 2, 2);
    history.beginGroup();
    history.record(u"abc"_qs, 0, 1, 0, Kind::Other, 0, 1);
    history.record(u"bc"_qs, 2, 0, 1, Kind::Other, 2, 2);
    history.endGroup();
    history.record(u"bca"_qs, 3, 0, 1, Kind::Typing, 3, 3);

    QCOMPARE(history.takeUndo().size(), 1u);
    const MemoHistory::Step moved = history.takeUndo();
    QCOMPARE(moved.size(), 2u);
    QCOMPARE(moved.front().position, 2); // newest first
    QCOMPARE(moved.back().removed, u"a"_qs);
    history.addRedo(moved);
    QCOMPARE(history.takeRedo().size(), 2u);
    QCOMPARE(history.takeUndo().size(), 1u);
    QVERIFY(!history.canUndo());
}

QTEST_GUILESS_MAIN(MemoHistoryTest)
#include "memohistory_test.moc"
