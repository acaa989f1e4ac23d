// The table file writer on a real file system: the exact bytes, the old file
// kept whole when anything fails, and the errors the user is shown.
//
// Cases that need another user or a full disk run this same executable as a
// helper ("--write FILE LINES LENGTH"), started through setpriv as nobody or
// inside a private mount namespace with a tiny tmpfs.

#include "core/errors.h"
#include "services/tablefile.h"
#include "tests/support/asnobody.h"
#include "tests/support/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using cellwright::EInOutError;
using cellwright::services::writeTableFile;
using namespace cellwright::testing;

namespace {

constexpr const char *kHelperSwitch = "--write";

QStringList repeatedLines(int count, int length)
{
    return QStringList(count, QString(length, u'x'));
}

// The lines as the output area holds them: each followed by LF.
QString outputText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + u'\n';
    return text;
}

// Writes LINES lines of LENGTH characters to FILE; reports "ok", or the
// error's code and message.
QByteArray writeAndReport(const QString &file, int lines, int length)
{
    try {
        writeTableFile(file, outputText(repeatedLines(lines, length)));
        return "ok";
    } catch (const EInOutError &error) {
        return QByteArray::number(error.code()) + ' ' + QByteArray::fromStdString(error.message());
    }
}

// The helper's entry: "--write FILE LINES LENGTH", the report on stdout.
int runWriteHelper(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const QByteArray report =
        writeAndReport(QString::fromLocal8Bit(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]));
    std::printf("%s\n", report.constData());
    return 0;
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The folder's entries, to see that no temporary file was left behind.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

mode_t modeOf(const QString &fileName)
{
    struct stat status = {};
    ::stat(QFile::encodeName(fileName).constData(), &status);
    return status.st_mode & 07777;
}

// The helper's arguments, without the executable.
QStringList helperArguments(const QString &file, int lines, int length)
{
    return {QString::fromLatin1(kHelperSwitch), file, QString::number(lines),
            QString::number(length)};
}

void chown(const QString &path, uid_t user)
{
    QCOMPARE(::chown(QFile::encodeName(path).constData(), user, user), 0);
}

} // namespace

class TableFileTest final : public QObject
{
    Q_OBJECT

private slots:
    void writesLinesAsBytes_data();
    void writesLinesAsBytes();
    void keepsPermissions();
    void newFileGetsTheUsualMode();
    void followsSymbolicLink();
    void saveErrors_data();
    void saveErrors();
    void refusesFileItMayNotWrite_data();
    void refusesFileItMayNotWrite();
    void writesInPlaceWhenFolderIsClosed();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
};

void TableFileTest::writesLinesAsBytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");

    QTest::addRow("two lines") << QStringList{u"a;b;"_qs, u"c;d;"_qs}
                               << QByteArray("a;b;\r\nc;d;\r\n");
    QTest::addRow("no lines truncate the old file to 0 bytes") << QStringList{} << QByteArray();
    QTest::addRow("empty line in the middle")
        << QStringList{u"a;"_qs, QString(), u"b;"_qs} << QByteArray("a;\r\n\r\nb;\r\n");
    QTest::addRow("UTF-8 without byte-order mark")
        << QStringList{u"Z\u00fcrich;\u20ac;"_qs} << QByteArray("Z\xc3\xbcrich;\xe2\x82\xac;\r\n");
    QTest::addRow("5000-character line whole")
        << QStringList{QString(5000, u'x')} << QByteArray(5000, 'x') + "\r\n";
    QTest::addRow("many lines past the write chunk")
        << repeatedLines(30000, 10) << QByteArray("xxxxxxxxxx\r\n").repeated(30000);
}

