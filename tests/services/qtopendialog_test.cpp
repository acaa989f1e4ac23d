// The open dialog on the real QFileDialog, answered with the keyboard while
// it runs modally.

#include "services/qtopendialog.h"
#include "tests/support/filedialogdriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using cellwright::services::QtOpenDialog;
using namespace cellwright::testing;

namespace {

// On failure, QVERIFY and QCOMPARE return from this helper, so the test is marked failed while the
// caller goes on running.
void writeText(const QString &fileName, const QByteArray &text)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

// An empty file is enough here, because only the file's name has to exist.
void touch(const QString &fileName)
{
    writeText(fileName, QByteArray());
}

} // namespace

class QtOpenDialogTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstUse();
    void secondOpensInFolderOfFirst();
    void cancelRemembersNothing();
    void showingFolderReadsNoFile();

private:
    // A new temporary folder for each test; replacing the pointer removes the previous test's
    // folder and its contents.
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Qt Test runs init before every test slot, so each one starts with an empty pages/table.htm in a
// folder of its own.
void QtOpenDialogTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_folder->path()).mkpath(u"pages"_qs));
    touch(m_folder->filePath(u"pages/table.htm"_qs));
}

void QtOpenDialogTest::firstUse()
{
    QtOpenDialog openDialog;
    QString title;
    QStringList filterCaptions;
    QString filter;
    // These start at values an open dialog must not keep (AnyFile, AcceptSave), so the comparisons
    // show that QtOpenDialog set them.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;

    const auto chosen = askWith(openDialog, [&](QFileDialog &dialog) {
        title = dialog.windowTitle();
        for (int i = 0; i < filterBox(dialog)->count(); ++i)
            filterCaptions << filterBox(dialog)->itemText(i);
        filter = filterBox(dialog)->currentText();
        mode = dialog.fileMode();
        acceptMode = dialog.acceptMode();
        enterNameAndAccept(dialog, m_folder->filePath(u"pages/table.htm"_qs));
    });

    QCOMPARE(title, u"Open HTML Page"_qs);
    QCOMPARE(filterCaptions, (QStringList{u"HTML pages (*.html *.htm *.xhtml)"_qs,
                                          u"Text (*.txt)"_qs, u"All files (*)"_qs}));
    QCOMPARE(filter, u"HTML pages (*.html *.htm *.xhtml)"_qs);
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(chosen, std::optional<QString>(m_folder->filePath(u"pages/table.htm"_qs)));
}

void QtOpenDialogTest::secondOpensInFolderOfFirst()
{
    QtOpenDialog openDialog;
    // The first accepted file sets the folder that the second dialog is expected to start in.
    askWith(openDialog, [&](QFileDialog &dialog) {
        enterNameAndAccept(dialog, m_folder->filePath(u"pages/table.htm"_qs));
    });

    QString folder;
    const auto chosen = askWith(openDialog, [&](QFileDialog &dialog) {
        folder = dialog.directory().absolutePath();
        enterNameAndAccept(dialog, u"table.htm"_qs); // a bare name is taken in that folder
    });

    QCOMPARE(folder, m_folder->filePath(u"pages"_qs));
    QCOMPARE(chosen, std::optional<QString>(m_folder->filePath(u"pages/table.htm"_qs)));
}

void QtOpenDialogTest::cancelRemembersNothing()
{
    QtOpenDialog openDialog;
    const auto chosen = askWith(openDialog, [&](QFileDialog &dialog) {
        dialog.setDirectory(m_folder->filePath(u"pages"_qs));
        QTest::keyClick(nameEdit(dialog), Qt::Key_Escape);
    });

    // Escape cancels the dialog: nothing is chosen, and the folder set during the dialog is not
    // remembered.
    QCOMPARE(chosen, std::nullopt);
    QCOMPARE(openDialog.rememberedFolder(), QString());
}

// The types shown were guessed from a file's first bytes when its name said
// nothing, on the main thread for a name typed in: /proc/kmsg, which never
// ends, froze the window. A FIFO without a writer would block any read.
void QtOpenDialogTest::showingFolderReadsNoFile()
{
    const QString folder = m_folder->filePath(u"pages"_qs);
    // "page" holds HTML but has no extension, and "notes" is empty, so only a guess from their
    // contents could tell them apart.
    writeText(folder + u"/page"_qs, "<!DOCTYPE html><html><body><table></table></body></html>");
    writeText(folder + u"/notes"_qs, "");
#ifdef Q_OS_UNIX
    // mkfifo returns 0 on success; reading this FIFO with no writer would block and hang the test.
    QCOMPARE(mkfifo(QFile::encodeName(folder + u"/fifo"_qs).constData(), 0600), 0);
#endif
    QString pageType;
    QString notesType;
    QString tableType;
    QtOpenDialog openDialog;

    askWith(openDialog, [&](QFileDialog &dialog) {
        dialog.setDirectory(folder);
        auto *files = dialog.findChild<QFileSystemModel *>();
        QVERIFY(files);
        const auto typeOf = [files, &folder](const QString &name) {
            // As for a name typed in: looked up at once, on this thread.
            return files->type(files->index(folder + u'/' + name));
        };
        pageType = typeOf(u"page"_qs);
        notesType = typeOf(u"notes"_qs);
        tableType = typeOf(u"table.htm"_qs);
#ifdef Q_OS_UNIX
        typeOf(u"fifo"_qs);
#endif
    });

    QVERIFY(!tableType.isEmpty());
    // Equal types show that the type came from the name alone, without reading either file.
    QCOMPARE(pageType, notesType); // neither name tells a type
    QVERIFY(pageType != tableType);
}

QTEST_MAIN(QtOpenDialogTest)
#include "qtopendialog_test.moc"
