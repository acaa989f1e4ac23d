// The real boxes: how much of a long text they show, and that a text of
// megabytes keeps the box within the screen while the box holds all of it.

#include "services/qtmessageboxes.h"
#include "services/screenplacement.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using cellwright::services::ElidingMessageBox;

// Each slot builds a real ElidingMessageBox or SpanMessageBox, shows it and checks its text, its
// size and its buttons against the available geometry of the screen it lands on.
class QtMessageBoxesTest : public QObject
{
    Q_OBJECT

private slots:
    void shownText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The rows sit on either side of this limit: a text of exactly most characters comes back
        // unchanged, and one more character turns it into the first most characters followed by a
        // single ellipsis.
        const qsizetype most = ElidingMessageBox::kMaxShownCharacters;
        const QString ellipsis(QChar(0x2026));
        const QString longest(most, QLatin1Char(';'));
        QTest::addRow("short") << QStringLiteral("Total;;") << QStringLiteral("Total;;");
        QTest::addRow("empty") << QString() << QString();
        QTest::addRow("longest shown whole") << longest << longest;
        QTest::addRow("one more is elided") << longest + QLatin1Char('x') << longest + ellipsis;
        // The emoji is a surrogate pair of two QChars, so most - 1 letters plus the emoji make
        // most + 1 code units; only the letters are kept and the ellipsis takes the pair's place,
        // never its first half alone.
        QTest::addRow("a character is never split")
            << QString(most - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600")
            << QString(most - 1, QLatin1Char('a')) + ellipsis;
        const QString line = QStringLiteral("line\n");
        // kMaxShownLines - 1 newlines plus "end" make exactly kMaxShownLines lines, which still
        // come back unchanged.
        QTest::addRow("most lines shown whole")
            << line.repeated(ElidingMessageBox::kMaxShownLines - 1) + QStringLiteral("end")
            << line.repeated(ElidingMessageBox::kMaxShownLines - 1) + QStringLiteral("end");
        // Regression: a tab takes the room of several characters but counted
        // as one, so a span of a thousand tabs made a box taller than the
        // screen.
        QTest::addRow("a tab counts as the room it takes")
            << QStringLiteral("Total") + QString(999, QLatin1Char('\t'))
            << QStringLiteral("Total") +
                   QString((most - 5) / ElidingMessageBox::kTabCharacters, QLatin1Char('\t')) +
                   ellipsis;
        // With kMaxShownLines + 5 lines, kMaxShownLines - 1 whole lines are kept, then the next
        // line without its newline, and the ellipsis stands in for the rest.
        QTest::addRow("more lines are elided")
            << line.repeated(ElidingMessageBox::kMaxShownLines + 5)
            << line.repeated(ElidingMessageBox::kMaxShownLines - 1) + QStringLiteral("line") +
                   ellipsis;
    }
    // shownText is static, so these rows are checked without building or showing a box.
    void shownText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ElidingMessageBox::shownText(text), shown);
    }

    // The rows cover both ends: texts so short that the caption sets the width, and texts long in
    // characters, tabs, lines or glyph width that must be elided to fit the screen.
    void boxFitsCaptionAndScreen_data()
    {
        QTest::addColumn<QString>("text");
        // Regression: QMessageBox sized a short text's box narrower than its
        // caption needs, and counted no tab when it shortened a long text.
        QTest::addRow("one letter") << QStringLiteral("x");
        QTest::addRow("copy confirmation") << QStringLiteral("Table copied to clipboard.");
        QTest::addRow("a span of a thousand tabs")
            << QStringLiteral("Total") + QString(999, QLatin1Char('\t'));
        QTest::addRow("tabs between words") << QStringLiteral("ab\t").repeated(2000);
        QTest::addRow("a long run") << QStringLiteral("Total") + QString(100'000, QLatin1Char(';'));
        QTest::addRow("many lines") << QStringLiteral("line\n").repeated(1000);
        QTest::addRow("wide characters") << QString(3000, QChar(0x5B57));
        QTest::addRow("wide letters") << QString(3000, QLatin1Char('W'));
    }
    void boxFitsCaptionAndScreen()
    {
        QFETCH(QString, text);
        ElidingMessageBox box(QMessageBox::NoIcon, text);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // The box's width must reach what widthForCaption gives for its title, so even a
        // one-letter text leaves room for the whole caption.
        QVERIFY(box.width() >= ElidingMessageBox::widthForCaption(box.windowTitle()));
        const QRect screen = box.screen()->availableGeometry();
        // size() leaves out the window frame; growing it by frameMargins gives the room the whole
        // window takes on the screen.
        const QSize outer = box.size().grownBy(cellwright::services::frameMargins(box));
        QVERIFY2(outer.width() <= screen.width() && outer.height() <= screen.height(),
                 qPrintable(QStringLiteral("box %1x%2 with its frame on a screen of %3x%4")
                                .arg(outer.width())
                                .arg(outer.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        // A small enough size is not enough on its own: the framed box must also be placed inside
        // the available geometry.
        QVERIFY(screen.contains(box.frameGeometry()));
        const QAbstractButton *ok = box.button(QMessageBox::Ok);
        // The OK button, mapped to global coordinates, must lie on the screen so that the box can
        // always be closed.
        QVERIFY(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));

        // Whatever is shown is shown whole: the label's text fits its room.
        const QLabel *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        // The label is looked up by the object name QMessageBox gives its text label; if it is not
        // found, the test fails here.
        QVERIFY(label);
        // Laying the text out at the label's own width with a height of 100000 pixels, with word
        // wrap and expanded tabs, gives the height it needs; needing more than the label has would
        // cut lines off.
        const QRect needed =
            label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                              Qt::TextWordWrap | Qt::TextExpandTabs, label->text());
        QVERIFY(needed.height() <= label->height());
    }

    void megabytesStayWithinScreen()
    {
        // A cell spanning four million columns.
        const QString text = QStringLiteral("Total") + QString(4'000'000, QLatin1Char(';'));
        // "Total" plus four million delimiters is far past kMaxShownCharacters, so the label can
        // only hold the elided text.
        ElidingMessageBox box(QMessageBox::NoIcon, text);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // The fixed traits of every box: the caption "Cellwright", no icon, one button, and modal.
        QCOMPARE(box.windowTitle(), QStringLiteral("Cellwright"));
        QCOMPARE(box.icon(), QMessageBox::NoIcon);
        QCOMPARE(box.buttons().size(), 1);
        QVERIFY(box.isModal());
        const QRect screen = box.screen()->availableGeometry();
        QVERIFY2(screen.contains(box.frameGeometry()),
                 qPrintable(QStringLiteral("box %1,%2 %3x%4 on screen %5x%6")
                                .arg(box.frameGeometry().x())
                                .arg(box.frameGeometry().y())
                                .arg(box.frameGeometry().width())
                                .arg(box.frameGeometry().height())
                                .arg(screen.width())
                                .arg(screen.height())));
        // Centred across the screen to within one pixel, which allows for rounding when the two
        // widths differ by an odd number.
        QVERIFY(qAbs(box.frameGeometry().center().x() - screen.center().x()) <= 1);

        // The elided text wraps within the box: its run of delimiters can
        // break between any two of them.
        const QLabel *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        // Zero-width spaces (U+200B) may be put into the label so that a run of delimiters can
        // wrap; once removed, exactly shownText must remain.
        QCOMPARE(QString(label->text()).remove(QChar(0x200B)), ElidingMessageBox::shownText(text));
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                                               Qt::TextWordWrap, label->text());
        QVERIFY(needed.width() <= label->width());
        QVERIFY(needed.height() <= label->height());

        // The box keeps the whole text, and the Copy key sequence puts all four million characters
        // on the clipboard, not only the part that is shown.
        QCOMPARE(box.fullText(), text);
        QTest::keySequence(&box, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    // The span message: "Skip the Rest" right of OK on the same row, OK the
    // default and the escape button, Alt+S the access key; within the screen
    // with a text of megabytes as the plain box is.
    void spanBoxButtons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("short") << QStringLiteral("Total;;");
        QTest::addRow("one letter") << QStringLiteral("x");
        QTest::addRow("megabytes")
            << QStringLiteral("Total") + QString(4'000'000, QLatin1Char(';'));
    }
    void spanBoxButtons()
    {
        QFETCH(QString, text);
        cellwright::services::SpanMessageBox box(text);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        QCOMPARE(box.windowTitle(), QStringLiteral("Cellwright"));
        QCOMPARE(box.icon(), QMessageBox::NoIcon);
        QCOMPARE(box.fullText(), text);
        QCOMPARE(box.buttons().size(), 2);
        const QAbstractButton *ok = box.button(QMessageBox::Ok);
        const QPushButton *skip = box.skipButton();
        QVERIFY(ok && skip);
        QCOMPARE(skip->text(), QStringLiteral("&Skip the Rest"));
        QCOMPARE(skip->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
        QCOMPARE(box.defaultButton(), ok);
        QCOMPARE(box.escapeButton(), ok);
        // The same y places both buttons on one row, and a left edge beyond OK's last pixel column
        // places Skip the Rest to its right without overlap.
        QCOMPARE(skip->y(), ok->y());
        QVERIFY2(skip->x() > ok->x() + ok->width() - 1,
                 qPrintable(
                     QStringLiteral("OK at %1, Skip the Rest at %2").arg(ok->x()).arg(skip->x())));
        // At least its size hint wide, so that the button's caption is not clipped.
        QVERIFY(skip->sizeHint().width() <= skip->width());
        // No button has been pressed yet, and answer() already reads Ok, the same as the default
        // and escape button.
        QCOMPARE(box.answer(), cellwright::services::MessageBoxes::SpanAnswer::Ok);

        const QRect screen = box.screen()->availableGeometry();
        QVERIFY(screen.contains(box.frameGeometry()));
        QVERIFY(screen.contains(QRect(skip->mapToGlobal(QPoint(0, 0)), skip->size())));
        QVERIFY(box.width() >= ElidingMessageBox::widthForCaption(box.windowTitle()));
    }

    void plainTextIsShownAsItStands()
    {
        // The text looks like markup, but PlainText keeps "<b>" and "&amp;" as literal characters
        // instead of rendering them.
        ElidingMessageBox box(QMessageBox::Critical, QStringLiteral("<b>a</b> &amp;"));
        QCOMPARE(box.textFormat(), Qt::PlainText);
        QCOMPARE(box.text(), QStringLiteral("<b>a</b> &amp;"));
    }
};

QTEST_MAIN(QtMessageBoxesTest)
#include "qtmessageboxes_test.moc"
