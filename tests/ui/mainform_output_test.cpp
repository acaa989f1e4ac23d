// The main window's Settings, Copy and Save commands on the real window: the
// settings dialog worked while it runs modally, the clipboard, boxes and save
// dialog answered by the fakes, the file written for real.

#include "settings/registryfilestore.h"
#include "tests/support/mainwindowfixture.h"
#include "tests/support/settingsdialogdriver.h"
#include "ui/mainform.h"
#include "ui/memo.h"
#include "ui/memotext.h"
#include "ui/settingsform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using namespace cellwright;
using cellwright::testing::checkedRadio;
using cellwright::testing::control;

namespace {

// The confirmation text that Copy is expected to show through the fake message boxes.
const QString kConfirmation = u"Table copied to clipboard."_qs;

// Builds one table row per cell; a null string gives an empty row. For example, rows({"a",
// QString(), "b"}) gives three rows, which Copy turns into "a;\r\n\r\nb;\r\n".
QString rows(const QStringList &cells)
{
    QString html;
    for (const QString &cell : cells)
        html += cell.isNull() ? u"<tr></tr>"_qs : u"<tr><td>"_qs + cell + u"</td></tr>"_qs;
    return html;
}

// An unopenable file yields a visible marker instead of empty bytes, so a missing file cannot pass
// a comparison with empty content.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class MainFormOutputTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingsCommand_data();
    void settingsCommand();
    void delimiterOutlivesRestart();
    void otherWindowKeepsTheChange_data();
    void otherWindowKeepsTheChange();

    void cellOptionsApplyToConvertAndOutliveRestart();
    void copyPlacesEveryLineWhole_data();
    void copyPlacesEveryLineWhole();
    void copyConfirmsUnlessSwitchedOff();
    void saveWritesEveryLine();
    void saveCancelledTouchesNothing();
    void saveErrorReachesErrorBox();
    void longLinesStayWhole_data();
    void longLinesStayWhole();

private:
    void convert(const QString &html);
    // Chooses Options, Settings... and works the dialog once it is open;
    // a dialog that the actions leave open is closed with Cancel.
    void runSettings(const std::function<void(ui::TsettingsForm &)> &actions);

    // An optional, so that init builds a fresh fixture and window for each test and cleanup
    // destroys both.
    std::optional<testing::MainWindowFixture<>> m_main;
};

void MainFormOutputTest::init()
{
    m_main.emplace();
    QVERIFY(m_main->folder.isValid());
    // Every test starts with the main window open on the fixture's settings file.
    QVERIFY(m_main->open());
}

void MainFormOutputTest::cleanup()
{
    m_main.reset();
}

// Puts the page into the input area and clicks Convert; the result lands in outputMemo.
void MainFormOutputTest::convert(const QString &html)
{
    auto *input = control<ui::Memo>(*m_main->window, u"inputMemo"_qs);
    input->setText(html);
    QTest::mouseClick(control<QPushButton>(*m_main->window, u"goButton"_qs), Qt::LeftButton);
}

void MainFormOutputTest::runSettings(const std::function<void(ui::TsettingsForm &)> &actions)
{
    // The zero-delay timer is queued before the trigger, so it fires inside the dialog's modal
    // loop. It is tied to the window, so it is dropped if the window is gone.
    QTimer::singleShot(0, m_main->window.get(), [actions] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<ui::TsettingsForm *>(modal);
        // A modal widget that is not the settings dialog gets no actions, but it is still closed
        // below.
        if (dialog) {
            dialog->activateWindow();
            // Keys and clicks are sent only once the dialog is active, so they reach it.
            if (QTest::qWaitForWindowActive(dialog))
                actions(*dialog);
        }
        // close() ends the modal loop, so trigger() returns even when the actions left the dialog
        // open or did not run.
        if (modal && modal->isVisible())
            modal->close();
    });
    // This call blocks until the dialog is closed by the timer's callback.
    control<QAction>(*m_main->window, u"Settings1"_qs)->trigger();
}

