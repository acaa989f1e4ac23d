// Reading a saved page: the decoding rules, each with a small page of its
// own written to disk, and the files that cannot be read.
//
// The access-denied case runs this same executable as a helper
// ("--read FILE"), started through setpriv as nobody. Links, pipes, devices
// and /proc are Linux's; on Windows the folder, the missing files and a file
// that another program holds open without sharing stand for them.

#include "core/errors.h"
#include "services/errorboundary.h"
#include "services/pagedecoding.h"
#include "services/pagefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "tests/support/asnobody.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace cellwright::testing;
#endif

using cellwright::EInOutError;
using cellwright::EPageError;
using cellwright::services::readPageFile;

namespace {

constexpr const char *kHelperSwitch = "--read";

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The text read, or "error: " and the message shown (with the code of an
// EInOutError in front).
QString readOrError(const QString &fileName)
{
    try {
        return readPageFile(fileName);
    } catch (const EInOutError &error) {
        return u"error: %1 "_qs.arg(error.code()) + QString::fromStdString(error.message());
    } catch (const EPageError &error) {
        return u"error: "_qs + QString::fromStdString(error.message());
    }
}

QByteArray utf16(const QString &text, QStringEncoder::Encoding encoding)
{
    return QStringEncoder(encoding)(text);
}

bool hasCodec(const char *name)
{
    return QStringDecoder(name).isValid();
}

} // namespace

class PageFileTest final : public QObject
{
    Q_OBJECT

private slots:
    void decodingRules_data();
    void decodingRules();
    void windows1252MatchesTheSystemCodec();
    void declaredCharacterSets_data();
    void declaredCharacterSets();
    void everyLabelNamesItsEncoding();
    void unknownCharacterSetNamesPageAndSet_data();
    void unknownCharacterSetNamesPageAndSet();
    void unreadableFiles_data();
    void unreadableFiles();
    void accessDenied();
    void notAFile_data();
    void notAFile();
    void sizeIsOnlyAHint();
    void largePage();
};

void PageFileTest::decodingRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QString zurich = u"<p>Z\u00fcrich \u20ac</p>"_qs;
    QTest::addRow("UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBF<p>Z\xC3\xBCrich \xE2\x82\xAC</p>") << zurich;
    QTest::addRow("a byte order mark beats a declaration")
        << QByteArray("\xEF\xBB\xBF<meta charset=windows-1252>\xC3\xBC")
        << u"<meta charset=windows-1252>\u00fc"_qs;
    QTest::addRow("UTF-16 LE byte order mark")
        << QByteArray("\xFF\xFE") + utf16(zurich, QStringEncoder::Utf16LE) << zurich;
    QTest::addRow("UTF-16 BE byte order mark")
        << QByteArray("\xFE\xFF") + utf16(zurich, QStringEncoder::Utf16BE) << zurich;
    QTest::addRow("meta charset")
        << QByteArray("<meta charset=\"windows-1252\"><p>\x93quoted\x94 \x80 5</p>")
        << u"<meta charset=\"windows-1252\"><p>\u201cquoted\u201d \u20ac 5</p>"_qs;
    QTest::addRow("http-equiv Content-Type")
        << QByteArray("<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=Windows-1252'>"
                      "Caf\xE9")
        << u"<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=Windows-1252'>Caf\u00e9"_qs;
    QTest::addRow("content before http-equiv, unquoted charset")
        << QByteArray("<meta content=\"text/html;charset=cp1252\" http-equiv=content-type>\x96")
        << u"<meta content=\"text/html;charset=cp1252\" http-equiv=content-type>\u2013"_qs;
    QTest::addRow("ISO-8859-1 is read as windows-1252, as browsers do")
        << QByteArray("<meta charset=iso-8859-1>\x93x\x94")
        << u"<meta charset=iso-8859-1>\u201cx\u201d"_qs;
    QTest::addRow("a declared UTF-8 holds even where the bytes are not")
        << QByteArray("<meta charset=utf-8>caf\xE9") << u"<meta charset=utf-8>caf\ufffd"_qs;
    QTest::addRow("valid UTF-8 without declaration")
        << QByteArray("<p>Z\xC3\xBCrich \xE2\x82\xAC</p>") << zurich;
    QTest::addRow("invalid UTF-8 falls back to windows-1252")
        << QByteArray("<p>Z\xFCrich \x93x\x94 \x81</p>")
        << u"<p>Z\u00fcrich \u201cx\u201d \u0081</p>"_qs;
    QTest::addRow("a declaration beyond the first 1024 bytes is not read")
        << QByteArray(1024, ' ') + "<meta charset=windows-1252>\xC3\xBC"
        << QString(1024, u' ') + u"<meta charset=windows-1252>\u00fc"_qs;
    QTest::addRow("a declaration cut off at byte 1024 is not read")
        << QByteArray(1000, ' ') + "<meta charset=windows-1252 >\xC3\xBC"
        << QString(1000, u' ') + u"<meta charset=windows-1252 >\u00fc"_qs;
    QTest::addRow("a declaration in a comment is not read")
        << QByteArray("<!-- <meta charset=windows-1252> -->\xC3\xBC")
        << u"<!-- <meta charset=windows-1252> -->\u00fc"_qs;
    QTest::addRow("a declared UTF-16 is passed over")
        << QByteArray("<meta charset=utf-16>\xC3\xBC") << u"<meta charset=utf-16>\u00fc"_qs;
    QTest::addRow("charset= outside a meta tag declares nothing")
        << QByteArray("<p>charset=windows-1252</p>\xC3\xBC")
        << u"<p>charset=windows-1252</p>\u00fc"_qs;
    QTest::addRow("a meta without a charset declares nothing")
        << QByteArray("<meta name=viewport content=\"charset=windows-1252\">\xC3\xBC")
        << u"<meta name=viewport content=\"charset=windows-1252\">\u00fc"_qs;
    QTest::addRow("empty file") << QByteArray() << QString();
    QTest::addRow("a byte order mark alone") << QByteArray("\xEF\xBB\xBF") << QString();
}

