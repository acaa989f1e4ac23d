// Getting a page into the main window: File, Open Page... with the open
// dialog answered by the fake, a paste of a table copied from a browser, and
// files, HTML and text dropped on the window through Qt's drag-and-drop
// events, on the offscreen platform.

#include "tests/support/mainwindowfixture.h"
#include "ui/mainform.h"
#include "ui/memo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

using namespace cellwright;

namespace {

// The page used by most tests in this file: init writes it to table.html, Open and file drops are
// expected to bring it back into the input area unchanged, and its header row plus one data row
// convert to "Name;Age;\n" then "Ann;34;\n", as pasteRule checks.
const QString kTable = u"<table><tr><td>Name</td><td>Age</td></tr><tr><td>Ann</td><td>34</td></tr>"
                       "</table>"_qs;

void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // Truncate matters when a test rewrites a file, so that a shorter content leaves no tail of
    // the earlier bytes; QVERIFY here returns from this helper only, so the calling test records
    // the failure and goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write would leave the file shorter than the bytes the test later expects back.
    QCOMPARE(file.write(bytes), bytes.size());
}

// A table copied from a rendered page in a browser.
std::unique_ptr<QMimeData> browserTable()
{
    // Two formats, as a browser gives them: the markup of the table and its tab-separated plain
    // text, so a test can see which one the window takes.
    auto data = std::make_unique<QMimeData>();
    // The meta prefix is part of what the window keeps: the expected input texts below all start
    // with it.
    data->setData(u"text/html"_qs, "<meta charset='utf-8'>" + kTable.toUtf8());
    // pasteRule replaces this text with markup to check the other side of the paste rule.
    data->setText(u"Name\tAge\nAnn\t34"_qs);
    return data;
}

// Drags the contents over the widget and lets them go at the point, as the
// window system delivers a drag from another program.
void dragAndDrop(QWidget *target, const QMimeData &contents, QPoint point)
{
    // Enter, move and drop are each sent at once and in that order to the same widget, all at the
    // same point and with the same actions offered; the events live on the stack and only borrow
    // the contents.
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &contents, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &contents, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &contents, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Without this, checks made right after dragAndDrop would run before the dropped page reached
    // the input area.
    QCoreApplication::processEvents(); // the window opens a dropped page once the drop is over
}

} // namespace

// Each test function, and each data row, gets a freshly opened window from init and loses it in
// cleanup, so no text, undo history or clipboard-driven state carries over between rows.
class MainFormPageInTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openPageIsTheFirstFileItem();
    void ctrlOAsksForPage();
    void openReplacesInputOnly_data();
    void openReplacesInputOnly();
    void openCancelledChangesNothing();
    void openErrorLeavesInput_data();
    void openErrorLeavesInput();
    void pasteRule_data();
    void pasteRule();
    void copyWithinInputIsPlainText();
    void pasteOfCopiedFileInsertsItsName();
    void dropFile_data();
    void dropFile();
    void dropHtmlOnInputInsertsAtDropPoint();
    void dropHtmlElsewhereReplacesInput();
    void dropOfNothingChangesNothing_data();
    void dropOfNothingChangesNothing();
    void pageInIsOneUndoStep_data();
    void pageInIsOneUndoStep();

private:
    ui::Memo *inputMemo() const { return area("inputMemo"); }
    ui::Memo *outputMemo() const { return area("outputMemo"); }
    // Controls are found by object name in the fixture's window.
    ui::Memo *area(const char *name) const { return m_main->control<ui::Memo>(name); }
    QPushButton *button(const char *name) const { return m_main->control<QPushButton>(name); }
    QAction *item(const char *name) const { return m_main->control<QAction>(name); }
    // Maps a bare file name into the fixture's folder, where init and the tests write their pages.
    QString page(const QString &name) const { return m_main->filePath(name); }
    QWidget *dropTarget(const QString &name) const
    {
        // "input" and "output" give the text areas' viewports, the widgets that receive the drag
        // events of those areas; any other name gives the central widget, which the data rows call
        // "window".
        return name == u"input"    ? inputMemo()->viewport()
               : name == u"output" ? outputMemo()->viewport()
                                   : m_main->window->centralWidget();
    }
    // Types the text and converts it, so that the output area holds lines.
    void typeAndConvert(const QString &html);

    // Held in an optional so that init can build a new fixture and cleanup can destroy it before
    // the next one.
    std::optional<testing::MainWindowFixture<>> m_main;
};