void TableFileTest::writesLinesAsBytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString target = dir.filePath(u"table.txt"_qs);
    writeBytes(target, QByteArray(100'000, 'o')); // longer than anything written

    writeTableFile(target, outputText(lines));

    QCOMPARE(readAll(target), bytes);
    QCOMPARE(entries(dir.path()), QStringList{u"table.txt"_qs});
}

void TableFileTest::keepsPermissions()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"table.txt"_qs);
    writeBytes(target, "old");
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    writeTableFile(target, u"new\n"_qs);

    QCOMPARE(readAll(target), QByteArray("new\r\n"));
    QCOMPARE(modeOf(target), mode_t{0640});
}

void TableFileTest::newFileGetsTheUsualMode()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"table"_qs); // no extension added
    const mode_t mask = ::umask(022);

    writeTableFile(target, u"new\n"_qs);

    ::umask(mask);
    QCOMPARE(readAll(target), QByteArray("new\r\n"));
    QCOMPARE(modeOf(target), mode_t{0644});
}

void TableFileTest::followsSymbolicLink()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"links"_qs));
    QVERIFY(QDir(dir.path()).mkpath(u"data"_qs));
    const QString real = dir.filePath(u"data/real.txt"_qs);
    const QString link = dir.filePath(u"links/link.txt"_qs);
    writeBytes(real, "old");
    QCOMPARE(::symlink("../data/real.txt", QFile::encodeName(link).constData()), 0);

    writeTableFile(link, u"new\n"_qs);

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(real), QByteArray("new\r\n"));
    QCOMPARE(entries(dir.filePath(u"data"_qs)), QStringList{u"real.txt"_qs});
}

void TableFileTest::saveErrors_data()
{
    QTest::addColumn<QString>("target"); // within a fresh folder
    QTest::addColumn<QByteArray>("report");
    const QByteArray invalidFilename = "3 Invalid filename";
    const QByteArray accessDenied = "5 File access denied";
    QTest::addRow("missing folder") << u"missing/table.txt"_qs << invalidFilename;
    // Linux's own numbers (36, 40, 21, 6) are no codes of the error box's table.
    QTest::addRow("name too long") << QString(256, u'n') << invalidFilename;
    QTest::addRow("path too long")
        << QString(QString(200, u'p') + u'/').repeated(25) + u"table.txt"_qs << invalidFilename;
    QTest::addRow("loop of links") << u"loop"_qs << invalidFilename;
    QTest::addRow("folder") << u"folder"_qs << accessDenied;
    QTest::addRow("pipe nobody reads") << u"pipe"_qs << accessDenied;
}

void TableFileTest::saveErrors()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, report);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_qs));
    QCOMPARE(::symlink("loop", QFile::encodeName(dir.filePath(u"loop"_qs)).constData()), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"pipe"_qs)).constData(), 0644), 0);
    const QStringList before = entries(dir.path());

    QCOMPARE(writeAndReport(dir.filePath(target), 2, 4), report);
    QCOMPARE(entries(dir.path()), before);
}

void TableFileTest::refusesFileItMayNotWrite_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("read-only file in the writer's own folder") << u"read-only"_qs;
    QTest::addRow("folder and file of another user") << u"foreign"_qs;
    QTest::addRow("immutable file") << u"immutable"_qs;
}

