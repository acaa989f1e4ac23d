// The main window's speed on the offscreen platform, driven as a user drives
// it: pages pasted into the input area (a page saved on one line, pages of
// many short lines), keys pressed in them, the window left idle, Convert,
// Copy. Each figure runs until the window answers again: the events the
// action caused are handled and the areas drawn. A yardstick sets the same
// output text into a bare QPlainTextEdit. Run:
//
//     build/default/bench/mainform_bench
//     build/default/bench/mainform_bench --benchmark_filter=100MB   # memory too
//
// The counter peakMB is the process's peak resident memory during the
// benchmark (the page held as a clipboard text included); pageMB the page.

#include "engine/tableconverter.h"
#include "pagegenerator.h"
#include "services/qtmessageboxes.h"
#include "settings/registryfilestore.h"
#include "tests/support/fakeservices.h"
#include "ui/mainform.h"
#include "ui/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace cellwright;

constexpr std::int64_t MB = 1 << 20;

enum PageShape
{
    ShortLines,
    OneLine
};

const QString &page(PageShape shape, std::int64_t size)
{
    static std::map<std::pair<PageShape, std::int64_t>, QString> pages;
    auto [it, added] = pages.try_emplace({shape, size});
    if (added) {
        pages.clear(); // one page held at a time: the figures are about memory too
        const bench::PageKind kind =
            shape == OneLine ? bench::PageKind::MinifiedTable : bench::PageKind::DataTable;
        it = pages.try_emplace({shape, size}).first;
        it->second = QString::fromStdString(bench::makePage(kind, std::size_t(size)));
    }
    return it->second;
}

// The peak resident memory is counted from here on.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryMB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // kB
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The real window with a settings file of its own and silent boxes, or the
// real boxes when given.
class Window
{
public:
    explicit Window(services::MessageBoxes *boxes = nullptr)
        : m_store(std::filesystem::path(
              m_folder.filePath(QStringLiteral("Cellwright.reg")).toStdString())),
          m_window(m_store, withBoxes(m_services.bundle(), boxes))
    {
        m_window.resize(800, 600);
        m_window.show();
        answer();
    }
    ui::Memo *area(const char *name) const
    {
        return m_window.findChild<ui::Memo *>(QLatin1String(name));
    }
    ui::Memo *input() const { return area("inputMemo"); }
    ui::Memo *output() const { return area("outputMemo"); }
    testing::FakeMessageBoxes &boxes() { return m_services.boxes; }
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        input()->setFocus();
        QTest::keySequence(input(), QKeySequence::SelectAll);
        QTest::keySequence(input(), QKeySequence::Paste);
        answer();
    }
    void convert()
    {
        m_window.findChild<QPushButton *>(QStringLiteral("goButton"))->click();
        answer();
    }
    void copy()
    {
        m_window.findChild<QPushButton *>(QStringLiteral("copyButton"))->click();
        answer();
    }
    // Until everything the last action caused is handled and drawn.
    static void answer() { QApplication::processEvents(); }
    settings::Settings &settings() { return m_window.settings(); }

private:
    static services::Services withBoxes(services::Services bundle, services::MessageBoxes *boxes)
    {
        return {boxes ? *boxes : bundle.boxes,
                bundle.clipboard,
                bundle.saveDialog,
                bundle.shell,
                bundle.help,
                bundle.openDialog};
    }

    QTemporaryDir m_folder;
    settings::RegistryFileStore m_store;
    testing::FakeServices m_services;
    ui::TmainForm m_window;
};

void pageCounters(benchmark::State &state, std::int64_t size)
{
    state.counters["pageMB"] = double(size) / MB;
    state.counters["peakMB"] = peakMemoryMB();
    state.counters["peakPerPage"] = peakMemoryMB() / (double(size) / MB);
}

void paste(benchmark::State &state, PageShape shape)
{
    const QString &text = page(shape, state.range(0));
    Window window;
    resetPeakMemory();
    for (auto _ : state)
        window.paste(text);
    pageCounters(state, state.range(0));
}

void pasteOneLine(benchmark::State &state)
{
    paste(state, OneLine);
}

void pasteShortLines(benchmark::State &state)
{
    paste(state, ShortLines);
}

// A key pressed in a page of one long line, the caret in its middle.
void keyOnOneLine(benchmark::State &state)
{
    const QKeySequence keys[] = {QKeySequence(Qt::Key_A), QKeySequence::MoveToStartOfDocument,
                                 QKeySequence::MoveToEndOfDocument, QKeySequence::MoveToNextPage};
    const QKeySequence key = keys[state.range(0)];
    static const char *const names[] = {"typed character", "Ctrl+Home", "Ctrl+End", "PageDown"};
    state.SetLabel(names[state.range(0)]);
    Window window;
    window.paste(page(OneLine, 10 * MB));
    window.input()->setCursorPosition(window.input()->text().size() / 2);
    Window::answer();
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0) != 0) // back to the middle, where every key moves
            window.input()->setCursorPosition(window.input()->text().size() / 2);
        Window::answer();
        state.ResumeTiming();
        QTest::keySequence(window.input(), key);
        Window::answer();
    }
}

