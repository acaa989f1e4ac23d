// The one boundary around every handler, and the error box's full stop.

#include "core/errors.h"
#include "services/errorboundary.h"
#include "tests/support/fakeservices.h"

#include <QTest>
#include <functional>
#include <new>
#include <stdexcept>

using namespace cellwright;

// Handlers are rows of the tables below.
Q_DECLARE_METATYPE(std::function<void()>)

class ErrorBoundaryTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a message with the text the error box shows: a full stop is added after a
    // letter, a digit, a question mark, a colon, a slash or a letter beyond ASCII, and not after a
    // full stop, an exclamation mark, a parenthesis, a comma, an apostrophe, a blank or a hyphen.
    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::addRow("letter") << QStringLiteral("Disk full") << QStringLiteral("Disk full.");
        QTest::addRow("digit") << QStringLiteral("I/O error 112")
                               << QStringLiteral("I/O error 112.");
        // A question mark still gets the full stop, so "Why?" becomes "Why?.".
        QTest::addRow("question mark") << QStringLiteral("Why?") << QStringLiteral("Why?.");
        QTest::addRow("colon") << QStringLiteral("a:") << QStringLiteral("a:.");
        QTest::addRow("slash") << QStringLiteral("a/") << QStringLiteral("a/.");
        QTest::addRow("beyond ASCII")
            << QStringLiteral("Z\u00fcrich") << QStringLiteral("Z\u00fcrich.");
        QTest::addRow("full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
        QTest::addRow("exclamation mark") << QStringLiteral("No!") << QStringLiteral("No!");
        QTest::addRow("parenthesis") << QStringLiteral("(a)") << QStringLiteral("(a)");
        QTest::addRow("comma") << QStringLiteral("a,") << QStringLiteral("a,");
        QTest::addRow("apostrophe") << QStringLiteral("Invalid data type for 'Delimiter'")
                                    << QStringLiteral("Invalid data type for 'Delimiter'");
        QTest::addRow("blank") << QStringLiteral("a ") << QStringLiteral("a ");
        QTest::addRow("hyphen") << QStringLiteral("a-") << QStringLiteral("a-");
        // An empty message stays empty rather than becoming a lone full stop.
        QTest::addRow("empty") << QString() << QString();
    }
    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(services::errorBoxText(message), shown);
    }

    // Each row's handler throws one kind of error, from the program's own classes down to a plain
    // int, and lists the box texts expected; the row that throws nothing expects no box.
    void catchesEveryError_data()
    {
        QTest::addColumn<std::function<void()>>("handler");
        QTest::addColumn<QStringList>("errors");
        QTest::addRow("none") << std::function<void()>([] {}) << QStringList();
        QTest::addRow("the program's own")
            << std::function<void()>([] { throw EConvertError::invalidInteger("2147483648"); })
            << QStringList{QStringLiteral("'2147483648' is not a valid integer value")};
        QTest::addRow("memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                << QStringList{QStringLiteral("Out of memory")};
        // The exception carries UTF-8 bytes, and the box must show them decoded as the row's
        // expected text.
        QTest::addRow("standard") << std::function<void()>([] {
            throw std::runtime_error("Z\xc3\xbcrich");
        }) << QStringList{QStringLiteral("Z\u00fcrich")};
        // An int derives from no exception class and still gets exactly one box.
        QTest::addRow("anything else") << std::function<void()>([] { throw 42; })
                                       << QStringList{QStringLiteral("Unknown error")};
    }
    void catchesEveryError()
    {
        QFETCH(std::function<void()>, handler);
        QFETCH(QStringList, errors);
        // The fake records each box's text in order, so the comparison also proves that one box,
        // or none, was shown.
        testing::FakeMessageBoxes boxes;
        services::ErrorBoundary boundary(boxes);
        boundary.run(handler);
        QCOMPARE(boxes.errors, errors);
    }

    // The boundary undoes nothing: what the handler did before the throw stays done, and nothing
    // after the throw runs.
    void workBeforeTheErrorStaysDone()
    {
        testing::FakeMessageBoxes boxes;
        services::ErrorBoundary boundary(boxes);
        QStringList done;
        boundary.run([&] {
            done << QStringLiteral("before");
            // The program's own out-of-memory error shows the same text as std::bad_alloc in the
            // table above.
            throw EOutOfMemory();
            done << QStringLiteral("after");
        });
        QCOMPARE(done, QStringList{QStringLiteral("before")});
        QCOMPARE(boxes.errors, QStringList{QStringLiteral("Out of memory")});
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ErrorBoundaryTest)
#include "errorboundary_test.moc"