void PageFileTest::decodingRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString page = dir.filePath(u"page.html"_qs);
    writeBytes(page, bytes);

    QCOMPARE(readOrError(page), text);
}

// The program's own table for windows-1252 gives what the system's codec
// gives for every byte, 0x80 to 0x9F included.
void PageFileTest::windows1252MatchesTheSystemCodec()
{
    if (!hasCodec("windows-1252"))
        QSKIP("this Qt has no windows-1252 codec to compare with");
    QByteArray every;
    for (int byte = 0; byte < 256; ++byte)
        every += char(byte);
    QStringDecoder system("windows-1252");
    QCOMPARE(cellwright::services::decodeWindows1252(every), QString(system(every)));
}

// Each rule of the declaration with an ASCII page, where the declared set
// must not turn the text into another, and with a page really written in a
// set the declaration names. A row whose decoder this Qt lacks is skipped.
void PageFileTest::declaredCharacterSets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("decoder"); // what the row needs; empty for none

    const auto ascii = [](const char *declaration, const char *decoder = "") {
        const QByteArray page = QByteArray(declaration) + "<td>C++ & C#</td>";
        QTest::addRow("%s, ASCII page", declaration)
            << page << QString::fromLatin1(page) << QByteArray(decoder);
    };
    const auto real = [](const char *declaration, const char *bytes, const QString &text,
                         const char *decoder = "") {
        QTest::addRow("%s, page in that set", declaration)
            << QByteArray(declaration) + bytes << QString::fromLatin1(declaration) + text
            << QByteArray(decoder);
    };
    const QString privet = u"\u041f\u0440\u0438\u0432\u0435\u0442"_qs;

    // A known label decodes in its set, whatever it is called.
    ascii("<meta charset=koi8-r>", "KOI8-R");
    real("<meta charset=\"KOI8-R\">", "<td>\xF0\xD2\xC9\xD7\xC5\xD4</td>",
         u"<td>"_qs + privet + u"</td>"_qs, "KOI8-R");
    real("<meta charset=cp1251>", "\xCF\xF0\xE8\xE2\xE5\xF2", privet, "windows-1251");
    real("<meta charset=x-sjis>", "\x93\xFA\x96\x7B", u"\u65e5\u672c"_qs, "Shift_JIS");
    real("<meta charset=gb2312>", "\xD6\xD0\xCE\xC4", u"\u4e2d\u6587"_qs, "GB18030");
    // A UTF-16 label cannot be true of a declaration read byte by byte: UTF-8.
    for (const char *declaration :
         {"<meta charset=ucs-2>", "<meta charset=csUnicode>", "<meta charset=utf-16le>",
          "<meta charset=UTF-16BE>", "<meta charset=unicodefffe>"})
        ascii(declaration);
    real("<meta charset=iso-10646-ucs-2>", "Z\xC3\xBCrich", u"Z\u00fcrich"_qs);
    real("<meta charset=utf-16>", "Z\xFCrich", u"Z\ufffdrich"_qs);
    QTest::addRow("a UTF-16 page with its byte order mark and a UTF-16 declaration")
        << QByteArray("\xFF\xFE") +
               utf16(u"<meta charset=ucs-2>Z\u00fcrich"_qs, QStringEncoder::Utf16LE)
        << u"<meta charset=ucs-2>Z\u00fcrich"_qs << QByteArray();
    // x-user-defined only ever meant the bytes as they are: windows-1252.
    ascii("<meta charset=x-user-defined>");
    real("<meta charset=x-user-defined>", "\x93x\x94 \xE9", u"\u201cx\u201d \u00e9"_qs);
    // A label browsers do not know is passed over, and the search goes on:
    // a later declaration, else UTF-8 when valid, else windows-1252.
    for (const char *declaration :
         {"<meta charset=utf-7>", "<meta charset=utf-32>", "<meta charset=ibm037>",
          "<meta charset=cp1200>", "<meta charset=UnicodeLittle>",
          "<meta charset=\"x-no-such-set\">"})
        ascii(declaration);
    real("<meta charset=utf-7>", "Z+APw-rich", u"Z+APw-rich"_qs);
    real("<meta charset=utf-32>", "Z\xC3\xBCrich", u"Z\u00fcrich"_qs);
    real("<meta charset=ibm037>", "\xE9\xDC\x99\x89\x83\x88",
         u"\u00e9\u00dc\u2122\u2030\u0192\u02c6"_qs);
    real("<meta charset=utf-7><meta charset=koi8-r>", "\xF0\xD2\xC9\xD7\xC5\xD4", privet, "KOI8-R");
    // A charset= inside a content value, read as browsers read it.
    const char *const content[] = {
        "<meta http-equiv=Content-Type content='text/html; charset = \"koi8-r\"'>",
        "<meta content=\"text/html;charset=koi8-r;x=y\" http-equiv=\"content-type\">",
        "<meta http-equiv=content-type content=\"charsetcharset=koi8-r\">",
        "<meta http-equiv=content-type content=\"charset=utf-7; charset=koi8-r\"><meta "
        "charset=koi8-r>",
        "<meta content=\"charset=windows-1252\" charset=koi8-r http-equiv=content-type>",
    };
    for (const char *declaration : content)
        real(declaration, "\xF0\xD2\xC9\xD7\xC5\xD4", privet, "KOI8-R");
    const char *const declaresNothing[] = {
        // No http-equiv="Content-Type" beside it.
        "<meta content=\"text/html; charset=koi8-r\">",
        "<meta http-equiv=refresh content=\"text/html; charset=koi8-r\">",
        // An unclosed quote.
        "<meta http-equiv=content-type content='charset=\"koi8-r'>",
        // "=" nowhere after "charset".
        "<meta http-equiv=content-type content=\"charset koi8-r\">",
        // The first of two http-equiv counts.
        "<meta http-equiv=refresh http-equiv=content-type content=\"charset=koi8-r\">",
        // Inside another tag's attribute, an end tag's, a comment, <!...> or <?...>.
        "<p title=\"<meta charset=koi8-r>\">",
        "</p title=\"<meta charset=koi8-r>\">",
        "<!-- <meta charset=koi8-r> -->",
        "<!DOCTYPE <meta charset=koi8-r>",
        "<?php '<meta charset=koi8-r>' ?>",
        // "<meta" not followed by a blank or "/".
        "<metal charset=koi8-r>",
    };
    for (const char *declaration : declaresNothing)
        real(declaration, "\xC3\xBC", u"\u00fc"_qs);
    // "<!-->" is a whole comment: what follows is read.
    real("<!--><meta charset=koi8-r>", "\xF0\xD2\xC9\xD7\xC5\xD4", privet, "KOI8-R");
    // An XML declaration at the very start names the set too; a page in
    // UTF-16 without a byte order mark shows its first letters.
    real("<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "\xCF\xF0\xE8\xE2\xE5\xF2", privet,
         "windows-1251");
    real("<?xml version='1.0' encoding='utf-16'?>", "\xC3\xBC", u"\u00fc"_qs);
    real("<?xml version='1.0' encoding='utf-7'?>", "\xFC", u"\u00fc"_qs);
    QTest::addRow("an XML declaration in UTF-16 without a byte order mark")
        << utf16(u"<?xml version=\"1.0\"?><td>Z\u00fcrich</td>"_qs, QStringEncoder::Utf16LE)
        << u"<?xml version=\"1.0\"?><td>Z\u00fcrich</td>"_qs << QByteArray();
}