void MainFormOutputTest::settingsCommand_data()
{
    QTest::addColumn<QByteArray>("delimiter");
    QTest::addColumn<QString>("clickRadio"); // empty: none
    QTest::addColumn<QString>("typeText");   // null: leave the box alone; empty: empty it
    QTest::addColumn<bool>("toggleCheckBox");
    QTest::addColumn<QString>("finish"); // ok, cancel, close box
    QTest::addColumn<QByteArray>("newDelimiter");
    QTest::addColumn<bool>("newDisCopyConf");
    QTest::addColumn<QString>("radioNextTime");
    QTest::addColumn<QString>("boxNextTime");

    // A null string: as clickRadio it clicks nothing, and as typeText it leaves the box alone.
    const QString none;
    // clang-format off
    QTest::addRow("semicolon, OK unchanged")
        << QByteArray(";") << none << none << false << u"ok"_qs
        << QByteArray(";") << false << u"RadioSemicolon"_qs << u""_qs;
    QTest::addRow("empty, OK unchanged")
        << QByteArray() << none << none << false << u"ok"_qs
        << QByteArray() << false << u"RadioDelimiter"_qs << u""_qs;
    QTest::addRow("tab chosen")
        << QByteArray(";") << u"RadioTab"_qs << none << false << u"ok"_qs
        << QByteArray("\t") << false << u"RadioTab"_qs << u""_qs;
    QTest::addRow("pipe chosen")
        << QByteArray(";") << u"RadioPipe"_qs << none << false << u"ok"_qs
        << QByteArray("|") << false << u"RadioPipe"_qs << u""_qs;
    // A custom delimiter that is exactly ";" shows as the Semicolon choice next time, with an
    // empty box.
    QTest::addRow("custom semicolon is the semicolon next time")
        << QByteArray("|") << u"RadioDelimiter"_qs << u";"_qs << false << u"ok"_qs
        << QByteArray(";") << false << u"RadioSemicolon"_qs << u""_qs;
    QTest::addRow("semicolon and blank stays custom")
        << QByteArray(";") << u"RadioDelimiter"_qs << u"; "_qs << false << u"ok"_qs
        << QByteArray("; ") << false << u"RadioDelimiter"_qs << u"; "_qs;
    // Text typed into the box counts only when the custom choice is checked.
    QTest::addRow("text typed while semicolon stays checked is dropped")
        << QByteArray(";") << none << u"abc"_qs << false << u"ok"_qs
        << QByteArray(";") << false << u"RadioSemicolon"_qs << u""_qs;
    // Emptying the box of a custom "::" stores an empty delimiter, which shows as the custom
    // choice with an empty box, as in the second row.
    QTest::addRow("custom box emptied")
        << QByteArray("::") << none << u""_qs << false << u"ok"_qs
        << QByteArray() << false << u"RadioDelimiter"_qs << u""_qs;
    QTest::addRow("only the check box changed")
        << QByteArray("|") << none << none << true << u"ok"_qs
        << QByteArray("|") << true << u"RadioPipe"_qs << u""_qs;
    // OK keeps a stored delimiter byte for byte: the box has no limit of its
    // own (its default was 32,767 characters), and a byte that is not UTF-8,
    // which it shows as U+FFFD, is not replaced by that.
    QTest::addRow("40,000 characters, OK unchanged")
        << QByteArray(40000, ',') << none << none << false << u"ok"_qs
        << QByteArray(40000, ',') << false << u"RadioDelimiter"_qs << QString(40000, u',');
    QTest::addRow("byte E9, OK unchanged")
        << QByteArray("\xE9") << none << none << false << u"ok"_qs
        << QByteArray("\xE9") << false << u"RadioDelimiter"_qs << u"\uFFFD"_qs;
    QTest::addRow("semicolon and blank, OK unchanged")
        << QByteArray("; ") << none << none << false << u"ok"_qs
        << QByteArray("; ") << false << u"RadioDelimiter"_qs << u"; "_qs;
    // Cancel and the close box both drop every change, the check box included.
    QTest::addRow("changes, then Cancel")
        << QByteArray(";") << u"RadioDelimiter"_qs << u"x"_qs << true << u"cancel"_qs
        << QByteArray(";") << false << u"RadioSemicolon"_qs << u""_qs;
    QTest::addRow("changes, then the close box")
        << QByteArray(";") << u"RadioTab"_qs << none << true << u"close box"_qs
        << QByteArray(";") << false << u"RadioSemicolon"_qs << u""_qs;
    // clang-format on
}