void MainFormPageInTest::init()
{
    // A new folder and window for every test function and data row.
    m_main.emplace();
    QVERIFY(m_main->folder.isValid());
    QVERIFY(m_main->open());
    // Written after the window opens, so every test can open or drop table.html without preparing
    // it.
    writeBytes(page(u"table.html"_qs), kTable.toUtf8());
}

void MainFormPageInTest::cleanup()
{
    // Destroys the window and its folder before the next init builds new ones.
    m_main.reset();
}

void MainFormPageInTest::typeAndConvert(const QString &html)
{
    // Used to put "old;\n" in the output area before Open, so the test can prove Open leaves the
    // output alone.
    QTest::keyClicks(inputMemo(), html);
    QTest::mouseClick(button("goButton"), Qt::LeftButton);
}

void MainFormPageInTest::openPageIsTheFirstFileItem()
{
    // QList::value returns null past the end, so a File menu with fewer items fails the
    // comparisons below instead of crashing.
    const QList<QAction *> fileItems =
        m_main->window->findChild<QMenu *>(u"FileItem"_qs)->actions();
    QCOMPARE(fileItems.value(0), item("OpenPageItem"));
    QCOMPARE(fileItems.value(1), item("SaveOutputItem"));
    QCOMPARE(item("OpenPageItem")->text(), u"&Open Page..."_qs);
    QCOMPARE(item("OpenPageItem")->shortcut(), QKeySequence(u"Ctrl+O"_qs));
    QVERIFY(item("OpenPageItem")->isEnabled());
    QCOMPARE(item("SaveOutputItem")->text(), u"&Save Table Output..."_qs);
}

void MainFormPageInTest::ctrlOAsksForPage()
{
    // The key goes to the input area, so Ctrl+O must reach the menu item while the focus is in a
    // text area; askCount proves the dialog was asked exactly once.
    QTest::keyClick(inputMemo(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_main->services.openDialog.askCount, 1);
    QVERIFY(inputMemo()->isEmpty()); // cancelled
}

void MainFormPageInTest::openReplacesInputOnly_data()
{
    // Per row: the file's bytes, the input text expected after Open, and whether Convert and Clear
    // are enabled afterwards.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("convertEnabled");
    QTest::addRow("a page") << kTable.toUtf8() << kTable << true;
    // These bytes carry no charset declaration; the expected text shows the window reading them as
    // windows-1252, as the row's name says.
    QTest::addRow("a page in windows-1252") << QByteArray("<td>Z\xFCrich \x93x\x94</td>")
                                            << u"<td>Z\u00fcrich \u201cx\u201d</td>"_qs << true;
    // As after emptying the area by hand.
    QTest::addRow("an empty page") << QByteArray() << QString() << false;
}

void MainFormPageInTest::openReplacesInputOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, input);
    QFETCH(bool, convertEnabled);
    // The convert first leaves "old;\n" in the output, which every row expects to find unchanged
    // after Open.
    typeAndConvert(u"<tr><td>old</td></tr>"_qs);
    writeBytes(page(u"chosen.html"_qs), bytes);
    m_main->services.openDialog.answer = page(u"chosen.html"_qs);

    item("OpenPageItem")->trigger();

    QCOMPARE(inputMemo()->text(), input);
    QCOMPARE(outputMemo()->text(), u"old;\n"_qs);
    // The empty page leaves the input empty, so Convert and Clear turn off, while Copy and Save
    // stay on because the output still holds the earlier conversion.
    QCOMPARE(button("goButton")->isEnabled(), convertEnabled);
    QCOMPARE(button("clearButton")->isEnabled(), convertEnabled);
    QVERIFY(button("copyButton")->isEnabled());
    QVERIFY(item("SaveOutputItem")->isEnabled());
    QVERIFY(m_main->services.boxes.errors.isEmpty());
    // The wait cursor the window may set while loading must be gone after success as well as after
    // errors.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void MainFormPageInTest::openCancelledChangesNothing()
{
    // The fake dialog's answer is left unset here, so the Open item is triggered without a file
    // being chosen.
    QTest::keyClicks(inputMemo(), u"typed"_qs);
    item("OpenPageItem")->trigger();
    QCOMPARE(m_main->services.openDialog.askCount, 1);
    QCOMPARE(inputMemo()->text(), u"typed"_qs);
    QVERIFY(m_main->services.boxes.errors.isEmpty());
}