void PageFileTest::declaredCharacterSets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, decoder);
    if (!decoder.isEmpty() && !hasCodec(decoder.constData()))
        QSKIP("this Qt has no decoder for the row's set");
    QTemporaryDir dir;
    const QString page = dir.filePath(u"page.html"_qs);
    writeBytes(page, bytes);

    QCOMPARE(readOrError(page), text);
}

// The program's table of labels is the one kept in the repository, every
// label in any case naming its encoding.
void PageFileTest::everyLabelNamesItsEncoding()
{
    QFile file(QStringLiteral(CELLWRIGHT_ENCODING_LABELS));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray headings = QJsonDocument::fromJson(file.readAll()).array();
    int labels = 0;
    for (const QJsonValue heading : headings) {
        for (const QJsonValue encoding : heading[u"encodings"_qs].toArray()) {
            QByteArray name = encoding[u"name"_qs].toString().toLatin1();
            if (name == "UTF-16LE" || name == "UTF-16BE")
                name = "UTF-8";
            else if (name == "x-user-defined")
                name = "windows-1252";
            for (const QJsonValue label : encoding[u"labels"_qs].toArray()) {
                const QByteArray page =
                    "<meta charset=\" " + label.toString().toUpper().toLatin1() + "\t\">";
                QCOMPARE(cellwright::services::declaredCharset(page), name);
                ++labels;
            }
        }
    }
    QVERIFY(labels > 200);
}