// One line of a single character repeated: combining acute accents (a
// letter's marks with no letter), lone low surrogates, or plain letters as
// the yardstick. How such a line is cut into rows decides the cost of
// every key typed in it.
enum RunOf
{
    Marks,
    LoneSurrogates,
    Letters
};

QString lineOf(RunOf run, qsizetype length)
{
    static constexpr char16_t units[] = {u'\u0301', char16_t(0xDC00), u'x'};
    return QString(length, QChar(units[run]));
}

void runCounters(benchmark::State &state, const ui::Memo &area)
{
    static const char *const names[] = {"U+0301", "lone U+DC00", "x"};
    state.SetLabel(names[state.range(0)]);
    state.counters["rows"] = double(area.rows().rowCount());
    const ui::MemoText &rows = area.rows();
    const qsizetype longest = rows.longestRow();
    state.counters["longestRow"] = double(rows.rowEnd(longest) - rows.rowStart(longest));
}

void pasteRun(benchmark::State &state)
{
    const QString text = lineOf(RunOf(state.range(0)), MB);
    Window window;
    for (auto _ : state)
        window.paste(text);
    runCounters(state, *window.input());
}

// A letter typed in the middle of the line.
void keyOnRun(benchmark::State &state)
{
    Window window;
    window.paste(lineOf(RunOf(state.range(0)), MB));
    window.input()->setCursorPosition(window.input()->text().size() / 2);
    Window::answer();
    for (auto _ : state) {
        QTest::keyClick(window.input(), Qt::Key_A);
        Window::answer();
    }
    runCounters(state, *window.input());
}

double residentMB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // kB
    }
    return 0;
}

// A page of many short lines, typed into (so the area holds its own copy)
// and then selected whole and typed over: the memory the process holds
// before and after the last key.
void typeOver(benchmark::State &state)
{
    Window window;
    {
        const QString text = QString::fromStdString(
            bench::makePage(bench::PageKind::DataTable, std::size_t(state.range(0))));
        window.paste(text);
    }
    QTest::keySequence(window.input(), QKeySequence::MoveToEndOfDocument);
    QTest::keyClick(window.input(), Qt::Key_X);
    QGuiApplication::clipboard()->clear();
    Window::answer();
    state.counters["residentMB"] = residentMB();
    for (auto _ : state) {
        QTest::keySequence(window.input(), QKeySequence::SelectAll);
        QTest::keyClick(window.input(), Qt::Key_X);
        Window::answer();
    }
    state.counters["residentAfterMB"] = residentMB();
}

// The window left alone with the caret blinking in a page of one line.
void idleOnOneLine(benchmark::State &state)
{
    Window window;
    window.paste(page(OneLine, 10 * MB));
    window.input()->activateWindow();
    window.input()->setFocus();
    Window::answer();
    const qsizetype layoutsBefore = window.input()->layoutCount();
    const double cpuBefore = cpuSeconds();
    for (auto _ : state)
        QTest::qWait(2000);
    state.counters["cpuPercent"] =
        100 * (cpuSeconds() - cpuBefore) / (2.0 * double(state.iterations()));
    state.counters["layouts"] = double(window.input()->layoutCount() - layoutsBefore);
}

// Convert of a cell spanning many columns: one line of that many bytes,
// after the span message (answered at once here). The widest span the
// engine's bounds let through makes a line of kMaxLineBytes.
void convertWideSpan(benchmark::State &state)
{
    Window window;
    window.paste(QStringLiteral("<tr><td colspan=%1>x</td></tr>").arg(state.range(0)));
    QElapsedTimer sinceMessage;
    window.boxes().onMessage = [&sinceMessage](const QString &) { sinceMessage.start(); };
    double afterMessage = 0;
    for (auto _ : state) {
        window.convert();
        afterMessage += double(sinceMessage.nsecsElapsed()) / 1e6;
    }
    state.counters["afterMessageMs"] = afterMessage / double(state.iterations());
    state.counters["lineMB"] = double(window.output()->text().size()) / MB;
}

// Convert of a page of 1,000 rows with a spanning cell each, until the
// output is complete, by how the messages are answered.
enum SpanAnswering
{
    SkipAtFirst,     // "Skip the Rest" in the first message
    OkEach,          // OK in each of the 1,000
    SwitchedOff,     // "Announce spanning cells" unchecked: no message
    RealSkipAtFirst, // the real box, "Skip the Rest" clicked once it is shown
    RealOkEach,      // the real box, OK clicked in each once it is shown
};