void MainFormOutputTest::settingsCommand()
{
    QFETCH(QByteArray, delimiter);
    QFETCH(QString, clickRadio);
    QFETCH(QString, typeText);
    QFETCH(bool, toggleCheckBox);
    QFETCH(QString, finish);
    QFETCH(QByteArray, newDelimiter);
    QFETCH(bool, newDisCopyConf);
    QFETCH(QString, radioNextTime);
    QFETCH(QString, boxNextTime);

    // Each row starts from its own delimiter, with the confirmation switched on.
    m_main->window->settings() = settings::Settings{delimiter.toStdString(), false};
    runSettings([&](ui::TsettingsForm &dialog) {
        testing::actOnSettingsDialog(dialog, {clickRadio, typeText, toggleCheckBox, finish});
    });

    QCOMPARE(QByteArray::fromStdString(m_main->window->settings().delimiter), newDelimiter);
    QCOMPARE(m_main->window->settings().disCopyConf, newDisCopyConf);
    // The dialog must not remain as a child of the window once the command has finished.
    QCOMPARE(m_main->window->findChildren<ui::TsettingsForm *>().size(), 0); // destroyed

    // The next showing is filled anew from the settings.
    QString radio;
    QString box;
    runSettings([&](ui::TsettingsForm &dialog) {
        radio = checkedRadio(dialog);
        box = control<QLineEdit>(dialog, u"delimiterEdit"_qs)->text();
    });
    QCOMPARE(radio, radioNextTime);
    QCOMPARE(box, boxNextTime);

    // The new delimiter applies from the next Convert on.
    convert(u"<tr><td>a</td><td>b</td></tr>"_qs);
    // Convert puts the delimiter after each cell and ends the line with "\n"; with Tab this gives
    // "a\tb\t\n".
    const QString d = QString::fromUtf8(newDelimiter);
    QCOMPARE(control<ui::Memo>(*m_main->window, u"outputMemo"_qs)->text(),
             u"a"_qs + d + u"b"_qs + d + u"\n"_qs);
}

// Choose Tab, end the program, start it again: the choice is there.
void MainFormOutputTest::delimiterOutlivesRestart()
{
    runSettings([](ui::TsettingsForm &dialog) {
        QTest::mouseClick(control<QRadioButton>(dialog, u"RadioTab"_qs), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(dialog, u"okButton"_qs), Qt::LeftButton);
    });
    // The restart closes the window and opens a new one on the same settings file.
    QVERIFY(m_main->restart()); // the window saves the settings as it closes

    QString radio;
    runSettings([&](ui::TsettingsForm &dialog) { radio = checkedRadio(dialog); });
    convert(u"<tr><td>a</td><td>b</td></tr>"_qs);

    QCOMPARE(radio, u"RadioTab"_qs);
    // The default ";" has given way to Tab in the reopened window.
    QCOMPARE(control<ui::Memo>(*m_main->window, u"outputMemo"_qs)->text(), u"a\tb\t\n"_qs);
    QCOMPARE(m_main->services.boxes.errors, QStringList{});
}