// A label browsers know that names no decoder here: browsers show these
// pages as one replacement character, and this Qt may lack a set.
void PageFileTest::unknownCharacterSetNamesPageAndSet_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("label");
    QTest::addRow("ISO-2022-KR, ASCII page")
        << QByteArray("<html><head><meta charset=\"ISO-2022-KR\"></head></html>")
        << u"iso-2022-kr"_qs;
    QTest::addRow("ISO-2022-KR, page in that set")
        << QByteArray("<meta charset=csiso2022kr>\x1B$)C\x0E\x31\x21\x0F") << u"csiso2022kr"_qs;
    QTest::addRow("HZ-GB-2312") << QByteArray("<meta charset=hz-gb-2312>~{<:Ky2;S{#,~}")
                                << u"hz-gb-2312"_qs;
    if (!hasCodec("ISO-8859-16"))
        QTest::addRow("ISO-8859-16, which this Qt lacks")
            << QByteArray("<meta charset=ISO-8859-16>\xAA") << u"iso-8859-16"_qs;
}

// The box shows the message as it is: it ends with its own full stop.
void PageFileTest::unknownCharacterSetNamesPageAndSet()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, label);
    QTemporaryDir dir;
    const QString page = dir.filePath(u"old page.htm"_qs);
    writeBytes(page, bytes);

    const QString shown = readOrError(page);

    const QString message =
        u"Cannot read 'old page.htm': unknown character set '%1'."_qs.arg(label);
    QCOMPARE(shown, u"error: "_qs + message);
    QCOMPARE(cellwright::services::errorBoxText(message), message);
}

void PageFileTest::unreadableFiles_data()
{
    QTest::addColumn<QString>("relativeName");
    QTest::addColumn<QString>("error");
    QTest::addRow("missing file") << u"missing.html"_qs << u"error: 2 File not found"_qs;
    QTest::addRow("missing folder") << u"missing/page.html"_qs << u"error: 3 Invalid filename"_qs;
    QTest::addRow("a file on the way")
        << u"page.html/page.html"_qs << u"error: 3 Invalid filename"_qs;
#ifndef Q_OS_WIN
    QTest::addRow("link to nowhere") << u"dangling.html"_qs << u"error: 2 File not found"_qs;
#endif
}