// A file that may not be written stays as it was and gives "File access
// denied", also where the folder would allow replacing it by a rename.
void TableFileTest::refusesFileItMayNotWrite()
{
    QFETCH(QString, how);
    if (!runningAsRoot())
        QSKIP("needs root to act as another user and to set the immutable attribute");
    QTemporaryDir dir;
    QVERIFY(openToEveryone(dir.path()));
    const QString folder = dir.filePath(u"folder"_qs);
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + u"/table.txt"_qs;
    writeBytes(target, "old");

    ProgramRun result;
    if (how == u"immutable") {
        const Immutable immutable(QFile::encodeName(target).toStdString());
        if (!immutable.isSet())
            QSKIP("this file system does not take the immutable attribute");
        result.out = writeAndReport(target, 2, 4);
    } else {
        if (how == u"read-only") {
            chown(folder, kNobody);
            chown(target, kNobody);
            QVERIFY(QFile::setPermissions(target,
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        result = runHelperAsNobody(helperArguments(target, 2, 4));
        if (result.out.isEmpty())
            QSKIP(qPrintable(cannotRunAsNobody(result)));
    }

    QCOMPARE(result.out, QByteArray("5 File access denied"));
    QCOMPARE(readAll(target), QByteArray("old"));
    QCOMPARE(entries(folder), QStringList{u"table.txt"_qs});
}

// A folder that takes no new file cannot hold a temporary file; a file in it
// that the user may write is then written in place.
void TableFileTest::writesInPlaceWhenFolderIsClosed()
{
    if (!runningAsRoot())
        QSKIP("needs root to act as another user");
    QTemporaryDir dir;
    QVERIFY(openToEveryone(dir.path()));
    const QString folder = dir.filePath(u"folder"_qs);
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + u"/table.txt"_qs;
    writeBytes(target, "old contents, longer than the new ones");
    chown(target, kNobody);

    const ProgramRun result = runHelperAsNobody(helperArguments(target, 2, 4));
    if (result.out.isEmpty())
        QSKIP(qPrintable(cannotRunAsNobody(result)));

    QCOMPARE(result.out, QByteArray("ok"));
    QCOMPARE(readAll(target), QByteArray("xxxx\r\nxxxx\r\n"));
}

void TableFileTest::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addRow("temporary file beside the old one") << false;
    // The folder takes no new file from nobody, who may write the file: it
    // is written in place, and room for the new bytes is asked for first.
    QTest::addRow("written in place") << true;
}

// The old file of a full disk stays whole and no temporary file is left.
// The disk is a 1 MiB tmpfs in a private mount namespace, so nothing of it
// is seen outside the helper, and the table written is twice its size.
void TableFileTest::fullDiskKeepsOldFile()
{
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    QVERIFY(openToEveryone(dir.path()));
    const QString disk = dir.filePath(u"disk"_qs);
    const QString report = dir.filePath(u"report"_qs);
    QVERIFY(QDir().mkpath(disk));
    const QString script = uR"(
        disk=$1 report=$2 writer=$3
        shift 3
        mount -t tmpfs -o size=1m,mode=0755 tmpfs "$disk" || exit 99
        printf 'old contents' > "$disk/table.txt"
        chown 65534:65534 "$disk/table.txt"
        if [ "$writer" = nobody ]; then
            setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
        else
            "$@"
        fi
        cat "$disk/table.txt" > "$report.file"
        ls -A "$disk" > "$report.entries"
    )"_qs;
    const ProgramRun result =
        runProgram(QStringLiteral("unshare"),
                   QStringList{QStringLiteral("-m"), QStringLiteral("--propagation"),
                               QStringLiteral("private"), QStringLiteral("sh"),
                               QStringLiteral("-c"), script, QStringLiteral("sh"), disk, report,
                               inPlace ? QStringLiteral("nobody") : QStringLiteral("root")} +
                       QStringList{QCoreApplication::applicationFilePath()} +
                       helperArguments(disk + u"/table.txt"_qs, 2000, 1000));
    if (!result.started || result.exitCode == 99 || !QFile::exists(report + u".file"_qs))
        QSKIP(qPrintable(u"a private tmpfs cannot be mounted here: "_qs +
                         QString::fromLocal8Bit(result.err)));
    if (result.out.isEmpty())
        QSKIP(qPrintable(cannotRunAsNobody(result)));

    QCOMPARE(result.out, QByteArray("112 I/O error 112"));
    QCOMPARE(readAll(report + u".file"_qs), QByteArray("old contents"));
    QCOMPARE(readAll(report + u".entries"_qs), QByteArray("table.txt\n"));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kHelperSwitch) == 0)
        return runWriteHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TableFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tablefile_test.moc"