void MainFormPageInTest::openErrorLeavesInput_data()
{
    // Per row: the name the dialog answers with and the one error box text expected.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::addRow("missing file") << u"missing.html"_qs << u"File not found"_qs;
    QTest::addRow("missing folder") << u"missing/page.html"_qs << u"Invalid filename"_qs;
    QTest::addRow("a folder") << u"folder"_qs
                              << u"Cannot read 'folder': it is a folder, not a file."_qs;
    QTest::addRow("unknown character set")
        << u"odd.html"_qs << u"Cannot read 'odd.html': unknown character set 'iso-2022-kr'."_qs;
}

void MainFormPageInTest::openErrorLeavesInput()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // Both the folder and the page in an unreadable character set are made in every row, so each
    // row's name finds what it needs.
    QVERIFY(QDir(m_main->folder.path()).mkdir(u"folder"_qs));
    writeBytes(page(u"odd.html"_qs), "<meta charset=iso-2022-kr><td>a</td>");
    QTest::keyClicks(inputMemo(), u"typed"_qs);
    m_main->services.openDialog.answer = page(name);

    item("OpenPageItem")->trigger();

    // Exactly one error box per failed Open, and the typed input survives it.
    QCOMPARE(m_main->services.boxes.errors, QStringList{error});
    QCOMPARE(inputMemo()->text(), u"typed"_qs);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void MainFormPageInTest::pasteRule_data()
{
    // Per row: whether the paste comes from the context menu or Ctrl+V, whether the plain text
    // holds table markup, and the input expected after the paste.
    QTest::addColumn<bool>("fromContextMenu");
    QTest::addColumn<bool>("plainHoldsMarkup");
    QTest::addColumn<QString>("input");
    QTest::addRow("Ctrl+V: a table from a browser")
        << false << false << u"<meta charset='utf-8'>"_qs + kTable;
    QTest::addRow("context menu: a table from a browser")
        << true << false << u"<meta charset='utf-8'>"_qs + kTable;
    // Table markup in the plain text: a page's source, kept as it is.
    QTest::addRow("Ctrl+V: markup in the plain text") << false << true << u"<tr><td>x</td></tr>"_qs;
    QTest::addRow("context menu: markup in the plain text")
        << true << true << u"<tr><td>x</td></tr>"_qs;
}

void MainFormPageInTest::pasteRule()
{
    QFETCH(bool, fromContextMenu);
    QFETCH(bool, plainHoldsMarkup);
    QFETCH(QString, input);
    std::unique_ptr<QMimeData> contents = browserTable();
    // With table markup in the plain text, the expected input is that plain text, not the HTML;
    // without it, the HTML is taken.
    if (plainHoldsMarkup)
        contents->setText(u"<tr><td>x</td></tr>"_qs);
    // The clipboard takes ownership of the mime data, hence release.
    QGuiApplication::clipboard()->setMimeData(contents.release());

    if (fromContextMenu) {
        // The standard context menu is built on demand and owned here, so it is deleted once the
        // paste has run.
        const std::unique_ptr<QMenu> menu(inputMemo()->createStandardContextMenu());
        // The paste action is looked up by its object name, and must be enabled for the clipboard
        // contents.
        QAction *paste = menu->findChild<QAction *>(u"edit-paste"_qs);
        QVERIFY(paste && paste->isEnabled());
        paste->trigger();
    } else {
        QTest::keySequence(inputMemo(), QKeySequence::Paste);
    }

    QCOMPARE(inputMemo()->text(), input);
    // Any pasted text enables Convert.
    QVERIFY(button("goButton")->isEnabled());
    QTest::mouseClick(button("goButton"), Qt::LeftButton);
    // The output is checked only for the browser table; the markup rows check the input alone.
    if (!plainHoldsMarkup)
        QCOMPARE(outputMemo()->text(), u"Name;Age;\nAnn;34;\n"_qs);
}