void PageFileTest::unreadableFiles()
{
    QFETCH(QString, relativeName);
    QFETCH(QString, error);
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"page.html"_qs), "<p>");
#ifndef Q_OS_WIN
    QCOMPARE(::symlink("nowhere.html", QFile::encodeName(dir.filePath(u"dangling.html"_qs))), 0);
#endif

    QCOMPARE(readOrError(dir.filePath(relativeName)), error);
}

#ifdef Q_OS_WIN
void PageFileTest::accessDenied()
{
    QTemporaryDir dir;
    const QString page = dir.filePath(u"locked.html"_qs);
    writeBytes(page, "<p>");
    // As a program that opened it for itself alone.
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t *>(page.utf16()), GENERIC_READ,
                                    0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const QString shown = readOrError(page);
    CloseHandle(held);
    QCOMPARE(shown, u"error: 32 I/O error 32"_qs);
}
#else
void PageFileTest::accessDenied()
{
    if (!runningAsRoot())
        QSKIP("needs root to act as another user");
    QTemporaryDir dir;
    QVERIFY(openToEveryone(dir.path()));
    const QString page = dir.filePath(u"private.html"_qs);
    writeBytes(page, "<p>");
    QVERIFY(QFile::setPermissions(page, QFile::ReadOwner | QFile::WriteOwner));

    const ProgramRun helper = runHelperAsNobody({QString::fromLatin1(kHelperSwitch), page});
    QVERIFY(helper.started);
    if (helper.out.isEmpty())
        QSKIP(qPrintable(cannotRunAsNobody(helper)));
    QCOMPARE(helper.out, QByteArray("error: 5 File access denied"));
}
#endif

void PageFileTest::notAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addRow("folder") << u"folder"_qs
                            << u"error: Cannot read 'thing': it is a folder, not a file."_qs;
#ifndef Q_OS_WIN
    // Nobody writes to it: opened, it would wait for ever.
    QTest::addRow("pipe") << u"pipe"_qs
                          << u"error: Cannot read 'thing': it is a pipe, not a file."_qs;
    QTest::addRow("link to a pipe")
        << u"link to pipe"_qs << u"error: Cannot read 'thing': it is a pipe, not a file."_qs;
    // Read, it would give bytes for ever.
    QTest::addRow("device") << u"device"_qs
                            << u"error: Cannot read 'zero': it is a device, not a file."_qs;
#endif
}

void PageFileTest::notAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString name = dir.filePath(u"thing"_qs);
    const QByteArray encoded = QFile::encodeName(name);
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(name));
    }
#ifndef Q_OS_WIN
    else if (kind == u"pipe") {
        QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
    } else if (kind == u"link to pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"fifo"_qs)).constData(), 0600), 0);
        QCOMPARE(::symlink("fifo", encoded.constData()), 0);
    } else {
        name = u"/dev/zero"_qs;
    }
#endif

    QCOMPARE(readOrError(name), error);
}

// Files of /proc report a size of 0 and still hold text.
void PageFileTest::sizeIsOnlyAHint()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no /proc, whose files report a size of 0");
#else
    const QString text = readOrError(u"/proc/self/status"_qs);
    QVERIFY2(text.startsWith(u"Name:"), qPrintable(text.left(100)));
#endif
}

void PageFileTest::largePage()
{
    QTemporaryDir dir;
    const QString page = dir.filePath(u"large.html"_qs);
    const QByteArray row = "<tr><td>Z\xC3\xBCrich</td><td>34</td></tr>\n";
    writeBytes(page, row.repeated(200'000)); // about 7 MB

    const QString text = readOrError(page);

    QCOMPARE(text, QString::fromUtf8(row).repeated(200'000));
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kHelperSwitch) == 0) {
        const QString shown = readOrError(QString::fromLocal8Bit(argv[2]));
        std::printf("%s\n", shown.left(200).toUtf8().constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    PageFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "pagefile_test.moc"