// Both cell options checked in the dialog: Convert gives clean, quoted cells
// at once, and again after a restart; unchecked, the exact lines are back.
void MainFormOutputTest::cellOptionsApplyToConvertAndOutliveRestart()
{
    // The two expected lines differ in the th cell, the entity, the blanks around the text, and
    // the quotes around the cell that holds the delimiter.
    const QString page = u"<tr><th>Name</th><td>\n  Smith;&nbsp;John </td></tr>"_qs;
    const QString clean = u"Name;\"Smith; John\";\n"_qs;
    const QString exact = u"  Smith;&nbsp;John ;\n"_qs;
    const auto setOptions = [this](bool on) {
        runSettings([on](ui::TsettingsForm &dialog) {
            for (const QString &name : {u"cleanCellsCheckBox"_qs, u"quoteCellsCheckBox"_qs}) {
                auto *box = control<QCheckBox>(dialog, name);
                // A box is clicked only when its state differs from the wanted one. The click
                // lands 6 pixels in from its left edge, halfway down.
                if (box->isChecked() != on)
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            }
            QTest::mouseClick(control<QPushButton>(dialog, u"okButton"_qs), Qt::LeftButton);
        });
    };
    setOptions(true);
    QVERIFY(m_main->window->settings().cleanCells);
    QVERIFY(m_main->window->settings().quoteCells);
    convert(page);
    QCOMPARE(control<ui::Memo>(*m_main->window, u"outputMemo"_qs)->text(), clean);

    QVERIFY(m_main->restart()); // the window saves the settings as it closes
    convert(page);
    QCOMPARE(control<ui::Memo>(*m_main->window, u"outputMemo"_qs)->text(), clean);

    setOptions(false);
    convert(page);
    QCOMPARE(control<ui::Memo>(*m_main->window, u"outputMemo"_qs)->text(), exact);
    QCOMPARE(m_main->services.boxes.errors, QStringList{});
}

void MainFormOutputTest::copyPlacesEveryLineWhole_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("clipboard");

    // With the delimiter, these give lines of 300 and 5000 characters.
    const QString x299(299, u'x');
    const QString x4999(4999, u'x');
    QTest::addRow("two lines") << rows({u"a"_qs, u"b"_qs}) << u"a;\r\nb;\r\n"_qs;
    QTest::addRow("empty line in the middle")
        << rows({u"a"_qs, QString(), u"b"_qs}) << u"a;\r\n\r\nb;\r\n"_qs;
    QTest::addRow("300-character line whole") << rows({x299, u"b"_qs}) << x299 + u";\r\nb;\r\n"_qs;
    QTest::addRow("5000-character lines whole")
        << rows({x4999, x4999}) << x4999 + u";\r\n"_qs + x4999 + u";\r\n"_qs;
    // With no table the clipboard is expected to hold a null string, yet the copy and its
    // confirmation still happen once.
    QTest::addRow("no lines") << u"<p>no table</p>"_qs << QString();
}

void MainFormOutputTest::copyPlacesEveryLineWhole()
{
    QFETCH(QString, html);
    QFETCH(QString, clipboard);
    convert(html);
    // The fake clipboard is filled first, so the comparison proves that Copy replaced its text.
    m_main->services.clipboard.text = u"held before"_qs;

    QTest::mouseClick(control<QPushButton>(*m_main->window, u"copyButton"_qs), Qt::LeftButton);

    QCOMPARE(m_main->services.clipboard.setCount, 1);
    QCOMPARE(m_main->services.clipboard.text, clipboard);
    QCOMPARE(m_main->services.boxes.messages, QStringList{kConfirmation});
}

void MainFormOutputTest::copyConfirmsUnlessSwitchedOff()
{
    convert(rows({u"a"_qs}));
    QString clipboardWhileConfirming;
    // Records the clipboard's content at the moment the confirmation is shown.
    m_main->services.boxes.onMessage = [&](const QString &) {
        clipboardWhileConfirming = m_main->services.clipboard.text;
    };
    auto *copyButton = control<QPushButton>(*m_main->window, u"copyButton"_qs);

    QTest::mouseClick(copyButton, Qt::LeftButton);
    // The setting is switched directly, without the dialog, before the second copy.
    m_main->window->settings().disCopyConf = true;
    QTest::mouseClick(copyButton, Qt::LeftButton);

    QCOMPARE(m_main->services.clipboard.setCount, 2);
    QCOMPARE(m_main->services.boxes.messages, QStringList{kConfirmation}); // the first copy only
    QCOMPARE(clipboardWhileConfirming, u"a;\r\n"_qs); // the text is placed before it
}

