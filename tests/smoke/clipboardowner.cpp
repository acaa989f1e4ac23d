// Holds the X clipboard with two flavours at once, as a browser does after a
// table has been copied from a rendered page: text/html and plain text.
//
// Usage: clipboard_owner HTML_FILE PLAIN_FILE [--utf16]
// --utf16 offers the HTML as UTF-16 with a byte order mark, as older
// browsers did. Prints "ready" once it owns the clipboard, then serves it
// until it is stopped.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringEncoder>

#include <cstdio>

namespace {

QByteArray readAll(const char *fileName)
{
    QFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", fileName);
    return file.readAll();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3)
        qFatal("usage: clipboard_owner HTML_FILE PLAIN_FILE [--utf16]");
    QByteArray html = readAll(argv[1]);
    if (argc > 3 && qstrcmp(argv[3], "--utf16") == 0) {
        QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        html = toUtf16(QString::fromUtf8(html));
    }
    auto *contents = new QMimeData; // the clipboard takes it over
    contents->setData(QStringLiteral("text/html"), html);
    contents->setText(QString::fromUtf8(readAll(argv[2])));
    QGuiApplication::clipboard()->setMimeData(contents, QClipboard::Clipboard);
    if (!QGuiApplication::clipboard()->ownsClipboard())
        qFatal("the clipboard was not taken");
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
