// The main window on the offscreen platform: the states of its commands, the
// Convert command as the window runs it, its layout, and its start and end.

#include "core/errors.h"
#include "engine/tableconverter.h"
#include "settings/registryfilestore.h"
#include "settings/registrystore.h"
#include "tests/support/mainwindowfixture.h"
#include "ui/mainform.h"
#include "ui/memo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

using namespace cellwright;

namespace {

// The real settings file, counting the saves made through it and calling
// onSave at each, to look at the window then.
class WatchedStore final : public settings::RegistryStore
{
public:
    // Wraps the file store at that path; every key it opens goes through WatchedKey.
    explicit WatchedStore(std::filesystem::path path) : m_file(std::move(path)) {}

    std::unique_ptr<settings::RegistryKey> openKey(Access access) override
    {
        // A null key from the file store is passed on as it is, unwrapped.
        std::unique_ptr<settings::RegistryKey> key = m_file.openKey(access);
        if (!key)
            return key;
        return std::make_unique<WatchedKey>(std::move(key), *this);
    }

    // Counts calls to writeText only, not writeFlag; the tests' expected count of one per save
    // rests on that.
    int saves = 0;
    // Called before each text write reaches the file, so it sees the window as it was during the
    // save.
    std::function<void()> onSave;

private:
    class WatchedKey final : public settings::RegistryKey
    {
    public:
        // Forwards every call to the wrapped key; it keeps a reference to the store, which must
        // outlive it.
        WatchedKey(std::unique_ptr<settings::RegistryKey> key, WatchedStore &store)
            : m_key(std::move(key)), m_store(store)
        {
        }
        bool valueExists(std::string_view name) override { return m_key->valueExists(name); }
        std::string readText(std::string_view name) override { return m_key->readText(name); }
        bool readFlag(std::string_view name) override { return m_key->readFlag(name); }
        void writeText(std::string_view name, std::string_view text) override
        {
            // Counting and the callback come before the write, so onSave runs even if the write
            // itself fails.
            ++m_store.saves; // the save writes the delimiter first
            if (m_store.onSave)
                m_store.onSave();
            m_key->writeText(name, text);
        }
        void writeFlag(std::string_view name, bool flag) override { m_key->writeFlag(name, flag); }
        void commit() override { m_key->commit(); }

    private:
        std::unique_ptr<settings::RegistryKey> m_key;
        WatchedStore &m_store;
    };

    settings::RegistryFileStore m_file;
};

// Line breaks between rows, as pasted from a page's source; converts to "Name;Age;\nAnn;34;\n".
const QString kPlainTable = QStringLiteral("<table>\n"
                                           "<tr><td>Name</td><td>Age</td></tr>\n"
                                           "<tr><td>Ann</td><td>34</td></tr>\n"
                                           "</table>");
// The middle row's span is rejected as an integer, as commandStates' expected error shows: the
// first row is already output, and the third never is.
const QString kOverflowingSpan =
    QStringLiteral("<tr><td>a</td></tr><tr><td colspan=2147483648>b</td></tr><tr><td>c</td></tr>");

} // namespace

class MainFormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void commandStates_data();
    void commandStates();
    void tabKey();
    void spanMessageFollowsEarlierRows();
    void outputBound_data();
    void outputBound();
    void layout_data();
    void layout();
    void layoutKeepsTheDesignsMargins_data();
    void layoutKeepsTheDesignsMargins();
    void errorInFormCreateStillShowsWindow();
    void closingSavesOnceAfterWindowHides_data();
    void closingSavesOnceAfterWindowHides();

private:
    template <typename T> T *control(const char *name) const { return m_main->control<T>(name); }
    ui::Memo *inputMemo() const { return control<ui::Memo>("inputMemo"); }
    ui::Memo *outputMemo() const { return control<ui::Memo>("outputMemo"); }
    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    QAction *item(const char *name) const { return control<QAction>(name); }
    void runStep(const QString &step);
    // Resizes the window so that its client area (below the menu bar) has
    // the size; false when the window does not open or take it.
    bool resizeClientArea(QSize client);
    QList<QRect> geometriesInDesignOrder() const;

    // The window's settings file is watched so that tests can count saves and see the window at
    // the moment of saving.
    std::optional<testing::MainWindowFixture<WatchedStore>> m_main;
};