// What the input area gives to a copy or a drag is its plain text alone, so
// that a word copied or dragged within it comes back as that word, not as
// Qt's rich-text HTML of it.
void MainFormPageInTest::copyWithinInputIsPlainText()
{
    // The no-break space would show up if the copy turned the text into something other than
    // itself.
    QTest::keyClicks(inputMemo(), u"Ann\u00a034"_qs);
    QTest::keySequence(inputMemo(), QKeySequence::SelectAll);
    QTest::keySequence(inputMemo(), QKeySequence::Copy);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    // Exactly one format, so no HTML of the selection is offered to the clipboard.
    QCOMPARE(copied->formats(), QStringList{u"text/plain"_qs});

    // End moves the cursor past the selection, so the paste appends the copy rather than replacing
    // what was selected.
    QTest::keyClick(inputMemo(), Qt::Key_End);
    QTest::keySequence(inputMemo(), QKeySequence::Paste);

    // The copied text is the text as it stands, no-break space and all.
    QCOMPARE(inputMemo()->text(), u"Ann\u00a034Ann\u00a034"_qs);
}

// Only a drop opens a file; a paste inserts what a file manager gives as
// the file's text, as before.
void MainFormPageInTest::pasteOfCopiedFileInsertsItsName()
{
    // Only a URL list, as a file manager gives for a copied file.
    auto contents = std::make_unique<QMimeData>();
    contents->setUrls({QUrl::fromLocalFile(page(u"table.html"_qs))});
    QGuiApplication::clipboard()->setMimeData(contents.release());

    QTest::keySequence(inputMemo(), QKeySequence::Paste);

    // The paste yields the file's URL as text, not the page inside it.
    QCOMPARE(inputMemo()->text(), QUrl::fromLocalFile(page(u"table.html"_qs)).toString());
}

void MainFormPageInTest::dropFile_data()
{
    // Per row: where the drop lands and which files the drag carries.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("files");
    QTest::addRow("on the input area") << u"input"_qs << QStringList{u"table.html"_qs};
    QTest::addRow("on the output area") << u"output"_qs << QStringList{u"table.html"_qs};
    QTest::addRow("on the window") << u"window"_qs << QStringList{u"table.html"_qs};
    QTest::addRow("several files: the first")
        << u"input"_qs << QStringList{u"table.html"_qs, u"other.html"_qs};
}

void MainFormPageInTest::dropFile()
{
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    // The second file exists, so the expected kTable proves the window opens only the first URL,
    // not that it skips a missing one.
    writeBytes(page(u"other.html"_qs), "<p>other</p>");
    // The typed text must be replaced whole by the page.
    QTest::keyClicks(inputMemo(), u"typed"_qs);
    QMimeData contents;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(page(file));
    contents.setUrls(urls);
    // With both URLs and text offered, the expected result shows that the URLs win over the text.
    contents.setText(urls.first().toLocalFile()); // as file managers add it

    dragAndDrop(dropTarget(target), contents, QPoint(5, 5));

    // Every row, wherever it drops, ends with the page in the input area.
    QCOMPARE(inputMemo()->text(), kTable);
    QVERIFY(button("goButton")->isEnabled());
    QVERIFY(m_main->services.boxes.errors.isEmpty());
}

void MainFormPageInTest::dropHtmlOnInputInsertsAtDropPoint()
{
    QTest::keyClicks(inputMemo(), u"before"_qs);
    const std::unique_ptr<QMimeData> contents = browserTable();

    dragAndDrop(inputMemo()->viewport(), *contents, QPoint(1, 1)); // before the first letter

    // The HTML is inserted as it stands, meta prefix and all, ahead of the typed text rather than
    // replacing it.
    QCOMPARE(inputMemo()->text(), u"<meta charset='utf-8'>"_qs + kTable + u"before"_qs);
}

void MainFormPageInTest::dropHtmlElsewhereReplacesInput()
{
    QTest::keyClicks(inputMemo(), u"before"_qs);
    const std::unique_ptr<QMimeData> contents = browserTable();

    // A drop on the output area goes to the input area instead.
    dragAndDrop(outputMemo()->viewport(), *contents, QPoint(5, 5));

    QCOMPARE(inputMemo()->text(), u"<meta charset='utf-8'>"_qs + kTable);
    // The drop replaces the input but does not convert it.
    QVERIFY(outputMemo()->text().isEmpty());
}

