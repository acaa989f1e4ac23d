// What a paste or a drop brings into the input area, as a table of clipboard
// contents: the two flavours Firefox and Chromium place for a copied table,
// and every pairing of HTML and plain text.

#include "engine/tableconverter.h"
#include "services/pagetransfer.h"

#include <QFile>
#include <QMimeData>
#include <QStringEncoder>
#include <QTest>
#include <QUrl>

#include <string_view>

using namespace cellwright;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(CELLWRIGHT_BROWSER_CLIPBOARD_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// The lines Convert gives for a text, with ";" after every cell.
QStringList convertedLines(const QString &text)
{
    QStringList lines;
    const QByteArray bytes = text.toUtf8();
    engine::TableConverter converter(
        ";", [&lines](std::string_view line) { lines << QString::fromUtf8(line); },
        [](std::string_view) {});
    converter.convert(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return lines;
}

QByteArray withByteOrderMark(const QByteArray &utf8, QStringEncoder::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder(QString::fromUtf8(utf8));
}

// A null html or plain leaves that flavour out.
std::unique_ptr<QMimeData> contents(const QByteArray &html, const QString &plain)
{
    auto data = std::make_unique<QMimeData>();
    if (!html.isNull())
        data->setData(u"text/html"_qs, html);
    if (!plain.isNull())
        data->setText(plain);
    return data;
}

} // namespace

class PageTransferTest final : public QObject
{
    Q_OBJECT

private slots:
    void insertedText_data();
    void insertedText();
    void holdsText_data();
    void holdsText();
    void firstLocalFile();
};

void PageTransferTest::insertedText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QStringList>("lines");

    const QStringList table = {u"Name;Age;"_qs, u"Ann;34;"_qs};
    const QByteArray firefox = fixture("firefox-table.html");
    const QByteArray chromium = fixture("chromium-table.html");
    const QString firefoxPlain = QString::fromUtf8(fixture("firefox-table.txt"));
    const QString chromiumPlain = QString::fromUtf8(fixture("chromium-table.txt"));

    // The markers change no line here: the HTML goes in as it came.
    QTest::addRow("Firefox: HTML, and plain text without \"<\"")
        << firefox << firefoxPlain << QString::fromUtf8(firefox) << table;
    QTest::addRow("Chromium: HTML, and plain text without \"<\"")
        << chromium << chromiumPlain << QString::fromUtf8(chromium) << table;
    QTest::addRow("Firefox of old: UTF-16 with a byte order mark")
        << withByteOrderMark(firefox, QStringEncoder::Utf16LE) << firefoxPlain
        << QString::fromUtf8(firefox) << table;
    QTest::addRow("big-endian UTF-16") << withByteOrderMark(firefox, QStringEncoder::Utf16BE)
                                       << firefoxPlain << QString::fromUtf8(firefox) << table;
    QTest::addRow("Chromium of old: the C string's terminator counted in")
        << QByteArray("<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">") +
               chromium.mid(22) + '\0'
        << chromiumPlain
        << u"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"_qs +
               QString::fromUtf8(chromium.mid(22))
        << table;
    QTest::addRow("non-ASCII cells in UTF-8")
        << QByteArray("<table><tr><td>Z\xC3\xBCrich</td><td>\xE2\x82\xAC"
                      "5</td></tr></table>")
        << u"Z\u00fcrich\t\u20ac5"_qs
        << u"<table><tr><td>Z\u00fcrich</td><td>\u20ac5</td></tr></table>"_qs
        << QStringList{u"Z\u00fcrich;\u20ac5;"_qs};

    // The visible text of cells that show "<" and ">": still the HTML goes
    // in, as the browsers place it.
    const QStringList ltTable = {u"Test;Code;"_qs, u"a &lt; b;&lt;br&gt;;"_qs};
    const QByteArray firefoxLt = fixture("firefox-lt-table.html");
    const QByteArray chromiumLt = fixture("chromium-lt-table.html");
    QTest::addRow("Firefox: HTML, and plain text showing \"<\"")
        << firefoxLt << QString::fromUtf8(fixture("firefox-lt-table.txt"))
        << QString::fromUtf8(firefoxLt) << ltTable;
    QTest::addRow("Chromium: HTML, and plain text showing \"<\"")
        << chromiumLt << QString::fromUtf8(fixture("chromium-lt-table.txt"))
        << QString::fromUtf8(chromiumLt) << ltTable;

    // A page's source, copied from an editor or a source view.
    const QString source = u"<table><tr><td>a</td></tr></table>"_qs;
    QTest::addRow("HTML, and plain text with \"<\"")
        << QByteArray("<pre>&lt;table&gt;&lt;tr&gt;&lt;td&gt;a&lt;/td&gt;</pre>") << source
        << source << QStringList{u"a;"_qs};
    QTest::addRow("highlighted HTML, and source in capitals")
        << QByteArray("<pre><span>&lt;TR&gt;&lt;TD&gt;</span>a</pre>") << u"<TR><TD>a</TD></TR>"_qs
        << u"<TR><TD>a</TD></TR>"_qs << QStringList{u"a;"_qs};
    QTest::addRow("plain text only: source")
        << QByteArray() << source << source << QStringList{u"a;"_qs};
    QTest::addRow("plain text only: words")
        << QByteArray() << firefoxPlain << firefoxPlain << QStringList();
    QTest::addRow("HTML only") << chromium << QString() << QString::fromUtf8(chromium) << table;
    QTest::addRow("HTML of no bytes")
        << QByteArray("") << u"words"_qs << u"words"_qs << QStringList();
    QTest::addRow("neither") << QByteArray() << QString() << QString() << QStringList();

    // Here "<!--EndFragment-->" closes the "<" of the cell's text, which
    // would otherwise take the rest of the cell with it.
    QTest::addRow("markers that change the lines are left out")
        << QByteArray("<meta charset='utf-8'><table><tr><td>a < b<!--EndFragment-->c</td></tr>"
                      "</table><!--EndFragment-->")
        << QString() << u"<table><tr><td>a < bc</td></tr></table>"_qs << QStringList{u"a ;"_qs};
    const QByteArray harmless =
        "<meta charset='utf-8'><!--StartFragment--><tr><td>a</td></tr><!--EndFragment-->";
    QTest::addRow("markers that change nothing stay")
        << harmless << QString() << QString::fromUtf8(harmless) << QStringList{u"a;"_qs};
    // Without the markers a row appears where there was none.
    QTest::addRow("markers that hide a row are left out")
        << QByteArray("<t<!--EndFragment-->r><td>x</td></t<!--StartFragment-->r>") << QString()
        << u"<tr><td>x</td></tr>"_qs << QStringList{u"x;"_qs};
    // Left out, the marker lets the two halves of a surrogate pair meet.
    QTest::addRow("a surrogate pair split by a marker")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(
               u"<tr><td>"_qs + QChar(0xD83D) + u"<!--EndFragment-->"_qs + QChar(0xDE00) +
               u"</td></tr>"_qs))
        << QString() << u"<tr><td>\U0001F600</td></tr>"_qs << QStringList{u"\U0001F600;"_qs};
}