void MainFormTest::init()
{
    // Unlike the page-in tests, init does not open the window, so a test can prepare the settings
    // file first; each test opens it itself or through resizeClientArea.
    m_main.emplace();
    QVERIFY(m_main->folder.isValid());
}

void MainFormTest::cleanup()
{
    m_main.reset();
}

void MainFormTest::startState()
{
    QVERIFY(m_main->open());
    QCOMPARE(m_main->window->windowTitle(), QStringLiteral("Cellwright"));
    // At start the client area has exactly the design size.
    QCOMPARE(m_main->window->centralWidget()->size(), ui::TmainForm::kDesignClientSize);

    for (const char *name : {"goButton", "clearButton", "copyButton"})
        QVERIFY2(!button(name)->isEnabled(), name);
    QVERIFY(!item("SaveOutputItem")->isEnabled());
    for (const char *name :
         {"Exit1", "Settings1", "Help1", "websiteItem", "websiteRegItem", "AboutItem"})
        QVERIFY2(item(name)->isEnabled(), name);
    QVERIFY(inputMemo()->isEmpty());
    QVERIFY(outputMemo()->isEmpty());
    QCOMPARE(QApplication::focusWidget(), inputMemo());

    // The tab order: Convert, the input area, the output area, Clear, Copy.
    QList<QWidget *> order;
    QWidget *next = button("goButton");
    // Walks the focus chain once round from Convert back to it, keeping only widgets that take
    // focus by Tab.
    do {
        if (next->focusPolicy() & Qt::TabFocus)
            order << next;
        next = next->nextInFocusChain();
    } while (next != button("goButton"));
    const QList<QWidget *> expected = {button("goButton"), inputMemo(), outputMemo(),
                                       button("clearButton"), button("copyButton")};
    QCOMPARE(order, expected);
}