// A drag from another program whose data did not arrive offers text and
// brings none. Once the window emptied the input area for it, beyond Undo.
void MainFormPageInTest::dropOfNothingChangesNothing_data()
{
    QTest::addColumn<QString>("target");
    // Per row: where the drop lands and the one format offered with no bytes.
    QTest::addColumn<QString>("format");
    QTest::addRow("empty text on the input area") << u"input"_qs << u"text/plain"_qs;
    QTest::addRow("empty text on the output area") << u"output"_qs << u"text/plain"_qs;
    QTest::addRow("empty text on the window") << u"window"_qs << u"text/plain"_qs;
    QTest::addRow("empty HTML on the output area") << u"output"_qs << u"text/html"_qs;
}

void MainFormPageInTest::dropOfNothingChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, format);
    QTest::keyClicks(inputMemo(), u"typed"_qs);
    // A selection from 1 to 3, which must survive the drop with its anchor and cursor.
    inputMemo()->setSelection(1, 3);
    // Counting textChanged catches an input that was emptied and refilled with the same text,
    // which a comparison of the text alone would miss.
    QSignalSpy changes(inputMemo(), &ui::Memo::textChanged);
    QMimeData contents;
    // The format is offered, but its data is empty.
    contents.setData(format, QByteArray());

    dragAndDrop(dropTarget(target), contents, QPoint(5, 5));

    QCOMPARE(inputMemo()->text(), u"typed"_qs);
    QCOMPARE(inputMemo()->anchorPosition(), 1);
    QCOMPARE(inputMemo()->cursorPosition(), 3);
    // No change signal at all, so nothing was removed and put back.
    QCOMPARE(changes.count(), 0);
    QVERIFY(m_main->services.boxes.errors.isEmpty());
}

void MainFormPageInTest::pageInIsOneUndoStep_data()
{
    // Per row: how the page reaches the input: "open" through the dialog, "file" by a drop on the
    // window, "html" by a drop on the output area.
    QTest::addColumn<QString>("way");
    QTest::addRow("Open Page") << u"open"_qs;
    QTest::addRow("a file dropped on the window") << u"file"_qs;
    QTest::addRow("HTML dropped on the output area") << u"html"_qs;
}

void MainFormPageInTest::pageInIsOneUndoStep()
{
    QFETCH(QString, way);
    QTest::keyClicks(inputMemo(), u"typed"_qs);
    // The file's URL only, without the text a file manager would add.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(page(u"table.html"_qs))});
    const std::unique_ptr<QMimeData> html = browserTable();
    // Only the HTML drop keeps the meta prefix; the other two ways load the file's bytes.
    const QString expected = way == u"html" ? u"<meta charset='utf-8'>"_qs + kTable : kTable;

    if (way == u"open") {
        m_main->services.openDialog.answer = page(u"table.html"_qs);
        item("OpenPageItem")->trigger();
    } else {
        dragAndDrop(dropTarget(way == u"file" ? u"window"_qs : u"output"_qs),
                    way == u"file" ? file : *html, QPoint(5, 5));
    }
    QCOMPARE(inputMemo()->text(), expected);
    // After a page comes in, the cursor is at the start of the input.
    QCOMPARE(inputMemo()->cursorPosition(), 0);

    QTest::keySequence(inputMemo(), QKeySequence::Undo);
    QCOMPARE(inputMemo()->text(), u"typed"_qs);
    // Undo restores the typed text with the cursor at its end, 5 for "typed".
    QCOMPARE(inputMemo()->cursorPosition(), 5);
    // Redo brings the page back as the same single step.
    QTest::keySequence(inputMemo(), QKeySequence::Redo);
    QCOMPARE(inputMemo()->text(), expected);
    QTest::keySequence(inputMemo(), QKeySequence::Undo);
    QTest::keySequence(inputMemo(), QKeySequence::Undo); // the typing, all of it at once
    // Two undos reach an empty input: one for the page, one for all the typing.
    QVERIFY(inputMemo()->isEmpty());
}

// Builds the application object the widgets need and runs every slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(MainFormPageInTest)
#include "mainform_pagein_test.moc"
