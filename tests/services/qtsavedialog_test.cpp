// The save dialog on the real QFileDialog, answered with the keyboard while
// it runs modally.

#include "services/qtsavedialog.h"
#include "tests/support/filedialogdriver.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using cellwright::services::QtSaveDialog;
using namespace cellwright::testing;

// Each slot makes its own QtSaveDialog, so nothing one slot chooses carries into another. Only
// m_folder is shared, and every name typed lands in it.
class QtSaveDialogTest final : public QObject
{
    Q_OBJECT

private slots:
    void firstUse();
    void secondSaveOffersFirstName();
    void cancelRemembersNothing();
    void allFilesListsEveryNameAndKeepsTheTypedOne();

private:
    // Created with the test object and removed with it. The tests compare the dialog's answers
    // with paths built from it, and nothing here writes into it.
    QTemporaryDir m_folder;
};

void QtSaveDialogTest::firstUse()
{
    QtSaveDialog saveDialog;
    QString title;
    QStringList filterCaptions;
    QString filter;
    // Both start at values the checks below reject, so a callback that never ran fails instead of
    // passing: false here, a non-empty suffix next.
    bool asksBeforeReplacing = false;
    QString suffix = u"unset"_qs;

    // The dialog exists only while askWith runs, so everything to be checked is copied out in the
    // callback and compared after it returns.
    const auto chosen = askWith(saveDialog, [&](QFileDialog &dialog) {
        title = dialog.windowTitle();
        for (int i = 0; i < filterBox(dialog)->count(); ++i)
            filterCaptions << filterBox(dialog)->itemText(i);
        filter = filterBox(dialog)->currentText();
        // Confirmation is on exactly when DontConfirmOverwrite is not set, hence the negation.
        asksBeforeReplacing = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        suffix = dialog.defaultSuffix();
        typeNameAndAccept(dialog, m_folder.path(), u"table"_qs);
    });

    QCOMPARE(title, u"Save Table to File"_qs);
    QCOMPARE(filterCaptions, (QStringList{u"Text (*.txt)"_qs, u"All files (*.*)"_qs}));
    QCOMPARE(filter, u"Text (*.txt)"_qs);
    QVERIFY(asksBeforeReplacing);
    QCOMPARE(suffix, QString());
    // A name typed without an extension is used as typed.
    QCOMPARE(chosen, std::optional<QString>(m_folder.filePath(u"table"_qs)));
}

// The same dialog object answers twice. The second run only presses Return, so it accepts whatever
// name and filter the first accepted run left offered.
void QtSaveDialogTest::secondSaveOffersFirstName()
{
    QtSaveDialog saveDialog;
    askWith(saveDialog, [&](QFileDialog &dialog) {
        // One step down from the first entry, "Text (*.txt)", reaches the second, in the order
        // firstUse checks.
        QTest::keyClick(filterBox(dialog), Qt::Key_Down); // All files
        typeNameAndAccept(dialog, m_folder.path(), u"first.csv"_qs);
    });

    QStringList offered;
    QString filter;
    const auto chosen = askWith(saveDialog, [&](QFileDialog &dialog) {
        offered = dialog.selectedFiles();
        filter = filterBox(dialog)->currentText();
        QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
    });

    QCOMPARE(offered, QStringList{m_folder.filePath(u"first.csv"_qs)});
    QCOMPARE(filter, u"All files (*.*)"_qs);
    QCOMPARE(chosen, std::optional<QString>(m_folder.filePath(u"first.csv"_qs)));
}

// The filter and name changed before Escape must not outlive the cancelled run: the remembered
// filter stays at the first entry and the name stays empty.
void QtSaveDialogTest::cancelRemembersNothing()
{
    QtSaveDialog saveDialog;
    const auto chosen = askWith(saveDialog, [&](QFileDialog &dialog) {
        QTest::keyClick(filterBox(dialog), Qt::Key_Down);
        QTest::keyClicks(nameEdit(dialog), u"dropped.txt"_qs);
        QTest::keyClick(nameEdit(dialog), Qt::Key_Escape);
    });

    QCOMPARE(chosen, std::nullopt);
    QCOMPARE(saveDialog.rememberedFileName(), QString());
    QCOMPARE(saveDialog.rememberedNameFilter(), u"Text (*.txt)"_qs);
}

// "*.*" must mean every file, as the caption promises, and choosing the
// entry must not turn the typed "table.txt" into "table.*".
void QtSaveDialogTest::allFilesListsEveryNameAndKeepsTheTypedOne()
{
    QtSaveDialog saveDialog;
    QString name;
    QStringList patterns;
    askWith(saveDialog, [&](QFileDialog &dialog) {
        QTest::keyClicks(nameEdit(dialog), u"table.txt"_qs);
        QTest::keyClick(filterBox(dialog), Qt::Key_Down);
        name = nameEdit(dialog)->text();
        // The dialog's own file system model shows which patterns the list applies. "*" rather
        // than "*.*" also lists names without a dot, such as the "table" of firstUse.
        patterns = dialog.findChild<QFileSystemModel *>()->nameFilters();
    });

    QCOMPARE(name, u"table.txt"_qs);
    QCOMPARE(patterns, QStringList{u"*"_qs});
}

QTEST_MAIN(QtSaveDialogTest)
#include "qtsavedialog_test.moc"