// Steps: "type:TEXT" keys in the text, "paste:TEXT" pastes it, "key:Return" and
// "key:Backspace" press the key, "erase" selects all the input and deletes
// it; "convert" and "clear" click the button.
void MainFormTest::runStep(const QString &step)
{
    // Everything after the first colon, later colons included; empty for steps without one.
    const QString argument = step.section(QLatin1Char(':'), 1);
    if (step.startsWith(QLatin1String("type:"))) {
        QTest::keyClicks(inputMemo(), argument);
    } else if (step.startsWith(QLatin1String("paste:"))) {
        // Pasting through the clipboard keeps the argument's line breaks, which typing them would
        // turn into Return key presses.
        QGuiApplication::clipboard()->setText(argument);
        QTest::keySequence(inputMemo(), QKeySequence::Paste);
    } else if (step == QLatin1String("key:Return")) {
        QTest::keyClick(inputMemo(), Qt::Key_Return);
    } else if (step == QLatin1String("key:Backspace")) {
        QTest::keyClick(inputMemo(), Qt::Key_Backspace);
    } else if (step == QLatin1String("erase")) {
        QTest::keySequence(inputMemo(), QKeySequence::SelectAll);
        QTest::keyClick(inputMemo(), Qt::Key_Delete);
    } else if (step == QLatin1String("convert")) {
        QTest::mouseClick(button("goButton"), Qt::LeftButton);
    } else if (step == QLatin1String("clear")) {
        QTest::mouseClick(button("clearButton"), Qt::LeftButton);
    } else {
        // QFAIL returns from runStep only, so the test goes on with its later steps and checks.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

void MainFormTest::commandStates_data()
{
    // Per row: the steps to run, the four enabled states, the output text and the error boxes
    // expected.
    QTest::addColumn<QStringList>("steps");
    // Convert, Clear, Copy, Save Table Output...
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("errors");

    const QString pasteTable = QStringLiteral("paste:") + kPlainTable;
    const QString tableOutput = QStringLiteral("Name;Age;\nAnn;34;\n");
    const QString pasteOverflow = QStringLiteral("paste:") + kOverflowingSpan;
    // The one error box the overflowing span gives.
    const QStringList overflowError = {QStringLiteral("'2147483648' is not a valid integer value")};

    QTest::addRow("one character enables Convert and Clear")
        << QStringList{QStringLiteral("type:a")} << QList<bool>{true, true, false, false}
        << QString() << QStringList();
    QTest::addRow("deleting it disables them again")
        << QStringList{QStringLiteral("type:a"), QStringLiteral("key:Backspace")}
        << QList<bool>{false, false, false, false} << QString() << QStringList();
    QTest::addRow("a line break alone is text")
        << QStringList{QStringLiteral("key:Return")} << QList<bool>{true, true, false, false}
        << QString() << QStringList();
    QTest::addRow("blanks alone are text")
        << QStringList{QStringLiteral("type:   ")} << QList<bool>{true, true, false, false}
        << QString() << QStringList();
    QTest::addRow("convert enables Copy and Save")
        << QStringList{pasteTable, QStringLiteral("convert")} << QList<bool>{true, true, true, true}
        << tableOutput << QStringList();
    QTest::addRow("erasing the input after convert keeps Copy, Save and the output")
        << QStringList{pasteTable, QStringLiteral("convert"), QStringLiteral("erase")}
        << QList<bool>{false, false, true, true} << tableOutput << QStringList();
    QTest::addRow("no rows: empty output, Copy and Save all the same")
        << QStringList{QStringLiteral("type:<p>no table here</p>"), QStringLiteral("convert")}
        << QList<bool>{true, true, true, true} << QString() << QStringList();
    // The error leaves "a;\n" from the row before it, but Copy and Save stay off because no
    // convert has completed.
    QTest::addRow("an error keeps the earlier rows and every state")
        << QStringList{pasteOverflow, QStringLiteral("convert")}
        << QList<bool>{true, true, false, false} << QStringLiteral("a;\n") << overflowError;
    // After a completed convert, the failed one still replaces the output with its earlier rows,
    // and Copy and Save stay on.
    QTest::addRow("an error after a completed convert keeps Copy and Save")
        << QStringList{pasteTable, QStringLiteral("convert"), QStringLiteral("erase"),
                       pasteOverflow, QStringLiteral("convert")}
        << QList<bool>{true, true, true, true} << QStringLiteral("a;\n") << overflowError;
    QTest::addRow("clear with an empty output disables all four")
        << QStringList{QStringLiteral("type:x"), QStringLiteral("clear")}
        << QList<bool>{false, false, false, false} << QString() << QStringList();
    QTest::addRow("clear after convert empties both areas")
        << QStringList{pasteTable, QStringLiteral("convert"), QStringLiteral("clear")}
        << QList<bool>{false, false, false, false} << QString() << QStringList();
    // The Return typed inside the cell does not reach the output: "ab" and "cd" join as "abcd".
    QTest::addRow("typed line breaks vanish")
        << QStringList{QStringLiteral("type:<tr><td>ab"), QStringLiteral("key:Return"),
                       QStringLiteral("type:cd</td></tr>"), QStringLiteral("convert")}
        << QList<bool>{true, true, true, true} << QStringLiteral("abcd;\n") << QStringList();
    QTest::addRow("no-break spaces, tabs and other scripts pass unchanged")
        << QStringList{QStringLiteral("paste:<tr><td>\u00a0\tZ\u00fcrich \u2014 \u6771\u4eac "
                                      "\U0001F600</td></tr>"),
                       QStringLiteral("convert")}
        << QList<bool>{true, true, true, true}
        << QStringLiteral("\u00a0\tZ\u00fcrich \u2014 \u6771\u4eac \U0001F600;\n") << QStringList();
}

void MainFormTest::commandStates()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, enabled);
    QFETCH(QString, output);
    QFETCH(QStringList, errors);

    QVERIFY(m_main->open());
    for (const QString &step : steps)
        runStep(step);

    const QList<bool> actual = {button("goButton")->isEnabled(), button("clearButton")->isEnabled(),
                                button("copyButton")->isEnabled(),
                                item("SaveOutputItem")->isEnabled()};
    QCOMPARE(actual, enabled);
    QCOMPARE(outputMemo()->text(), output);
    QCOMPARE(m_main->services.boxes.errors, errors);
    // None of these steps may raise an information box.
    QVERIFY(m_main->services.boxes.messages.isEmpty());
}

