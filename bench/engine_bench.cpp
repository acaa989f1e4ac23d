// The engine's speed in memory, in MB/s of input, on realistic and on
// adversarial pages. Run: build/default/bench/engine_bench

#include "engine/tableconverter.h"
#include "pagegenerator.h"

#include <benchmark/benchmark.h>

#include <map>
#include <utility>

namespace {

using cellwright::bench::PageKind;

const std::string &page(PageKind kind, std::size_t size)
{
    static std::map<std::pair<PageKind, std::size_t>, std::string> pages;
    auto [it, added] = pages.try_emplace({kind, size});
    if (added)
        it->second = cellwright::bench::makePage(kind, size);
    return it->second;
}

void convertPage(benchmark::State &state, PageKind kind)
{
    const std::string &input = page(kind, static_cast<std::size_t>(state.range(0)));
    std::size_t lines = 0;
    // One converter for all runs: it keeps its working buffer, so the runs
    // measure the conversion, not the kernel handing out fresh pages.
    cellwright::engine::TableConverter converter(
        ";", [&](std::string_view) { ++lines; }, [](std::string_view) {});
    converter.convert(input); // the first run sizes the buffer
    for (auto _ : state)
        converter.convert(input);
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

constexpr std::int64_t MB = 1 << 20;

} // namespace

BENCHMARK_CAPTURE(convertPage, DataTable, PageKind::DataTable)
    ->Arg(1 * MB)
    ->Arg(10 * MB)
    ->Arg(100 * MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPage, MinifiedTable, PageKind::MinifiedTable)
    ->Arg(1 * MB)
    ->Arg(10 * MB)
    ->Arg(100 * MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPage, TablesInMarkup, PageKind::TablesInMarkup)
    ->Arg(1 * MB)
    ->Arg(10 * MB)
    ->Arg(100 * MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPage, OpenTags, PageKind::OpenTags)
    ->Arg(2 * MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPage, TaggedSpanCell, PageKind::TaggedSpanCell)
    ->Arg(2 * MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPage, EndsWithoutStart, PageKind::EndsWithoutStart)
    ->Arg(2 * MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPage, StartsWithoutEnd, PageKind::StartsWithoutEnd)
    ->Arg(2 * MB)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
