// The memory a page takes on its way in, where the program tries one
// reading and may need a second: a saved page that turns out not to be
// UTF-8 only at its last byte, and a browser's paste whose fragment markers
// are tried with and without. Run:
//
//     build/default/bench/pagein_bench
//
// peakMB is the process's peak resident memory during the step, the input
// (the page's bytes, or the clipboard's copy of them) included; inputMB is
// the input's size. Each case beside its plain twin (valid UTF-8, a paste
// without markers) shows what the second try costs.

#include "pagegenerator.h"
#include "services/pagedecoding.h"
#include "services/pagetransfer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMimeData>
#include <QString>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

using namespace cellwright;

constexpr std::int64_t MB = 1 << 20;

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

QByteArray tablePage(std::int64_t size)
{
    const std::string page = bench::makePage(bench::PageKind::DataTable, std::size_t(size));
    return QByteArray(page.data(), qsizetype(page.size()));
}

// A saved page of ASCII rows, with one windows-1252 byte at its very end or
// without it.
void BM_OpenPage(benchmark::State &state, bool notUtf8AtTheEnd)
{
    QByteArray bytes = tablePage(state.range(0) * MB);
    if (notUtf8AtTheEnd)
        bytes += '\xE9';
    for (auto _ : state) {
        resetPeakMemory();
        const QString text = services::decodePage(bytes, u"page.html");
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["peakMB"] = peakMemoryMB();
    state.counters["inputMB"] = double(bytes.size()) / MB;
}
BENCHMARK_CAPTURE(BM_OpenPage, valid_utf8, false)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_OpenPage, not_utf8_at_the_end, true)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A table copied in a browser: its HTML with or without the markers around
// the selection, and the plain text the browser places beside it.
void BM_Paste(benchmark::State &state, bool markers)
{
    QByteArray html = tablePage(state.range(0) * MB);
    if (markers)
        html = "<meta charset='utf-8'><!--StartFragment-->" + html + "<!--EndFragment-->";
    QMimeData contents;
    contents.setData(QStringLiteral("text/html"), html);
    contents.setText(QStringLiteral("the visible text"));
    html = QByteArray();
    for (auto _ : state) {
        resetPeakMemory();
        const QString text = services::insertedText(contents);
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["peakMB"] = peakMemoryMB();
    state.counters["inputMB"] = double(contents.data(QStringLiteral("text/html")).size()) / MB;
}
BENCHMARK_CAPTURE(BM_Paste, without_markers, false)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Paste, with_markers, true)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