void MainFormTest::tabKey()
{
    QVERIFY(m_main->open());
    // In the input a Tab is text and keeps the focus there; that tab also makes the input
    // non-empty, which enables Clear.
    QTest::keyClick(inputMemo(), Qt::Key_Tab);
    QCOMPARE(inputMemo()->text(), QStringLiteral("\t"));
    QCOMPARE(QApplication::focusWidget(), inputMemo());

    outputMemo()->setFocus();
    // In the output area Tab moves focus along the tab order to Clear, which can take it only
    // because the tab typed above enabled it.
    QTest::keyClick(outputMemo(), Qt::Key_Tab);
    QVERIFY(outputMemo()->isEmpty());
    QCOMPARE(QApplication::focusWidget(), button("clearButton"));
}

void MainFormTest::spanMessageFollowsEarlierRows()
{
    QVERIFY(m_main->open());
    QStringList outputWhileShown;
    // Records the output text at the moment each message is shown.
    m_main->services.boxes.onMessage = [&](const QString &) {
        outputWhileShown << outputMemo()->text();
    };
    // Two spans: COLSPAN=3 in capitals and colspan=1; both raise a message, so neither case nor a
    // span of one is passed over.
    runStep(QStringLiteral("paste:<tr><td>a</td></tr><tr><td COLSPAN=3>Total</td><td>9</td></tr>"
                           "<tr><td colspan=1>x</td></tr>"));
    runStep(QStringLiteral("convert"));

    // The message shows the spanned cell as "Total;;", while the output gives it three delimiters
    // before the next cell.
    QCOMPARE(m_main->services.boxes.messages,
             (QStringList{QStringLiteral("Total;;"), QStringLiteral("x")}));
    // Each message comes after every earlier row has reached the output area.
    QCOMPARE(outputWhileShown,
             (QStringList{QStringLiteral("a;\n"), QStringLiteral("a;\nTotal;;;9;\n")}));
    QCOMPARE(outputMemo()->text(), QStringLiteral("a;\nTotal;;;9;\nx;\n"));
}

void MainFormTest::outputBound_data()
{
    // Per row: the delimiter, the input, the output or line length expected, and the errors.
    QTest::addColumn<QByteArray>("delimiter");
    QTest::addColumn<QString>("input");
    // The output when small, else the length of its one line.
    QTest::addColumn<QString>("output");
    QTest::addColumn<qsizetype>("lineLength");
    QTest::addColumn<QStringList>("errors");

    const QStringList outOfMemory = {QStringLiteral("Out of memory")};
    // A row "a", then a row of 15,000 empty cells; with the 10,000-character delimiter the second
    // line would be the 150-million-character line of the comment below.
    QString emptyCells = QStringLiteral("<tr><td>a</td></tr><tr>");
    for (int i = 0; i < 15000; ++i)
        emptyCells += QStringLiteral("<td></td>");
    emptyCells += QStringLiteral("</tr>");
    // One cell spanning the given columns; with ";" it gives "x" followed by one delimiter per
    // column, so span(n) makes a line of n + 1 characters.
    const auto span = [](std::size_t columns) {
        return QStringLiteral("<tr><td colspan=%1>x</td></tr>").arg(columns);
    };
    // Once a 150-million-character line crashed the output area's text
    // layout; now no line may pass the bound, and the longest one it lets
    // through is shown at once.
    QTest::addRow("10,000-character delimiter after 15,000 empty cells")
        << QByteArray(10000, '|') << emptyCells << QString(u'a' + QString(10000, u'|') + u'\n')
        << qsizetype(-1) << outOfMemory;
    // span(kMaxLineBytes) makes a line of kMaxLineBytes + 1 characters, one past the bound, so it
    // fails and, being the only row, leaves the output empty.
    QTest::addRow("a span one column past the bound")
        << QByteArray(";") << span(engine::kMaxLineBytes) << QString() << qsizetype(-1)
        << outOfMemory;
    // span(kMaxLineBytes - 1) makes a line of exactly kMaxLineBytes characters, which passes.
    QTest::addRow("the widest span the bound lets through")
        << QByteArray(";") << span(engine::kMaxLineBytes - 1) << QString()
        << qsizetype(engine::kMaxLineBytes) << QStringList();
}

