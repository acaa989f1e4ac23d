// The rows a memo shows its text in: a line is one row, a long line is cut
// into pieces, and edits give the same rows as the edited text made anew.

#include "ui/memotext.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using cellwright::ui::MemoText;

namespace {

constexpr qsizetype kRow = MemoText::kRowLength;

std::vector<qsizetype> rowStarts(const MemoText &text)
{
    std::vector<qsizetype> starts;
    for (qsizetype row = 0; row < text.rowCount(); ++row)
        starts.push_back(text.rowStart(row));
    return starts;
}

// The text put together again from its rows and the breaks between lines.
QString fromRows(const MemoText &text)
{
    QString joined;
    for (qsizetype row = 0; row < text.rowCount(); ++row) {
        joined += text.rowText(row);
        if (row + 1 < text.rowCount())
            joined += text.text().mid(text.rowEnd(row), text.rowStart(row + 1) - text.rowEnd(row));
    }
    return joined;
}

QString letters(qsizetype count)
{
    return QString(count, u'x');
}

QString marks(qsizetype count)
{
    return QString(count, QChar(0x0301)); // combining acute accent
}

} // namespace

class MemoTextTest final : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void caretRows();
    void editsGiveTheRowsOfTheNewText();
    void shrinkingGivesMemoryBack_data();
    void shrinkingGivesMemoryBack();
};

void MemoTextTest::rows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<qsizetype>>("starts");

    QTest::addRow("empty") << QString() << std::vector<qsizetype>{0};
    QTest::addRow("LF, CR LF and CR each end a line")
        << u"a\nbc\r\nd\re"_qs << std::vector<qsizetype>{0, 2, 6, 8};
    QTest::addRow("a final break ends with an empty line")
        << u"a\r\n"_qs << std::vector<qsizetype>{0, 3};
    QTest::addRow("empty lines") << u"\n\r\n\r"_qs << std::vector<qsizetype>{0, 1, 3, 4};
    QTest::addRow("one under the limit") << letters(kRow - 1) << std::vector<qsizetype>{0};
    QTest::addRow("at the limit") << letters(kRow) << std::vector<qsizetype>{0};
    QTest::addRow("one over the limit") << letters(kRow + 1) << std::vector<qsizetype>{0, kRow};
    QTest::addRow("twice the limit") << letters(2 * kRow) << std::vector<qsizetype>{0, kRow};
    QTest::addRow("twice and one, after a short line")
        << u"ab\n"_qs + letters(2 * kRow + 1)
        << std::vector<qsizetype>{0, 3, 3 + kRow, 3 + 2 * kRow};
    QTest::addRow("cut after the last tag end within reach")
        << letters(kRow - 50) + u"<b>"_qs + letters(100) << std::vector<qsizetype>{0, kRow - 47};
    QTest::addRow("cut after a blank within reach")
        << letters(kRow - 10) + u" "_qs + letters(100) << std::vector<qsizetype>{0, kRow - 9};
    QTest::addRow("a tag end beyond reach is not looked for")
        << letters(kRow - MemoText::kCutLookBack - 5) + u">"_qs + letters(300)
        << std::vector<qsizetype>{0, kRow};
    QTest::addRow("a surrogate pair is never split")
        << letters(kRow - 1) + u"\U0001F600"_qs + letters(10)
        << std::vector<qsizetype>{0, kRow - 1};
    QTest::addRow("a combining mark stays with its letter")
        << letters(kRow) + u"\u0301"_qs + letters(10) << std::vector<qsizetype>{0, kRow - 1};
    // A run of marks longer than the reach once gave a row per mark: every
    // cut backed off to one character past the piece's start.
    QTest::addRow("a run of marks beyond reach is cut inside")
        << u"a"_qs + marks(3 * kRow) << std::vector<qsizetype>{0, kRow, 2 * kRow, 3 * kRow};
    QTest::addRow("marks within reach of a letter stay with it")
        << letters(kRow - 50) + marks(100) + letters(10) << std::vector<qsizetype>{0, kRow - 51};
    QTest::addRow("lone low surrogates are cut as any text")
        << QString(2 * kRow + 1, QChar(0xDC00)) << std::vector<qsizetype>{0, kRow, 2 * kRow};
    QTest::addRow("lone high surrogates are cut as any text")
        << QString(kRow + 1, QChar(0xD800)) << std::vector<qsizetype>{0, kRow};
    QTest::addRow("a pair among marks keeps its halves together")
        << marks(kRow - 1) + u"\U0001F600"_qs + marks(10) << std::vector<qsizetype>{0, kRow - 1};
}