void MainFormOutputTest::saveWritesEveryLine()
{
    const QString target = m_main->filePath(u"table"_qs);
    m_main->services.saveDialog.answer = target;
    convert(rows({u"a"_qs, QString(4999, u'x')}));

    control<QAction>(*m_main->window, u"SaveOutputItem"_qs)->trigger();

    // The file gets the same CRLF line ends as the clipboard, while the output area uses "\n".
    QCOMPARE(readAll(target), "a;\r\n" + QByteArray(4999, 'x') + ";\r\n");
    QCOMPARE(m_main->services.boxes.messages, QStringList{}); // a save is not confirmed
    QCOMPARE(m_main->services.boxes.errors, QStringList{});
}

void MainFormOutputTest::saveCancelledTouchesNothing()
{
    // A separate folder lets the listing below see only the target file.
    const QString folder = m_main->filePath(u"out"_qs); // apart from the settings file
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + u"/table.txt"_qs;
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    convert(rows({u"a"_qs}));

    control<QAction>(*m_main->window, u"SaveOutputItem"_qs)->trigger(); // the fake cancels

    QCOMPARE(m_main->services.saveDialog.askCount, 1);
    QCOMPARE(readAll(target), QByteArray("old"));
    // Hidden files are listed too, so no temporary file may be left beside the old one.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{u"table.txt"_qs}));
    QCOMPARE(m_main->services.boxes.messages, QStringList{});
    QCOMPARE(m_main->services.boxes.errors, QStringList{});
}

void MainFormOutputTest::saveErrorReachesErrorBox()
{
    // The folder "missing" is never created, so writing there fails and must reach the error box.
    m_main->services.saveDialog.answer = m_main->filePath(u"missing/table.txt"_qs);
    convert(rows({u"a"_qs}));

    control<QAction>(*m_main->window, u"SaveOutputItem"_qs)->trigger();

    QCOMPARE(m_main->services.boxes.errors, QStringList{u"Invalid filename"_qs});
}

void MainFormOutputTest::longLinesStayWhole_data()
{
    QTest::addColumn<qsizetype>("length");
    // The areas show a line longer than kRowLength characters in pieces.
    const qsizetype row = ui::MemoText::kRowLength;
    // The lengths are one under, at and one over the piece length, then two pieces plus one, then
    // five pieces plus 17.
    for (const qsizetype length : {row - 1, row, row + 1, 2 * row + 1, 5 * row + 17})
        QTest::addRow("%lld characters", qlonglong(length)) << length;
}