void MainFormTest::outputBound()
{
    QFETCH(QByteArray, delimiter);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(qsizetype, lineLength);
    QFETCH(QStringList, errors);

    QVERIFY(m_main->open());
    // The delimiter is set in the window's settings directly, without going through any dialog.
    m_main->window->settings().delimiter = delimiter.toStdString();
    inputMemo()->setText(input);
    QTest::mouseClick(button("goButton"), Qt::LeftButton);

    QCOMPARE(m_main->services.boxes.errors, errors);
    const QString &shown = outputMemo()->text();
    // A negative length selects the rows whose output is compared whole.
    if (lineLength < 0) {
        QCOMPARE(shown, output); // the lines before the one that passed the bound
    } else {
        // The line plus its newline, so kMaxLineBytes + 1 for the widest span.
        QCOMPARE(shown.size(), lineLength + 1);
        QVERIFY(shown.endsWith(QStringLiteral(";;;\n")));
    }
}

// topBevel, inputBox, inputMemo, outputBox, outputMemo, goButton,
// clearButton, copyButton at the design size: the design's values but the
// bevel and the buttons' top.
const QList<QRect> kDesignGeometries = {{0, 0, 497, 2},     {8, 8, 481, 161},   {16, 24, 449, 121},
                                        {8, 176, 481, 257}, {16, 24, 449, 217}, {414, 439, 75, 25},
                                        {88, 439, 75, 25},  {8, 439, 75, 25}};

void MainFormTest::layout_data()
{
    // Per row: the client area size and the geometries expected.
    QTest::addColumn<QSize>("client");
    // In the order of kDesignGeometries.
    QTest::addColumn<QList<QRect>>("geometries");

    QTest::addRow("design size") << ui::TmainForm::kDesignClientSize << kDesignGeometries;
    // The text areas' widths and the output box's height come out below zero:
    // they get none, and the buttons' top follows the output box as it is.
    QTest::addRow("negative extents")
        << QSize(40, 200)
        << QList<QRect>{{0, 0, 40, 2},  {8, 8, 24, 161},    {16, 24, 0, 121},  {8, 176, 24, 0},
                        {16, 24, 0, 0}, {-43, 182, 75, 25}, {88, 182, 75, 25}, {8, 182, 75, 25}};
}

void MainFormTest::layout()
{
    QFETCH(QSize, client);
    QFETCH(QList<QRect>, geometries);

    // Opens the window too, so these tests call open only through it.
    QVERIFY(resizeClientArea(client));
    QCOMPARE(geometriesInDesignOrder(), geometries);
}

void MainFormTest::layoutKeepsTheDesignsMargins_data()
{
    QTest::addColumn<QSize>("client");
    // Both rows are checked against design-relative rules, not fixed rectangles.
    QTest::addRow("larger") << QSize(800, 600);
    QTest::addRow("narrow: Convert over Clear") << QSize(200, 300);
}

// At any other size the window keeps the design's margins: the boxes span
// the width less the design's side margins, the input box keeps its height
// and the output box takes what is left above the buttons; each text area
// keeps its insets in its box; the buttons keep their size at the bottom,
// Convert at the boxes' right edge, Clear and Copy where the design put them.
void MainFormTest::layoutKeepsTheDesignsMargins()
{
    QFETCH(QSize, client);
    QVERIFY(resizeClientArea(client));
    // g holds the geometries at this size and d the design's, in the same order as the enum below.
    const QList<QRect> g = geometriesInDesignOrder();
    const QList<QRect> &d = kDesignGeometries;
    const QSize design = ui::TmainForm::kDesignClientSize;
    enum
    {
        Bevel,
        InputBox,
        InputMemo,
        OutputBox,
        OutputMemo,
        Go,
        Clear,
        Copy
    };

    // The bevel spans the whole width and keeps its design height.
    QCOMPARE(g[Bevel], QRect(0, 0, client.width(), d[Bevel].height()));
    for (int box : {InputBox, OutputBox}) {
        QCOMPARE(g[box].left(), d[box].left());
        // QRect::right() is left + width − 1, so this compares the right margins.
        QCOMPARE(client.width() - g[box].right(), design.width() - d[box].right());
        QCOMPARE(g[box].top(), d[box].top());
        // Relies on the enum order, where each text area follows its box.
        const int memo = box + 1; // its text area, inside it
        QCOMPARE(g[memo].topLeft(), d[memo].topLeft());
        // The difference in sizes is the text area's insets within its box.
        QCOMPARE(g[box].size() - g[memo].size(), d[box].size() - d[memo].size());
    }
    QCOMPARE(g[InputBox].height(), d[InputBox].height());
    for (int button : {Go, Clear, Copy}) {
        QCOMPARE(g[button].size(), d[button].size());
        QCOMPARE(client.height() - g[button].bottom(), design.height() - d[button].bottom());
        // The gap from the output box's bottom to the buttons' top, 439 − 432 = 7 at the design
        // size, stays the same.
        QCOMPARE(g[button].top() - g[OutputBox].bottom(), d[button].top() - d[OutputBox].bottom());
    }
    // Convert's right edge lines up with the output box's.
    QCOMPARE(g[Go].right(), g[OutputBox].right());
    QCOMPARE(g[Clear].topLeft().x(), d[Clear].left());
    QCOMPARE(g[Copy].topLeft().x(), d[Copy].left());
}

