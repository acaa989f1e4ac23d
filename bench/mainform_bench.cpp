// The main window's speed on the offscreen platform: setting a page into the
// input area, and Convert from the click until the output area holds every
// line and has been painted, against the time a QPlainTextEdit alone takes to
// take and paint the same output text. Run: build/default/bench/mainform_bench

#include "engine/tableconverter.h"
#include "pagegenerator.h"
#include "settings/registryfilestore.h"
#include "tests/support/fakeservices.h"
#include "ui/mainform.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace cellwright;

constexpr std::int64_t MB = 1 << 20;

const QString &page(std::int64_t size)
{
    static std::map<std::int64_t, QString> pages;
    auto [it, added] = pages.try_emplace(size);
    if (added)
        it->second = QString::fromStdString(
            bench::makePage(bench::PageKind::DataTable, std::size_t(size)));
    return it->second;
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

// The real window with a settings file of its own and silent boxes.
class Window
{
public:
    Window()
        : m_store(std::filesystem::path(
              m_folder.filePath(QStringLiteral("Cellwright.reg")).toStdString())),
          m_window(m_store, m_services.bundle())
    {
        m_window.show();
        QApplication::processEvents();
    }
    QPlainTextEdit *area(const char *name) const
    {
        return m_window.findChild<QPlainTextEdit *>(QLatin1String(name));
    }
    QPushButton *goButton() const
    {
        return m_window.findChild<QPushButton *>(QStringLiteral("goButton"));
    }

private:
    QTemporaryDir m_folder;
    settings::RegistryFileStore m_store;
    testing::FakeServices m_services;
    ui::TmainForm m_window;
};

void setInput(benchmark::State &state)
{
    const QString &input = page(state.range(0));
    Window window;
    for (auto _ : state) {
        window.area("inputMemo")->setPlainText(input);
        QApplication::processEvents();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void convert(benchmark::State &state)
{
    const QString &input = page(state.range(0));
    Window window;
    window.area("inputMemo")->setPlainText(input);
    QApplication::processEvents();
    for (auto _ : state) {
        window.goButton()->click();
        QApplication::processEvents();
    }
    state.counters["lines"] = double(window.area("outputMemo")->document()->blockCount() - 1);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The yardstick: the same output text set into a QPlainTextEdit like the
// output area, and painted.
void setOutputText(benchmark::State &state)
{
    const QString output = outputOf(page(state.range(0)));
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
    state.counters["lines"] = double(area.document()->blockCount() - 1);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(setInput)->Arg(10 * MB)->Arg(50 * MB)->Unit(benchmark::kMillisecond);
BENCHMARK(convert)->Arg(10 * MB)->Arg(50 * MB)->Unit(benchmark::kMillisecond);
BENCHMARK(setOutputText)->Arg(10 * MB)->Arg(50 * MB)->Unit(benchmark::kMillisecond);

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