// However a long line is shown, the input area's text reaches the engine as
// it was pasted and edited, and Copy, Save and Ctrl+C give the true lines.
void MainFormOutputTest::longLinesStayWhole()
{
    QFETCH(qsizetype, length);
    QString cell;
    // The cell is built from numbered bold tags until it is long enough, then cut, which may split
    // a tag. For a length of 10: "<b>0</b><b>1</b>" is cut to "<b>0</b><b".
    for (int i = 0; cell.size() < length; ++i)
        cell += u"<b>%1</b>"_qs.arg(i);
    cell.truncate(length);
    const QString before = u"<table><tr><td>"_qs;
    const QString after = u"</td><td>end</td></tr></table>"_qs;

    auto *input = control<ui::Memo>(*m_main->window, u"inputMemo"_qs);
    QGuiApplication::clipboard()->setText(before + cell + after);
    input->setFocus();
    // The text is pasted through the input area's own key handling, as a user would paste it.
    QTest::keySequence(input, QKeySequence::Paste);
    // An edit in the middle of the line, in whatever piece it is shown.
    input->setCursorPosition(before.size() + length / 2);
    QTest::keyClicks(input, u"Z"_qs);
    cell.insert(length / 2, u'Z');
    const QString page = before + cell + after;

    QTest::keySequence(input, QKeySequence::SelectAll);
    QTest::keySequence(input, QKeySequence::Copy);
    // Select All and Copy must give back the page exactly, with no breaks from the pieces it is
    // shown in.
    QCOMPARE(QGuiApplication::clipboard()->text(), page);

    QTest::mouseClick(control<QPushButton>(*m_main->window, u"goButton"_qs), Qt::LeftButton);
    QString cleaned = cell;
    // Whole tags are removed, and a cut tag is dropped with all that follows it. For "<b>0</b><b"
    // this leaves "0".
    cleaned.remove(QRegularExpression(u"<[^>]*>"_qs));
    if (cleaned.contains(u'<'))
        cleaned.truncate(cleaned.indexOf(u'<')); // a cut tag runs to the cell's end
    // Both cells are followed by the default delimiter ";".
    const QString line = cleaned + u";end;"_qs;
    auto *output = control<ui::Memo>(*m_main->window, u"outputMemo"_qs);
    QCOMPARE(output->text(), line + u"\n"_qs);

    QTest::mouseClick(control<QPushButton>(*m_main->window, u"copyButton"_qs), Qt::LeftButton);
    QCOMPARE(m_main->services.clipboard.text, line + u"\r\n"_qs);

    const QString target = m_main->filePath(u"table.txt"_qs);
    m_main->services.saveDialog.answer = target;
    control<QAction>(*m_main->window, u"SaveOutputItem"_qs)->trigger();
    // The saved bytes are the line's UTF-8 encoding with CRLF.
    QCOMPARE(readAll(target), (line + u"\r\n"_qs).toUtf8());

    // Ctrl+C of a selection in the output area: from the second character
    // to the end of the line, across every piece it is shown in.
    output->setFocus();
    output->setCursorPosition(1);
    QTest::keySequence(output, QKeySequence::SelectEndOfDocument);
    QTest::keySequence(output, QKeySequence::Copy);
    // Ctrl+C in the output area keeps its "\n" line end, unlike Copy and Save.
    QCOMPARE(QGuiApplication::clipboard()->text(), line.mid(1) + u"\n"_qs);
}

void MainFormOutputTest::otherWindowKeepsTheChange_data()
{
    QTest::addColumn<bool>("changedEndsFirst");
    QTest::addRow("the window that changed it ends first") << true;
    QTest::addRow("the window that changed it ends last") << false;
}

// Two windows of the program at once, each with its store on the same file:
// the delimiter chosen in one outlives the other's end, in either order.
void MainFormOutputTest::otherWindowKeepsTheChange()
{
    QFETCH(bool, changedEndsFirst);
    // A second store on the very file the fixture's window uses.
    settings::RegistryFileStore otherStore(m_main->settingsFile());
    // The second window shares the fixture's fake services, so its error boxes are checked too.
    auto other = std::make_unique<ui::TmainForm>(otherStore, m_main->services.bundle());
    other->show();
    m_main->window->activateWindow();
    // The fixture's window must be active, so the Settings command and its dialog belong to it
    // rather than to the other window.
    QVERIFY(QTest::qWaitForWindowActive(m_main->window.get()));

    runSettings([](ui::TsettingsForm &dialog) {
        testing::actOnSettingsDialog(dialog, {u"RadioPipe"_qs, QString(), false, u"ok"_qs});
    });
    QCOMPARE(m_main->window->settings().delimiter, std::string("|"));
    // The other window still holds the ";" it loaded before the change.
    QCOMPARE(other->settings().delimiter, std::string(";"));

    // The data row decides which window ends, and so saves, first.
    if (changedEndsFirst) {
        m_main->close();
        other.reset();
    } else {
        other.reset();
        m_main->close();
    }
    QVERIFY(m_main->services.boxes.errors.isEmpty());
    const QByteArray saved = readAll(m_main->filePath(u"Cellwright.reg"_qs));
    // The chosen "|" must be in the file in both orders, even when the other window, still holding
    // ";", ends last; the confirmation flag must be saved as 0.
    QVERIFY2(saved.contains("\"Delimiter\"=\"|\""), saved.constData());
    QVERIFY2(saved.contains("\"DisCopyConf\"=dword:00000000"), saved.constData());
}

QTEST_MAIN(MainFormOutputTest)
#include "mainform_output_test.moc"