bool MainFormTest::resizeClientArea(QSize client)
{
    if (!m_main->open())
        return false;
    // The menu bar may wrap at narrow widths, so its height is asked for this width before the
    // window is sized.
    const int menuHeight = m_main->window->menuBar()->heightForWidth(client.width());
    m_main->window->resize(client.width(), client.height() + menuHeight);
    // Waits, up to QTest's default timeout, for the layout to give the central widget the asked
    // size; false if it never does.
    return QTest::qWaitFor([&] { return m_main->window->centralWidget()->size() == client; });
}

QList<QRect> MainFormTest::geometriesInDesignOrder() const
{
    // The order must match kDesignGeometries and the enum in layoutKeepsTheDesignsMargins.
    return {control<QWidget>("topBevel")->geometry(),
            control<QGroupBox>("inputBox")->geometry(),
            inputMemo()->geometry(),
            control<QGroupBox>("outputBox")->geometry(),
            outputMemo()->geometry(),
            button("goButton")->geometry(),
            button("clearButton")->geometry(),
            button("copyButton")->geometry()};
}

void MainFormTest::errorInFormCreateStillShowsWindow()
{
    // Written before the window opens, so the window reads it at start.
    QFile file(m_main->filePath(QStringLiteral("Cellwright.reg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The Delimiter value is stored as a dword, where the window reads text.
    file.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\r\n"
               "\"Delimiter\"=dword:00000001\r\n\r\n");
    file.close();

    QVERIFY(m_main->open());
    // The bad value gives exactly one error box with this message.
    QCOMPARE(m_main->services.boxes.errors,
             QStringList{QStringLiteral("Invalid data type for 'Delimiter'")});
    // The window still shows, and the delimiter is left empty.
    QVERIFY(m_main->window->isVisible());
    QCOMPARE(m_main->window->settings().delimiter, std::string());
}

void MainFormTest::closingSavesOnceAfterWindowHides_data()
{
    // 0 triggers File, Exit; 1 closes the widget; 2 closes its window-system window.
    QTest::addColumn<int>("how");
    QTest::addRow("File, Exit") << 0;
    QTest::addRow("close box") << 1;
    QTest::addRow("window system's close") << 2;
}

void MainFormTest::closingSavesOnceAfterWindowHides()
{
    QFETCH(int, how);
    QVERIFY(m_main->open());
    // Starts true, so the last check passes only if the save ran while the window was hidden.
    bool visibleAtSave = true;
    const ui::TmainForm *window = m_main->window.get();
    m_main->store().onSave = [&visibleAtSave, window] { visibleAtSave = window->isVisible(); };

    switch (how) {
    case 0:
        item("Exit1")->trigger();
        break;
    case 1:
        m_main->window->close();
        break;
    case 2:
        m_main->window->windowHandle()->close();
        break;
    }
    // Every way of closing hides the window without saving yet.
    QVERIFY(!m_main->window->isVisible());
    QCOMPARE(m_main->store().saves, 0);

    // Closing the fixture makes the one save, after the window has gone from the screen.
    m_main->close();
    QCOMPARE(m_main->store().saves, 1);
    QVERIFY(!visibleAtSave);
    QVERIFY(m_main->services.boxes.errors.isEmpty());

    QFile file(m_main->filePath(QStringLiteral("Cellwright.reg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The saved file holds the delimiter ";" and DisCopyConf as dword 0, both written at that
    // save.
    QVERIFY2(saved.contains("\"Delimiter\"=\";\""), saved.constData());
    QVERIFY2(saved.contains("\"DisCopyConf\"=dword:00000000"), saved.constData());
}

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