void convertManySpans(benchmark::State &state)
{
    const auto answering = SpanAnswering(state.range(0));
    static const char *const names[] = {"Skip the Rest at the first", "OK in each",
                                        "messages switched off", "real box, Skip the Rest",
                                        "real box, OK in each"};
    state.SetLabel(names[answering]);
    const bool realBoxes = answering == RealSkipAtFirst || answering == RealOkEach;
    const bool skip = answering == SkipAtFirst || answering == RealSkipAtFirst;

    services::QtMessageBoxes qtBoxes;
    Window window(realBoxes ? &qtBoxes : nullptr);
    window.settings().announceSpans = answering != SwitchedOff;
    QString html;
    for (int row = 0; row < 1000; ++row)
        html +=
            QStringLiteral("<tr><td>Group %1</td><td colspan=3>Subtotal %1</td><td>%2</td></tr>\n")
                .arg(row)
                .arg(row * 7);
    window.paste(html);

    // Answers the real box as soon as it is shown.
    int realClicks = 0;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [skip, &realClicks] {
        auto *box = qobject_cast<services::SpanMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++realClicks;
        (skip ? static_cast<QAbstractButton *>(box->skipButton()) : box->button(QMessageBox::Ok))
            ->click();
    });
    if (realBoxes)
        answerer.start(0);

    int messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.boxes().messages.clear();
        window.boxes().spanAnswers.clear();
        if (skip)
            window.boxes().spanAnswers.push_back(services::MessageBoxes::SpanAnswer::SkipTheRest);
        const int before = window.boxes().spanMessageCount + realClicks;
        state.ResumeTiming();
        window.convert();
        messages = window.boxes().spanMessageCount + realClicks - before;
    }
    state.counters["lines"] = double(window.output()->text().count(u'\n'));
    state.counters["messages"] = messages;
}

void convert(benchmark::State &state)
{
    const QString &text = page(ShortLines, state.range(0));
    Window window;
    window.paste(text);
    resetPeakMemory();
    for (auto _ : state)
        window.convert();
    state.counters["lines"] = double(window.output()->text().count(u'\n'));
    pageCounters(state, state.range(0));
}

void copy(benchmark::State &state)
{
    const QString &text = page(ShortLines, state.range(0));
    Window window;
    window.paste(text);
    window.convert();
    resetPeakMemory();
    for (auto _ : state)
        window.copy();
    pageCounters(state, state.range(0));
}

// What Convert writes for a page: every line followed by a line break.
QString outputOf(const QString &input)
{
    const QByteArray bytes = input.toUtf8();
    std::string output;
    engine::TableConverter converter(
        ";",
        [&output](std::string_view line) {
            output.append(line);
            output += '\n';
        },
        [](std::string_view) {});
    converter.convert(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return QString::fromStdString(output);
}

// The yardstick: the same output text set into a bare QPlainTextEdit, and
// drawn.
void setOutputIntoPlainTextEdit(benchmark::State &state)
{
    const QString output = outputOf(page(ShortLines, state.range(0)));
    QPlainTextEdit area;
    area.setLineWrapMode(QPlainTextEdit::NoWrap);
    area.setReadOnly(true);
    area.setUndoRedoEnabled(false);
    area.resize(449, 217);
    area.show();
    QApplication::processEvents();
    for (auto _ : state) {
        area.setPlainText(output);
        QApplication::processEvents();
    }
}

BENCHMARK(pasteOneLine)->Name("paste/oneLine")->Arg(10 * MB)->Unit(benchmark::kMillisecond);
BENCHMARK(keyOnOneLine)->Name("key/oneLine10MB")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(pasteRun)
    ->Name("paste/run1M")
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(keyOnRun)
    ->Name("key/run1M")
    ->DenseRange(0, 2)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(typeOver)
    ->Name("typeOver/shortLines")
    ->Arg(50 * MB)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(idleOnOneLine)->Name("idle2s/oneLine10MB")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(convertWideSpan)
    ->Name("convert/colspan")
    ->Arg(20000000)
    ->Arg(std::int64_t(engine::kMaxLineBytes) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(convertManySpans)
    ->Name("convert/1000spans")
    ->DenseRange(SkipAtFirst, RealSkipAtFirst)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(convertManySpans)
    ->Name("convert/1000spans")
    ->Arg(RealOkEach)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(pasteShortLines)->Name("paste/shortLines")->Arg(10 * MB)->Unit(benchmark::kMillisecond);
BENCHMARK(convert)->Name("convert/shortLines")->Arg(10 * MB)->Unit(benchmark::kMillisecond);
BENCHMARK(setOutputIntoPlainTextEdit)
    ->Name("yardstick/QPlainTextEdit/setOutput")
    ->Arg(10 * MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(pasteShortLines)
    ->Name("paste/shortLines/100MB")
    ->Arg(100 * MB)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(convert)
    ->Name("convert/shortLines/100MB")
    ->Arg(100 * MB)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(copy)
    ->Name("copy/shortLines/100MB")
    ->Arg(100 * MB)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