void PageTransferTest::insertedText()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, plain);
    QFETCH(QString, inserted);
    QFETCH(QStringList, lines);

    const QString text = services::insertedText(*contents(html, plain));

    QCOMPARE(text, inserted);
    QCOMPARE(convertedLines(text), lines);
}

void PageTransferTest::holdsText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("holdsText");

    const QList<QUrl> none;
    const QList<QUrl> localFile = {QUrl::fromLocalFile(u"/tmp/page.html"_qs)};
    QTest::addRow("plain text") << QByteArray() << u"a"_qs << none << true;
    QTest::addRow("HTML only") << QByteArray("<p>") << QString() << none << true;
    // Judged by the format: the text is not read until it is inserted (and
    // an empty one inserts nothing).
    QTest::addRow("empty plain text") << QByteArray() << u""_qs << none << true;
    QTest::addRow("nothing") << QByteArray() << QString() << none << false;
    // Qt reads the names of files as their plain text, and so did the
    // input area: a paste of copied files inserts their names.
    QTest::addRow("a local file") << QByteArray() << QString() << localFile << true;
    QTest::addRow("an address") << QByteArray("<a href=\"http://example.org/\">x</a>")
                                << u"http://example.org/"_qs
                                << QList<QUrl>{QUrl(u"http://example.org/"_qs)} << true;
}

void PageTransferTest::holdsText()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, plain);
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, holdsText);
    const std::unique_ptr<QMimeData> data = contents(html, plain);
    if (!urls.isEmpty())
        data->setUrls(urls);

    QCOMPARE(services::holdsText(*data), holdsText);
}

void PageTransferTest::firstLocalFile()
{
    QMimeData several;
    several.setUrls({QUrl(u"http://example.org/a.html"_qs),
                     QUrl::fromLocalFile(u"/tmp/b c.html"_qs),
                     QUrl::fromLocalFile(u"/tmp/d.html"_qs)});
    QCOMPARE(services::firstLocalFile(several), u"/tmp/b c.html"_qs);

    QMimeData text;
    text.setText(u"/tmp/b.html"_qs);
    QCOMPARE(services::firstLocalFile(text), QString());
}

QTEST_GUILESS_MAIN(PageTransferTest)

#include "pagetransfer_test.moc"