void MemoTextTest::rows()
{
    QFETCH(QString, text);
    QFETCH(std::vector<qsizetype>, starts);

    MemoText memo;
    memo.setText(text);
    QCOMPARE(rowStarts(memo), starts);
    QCOMPARE(fromRows(memo), text);
    for (qsizetype row = 0; row < memo.rowCount(); ++row)
        QVERIFY(memo.rowEnd(row) - memo.rowStart(row) <= kRow);
}

void MemoTextTest::caretRows()
{
    MemoText memo;
    memo.setText(u"ab\r\n"_qs + letters(kRow + 5));
    QCOMPARE(memo.rowAt(0), 0);
    QCOMPARE(memo.rowAt(2), 0);        // the end of the first line
    QCOMPARE(memo.rowAt(4), 1);        // after the CR LF
    QCOMPARE(memo.rowAt(4 + kRow), 2); // a cut belongs to the piece it begins
    QCOMPARE(memo.rowAt(memo.size()), 2);
    QVERIFY(memo.isInsideLineBreak(3));
    QVERIFY(!memo.isInsideLineBreak(2));
    QCOMPARE(memo.breakLengthBefore(4), 2);
    QVERIFY(memo.rowBeginsLine(1));
    QVERIFY(!memo.rowBeginsLine(2));
    QCOMPARE(memo.longestRow(), 1);
}

// Edits are made where they fall, without making every row anew; any edit,
// among long lines, CR LF pairs formed and parted, must give the rows that
// the edited text gets when it is set whole.
void MemoTextTest::editsGiveTheRowsOfTheNewText()
{
    QRandomGenerator random(20261215);
    const QStringList pieces = {u"\r"_qs,         u"\n"_qs,          u"\r\n"_qs,
                                u"<td>"_qs,       u"a"_qs,           u" "_qs,
                                u">"_qs,          letters(kRow / 3), letters(kRow + 7),
                                u"\U0001F600"_qs, u"e\u0301"_qs,     marks(kRow / 2)};
    for (int round = 0; round < 300; ++round) {
        MemoText memo;
        QString expected;
        for (int i = 0; i < 12; ++i)
            expected += pieces.at(random.bounded(pieces.size()));
        memo.setText(expected);
        for (int edit = 0; edit < 25; ++edit) {
            const qsizetype position = random.bounded(expected.size() + 1);
            const qsizetype removed =
                random.bounded(std::min<qsizetype>(expected.size() - position, 2 * kRow) + 1);
            QString inserted;
            for (int i = random.bounded(3); i > 0; --i)
                inserted += pieces.at(random.bounded(pieces.size()));
            memo.replace(position, removed, inserted);
            expected.replace(position, removed, inserted);

            MemoText fresh;
            fresh.setText(expected);
            QCOMPARE(memo.text(), expected);
            if (rowStarts(memo) != rowStarts(fresh))
                QFAIL(qPrintable(u"round %1, edit %2: replace(%3, %4, %5 characters)"_qs.arg(round)
                                     .arg(edit)
                                     .arg(position)
                                     .arg(removed)
                                     .arg(inserted.size())));
        }
    }
}

// A large text selected whole and typed over kept the memory of the large
// text (its characters and its row starts) for the one character left.
void MemoTextTest::shrinkingGivesMemoryBack_data()
{
    QTest::addColumn<QString>("large");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("bySetting");
    const QString oneLine = letters(4 << 20);
    const QString shortLines = QString(u"ab\n"_qs).repeated(1 << 20);
    QTest::addRow("one long line typed over") << oneLine << u"x"_qs << false;
    QTest::addRow("short lines typed over") << shortLines << u"x"_qs << false;
    QTest::addRow("short lines, all but one deleted") << shortLines << u"ab\n"_qs << false;
    QTest::addRow("short lines, set anew") << shortLines << u"x"_qs << true;
}

void MemoTextTest::shrinkingGivesMemoryBack()
{
    QFETCH(QString, large);
    QFETCH(QString, left);
    QFETCH(bool, bySetting);
    MemoText memo;
    memo.setText(large);
    if (bySetting)
        memo.setText(left);
    else if (large.startsWith(left))
        memo.replace(left.size(), memo.size() - left.size(), {});
    else
        memo.replace(0, memo.size(), left);

    QCOMPARE(memo.text(), left);
    QCOMPARE_LE(memo.text().capacity(), qsizetype{1} << 17);
    QCOMPARE_LE(memo.rowCapacity(), qsizetype{1} << 17);
}

QTEST_GUILESS_MAIN(MemoTextTest)
#include "memotext_test.moc"
