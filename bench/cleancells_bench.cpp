// The cell options against the exact conversion, in MB/s of input on the
// engine benchmark's pages: clean cells, quoting, both; and, on the same
// pages, a full HTML5 parser (gumbo) building the tree and walking its
// cells, which is what the clean mode is compared with. The peak memory the
// clean run allocates is given against the page's size (peak/page).
// Run: build/default/bench/cleancells_bench

#include "engine/tableconverter.h"
#include "pagegenerator.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <utility>

namespace {

// Every allocation of the process is counted, so that the peak of one run
// can be read against the page.
std::atomic<std::size_t> g_allocated{0};
// The highest value g_allocated has reached since the last reset; convertPage resets it to the
// allocation at hand before timing, so the peak less that starting value is what the timed runs
// held at once.
std::atomic<std::size_t> g_peak{0};

// Adds the size, then raises g_peak with a compare-exchange loop: a failed exchange reloads peak,
// and the loop ends once the stored peak is at least now. With 100 bytes held and a peak of 120,
// allocating 30 gives now 130 and a peak of 130.
void noteAllocation(std::size_t size)
{
    const std::size_t now = g_allocated.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

// Each block carries a 16-byte header before the pointer handed out, holding the requested size,
// so that delete can subtract exactly what was added.
void *operator new(std::size_t size)
{
    void *p = std::malloc(size + 16);
    if (!p)
        throw std::bad_alloc();
    *static_cast<std::size_t *>(p) = size;
    noteAllocation(size);
    return static_cast<char *>(p) + 16;
}

// Reads the size back from the header 16 bytes before p; p must come from the operator new above.
void operator delete(void *p) noexcept
{
    if (!p)
        return;
    char *block = static_cast<char *>(p) - 16;
    g_allocated.fetch_sub(*reinterpret_cast<std::size_t *>(block));
    std::free(block);
}

// The sized and array forms all forward to the same pair, so every allocation and release passes
// through the header and the counters.
void operator delete(void *p, std::size_t) noexcept
{
    operator delete(p);
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete[](void *p) noexcept
{
    operator delete(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

using cellwright::bench::PageKind;
using cellwright::engine::ConvertOptions;

// Each kind and size is generated once, on its first request, and kept for the process; later
// benchmarks of the same page reuse the string, so generation never falls inside a timed loop.
const std::string &page(PageKind kind, std::size_t size)
{
    static std::map<std::pair<PageKind, std::size_t>, std::string> pages;
    auto [it, added] = pages.try_emplace({kind, size});
    if (added)
        it->second = cellwright::bench::makePage(kind, size);
    return it->second;
}

void convertPage(benchmark::State &state, PageKind kind, ConvertOptions options)
{
    const std::string &input = page(kind, static_cast<std::size_t>(state.range(0)));
    std::size_t lines = 0;
    cellwright::engine::TableConverter converter(
        ";", [&](std::string_view) { ++lines; }, [](std::string_view) {}, options);
    converter.convert(input); // the first run sizes the exact mode's buffer
    // Read after the warm-up conversion, so the buffers it left behind count as the baseline and
    // not as peak.
    const std::size_t before = g_allocated.load();
    g_peak.store(before);
    for (auto _ : state)
        converter.convert(input);
    benchmark::DoNotOptimize(lines);
    // Bytes processed are iterations times the input's size, so the reported rate is in input
    // bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    // For a 10 MiB page whose runs held 15 MiB above the baseline at most, this gives 1.5.
    state.counters["peak/page"] =
        static_cast<double>(g_peak.load() - before) / static_cast<double>(input.size());
}

// The text of a node's subtree, as a cell's value.
void appendText(const GumboNode *node, std::string &out)
{
    // Text and white space nodes carry their characters; comments and other non-element nodes add
    // nothing.
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
        out += node->v.text.text;
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        appendText(static_cast<const GumboNode *>(children.data[i]), out);
}

// Rows and their cells (td and th), one line per row.
void walkRows(const GumboNode *node, std::string &line, std::size_t &lines)
{
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboTag tag = node->v.element.tag;
    // A cell's subtree is flattened as is, with no decoding or trimming, and ends with the same
    // ';' delimiter convertPage uses; a table inside the cell is not walked for rows.
    if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
        appendText(node, line);
        line += ';';
        return;
    }
    // The line is cleared when a row starts and counted once its children are done; it is never
    // written, only built.
    const bool row = tag == GUMBO_TAG_TR;
    if (row)
        line.clear();
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        walkRows(static_cast<const GumboNode *>(children.data[i]), line, lines);
    if (row)
        ++lines;
}

void parseWithGumbo(benchmark::State &state, PageKind kind)
{
    const std::string &input = page(kind, static_cast<std::size_t>(state.range(0)));
    std::size_t lines = 0;
    // Each iteration parses a whole tree and frees it, so building and tearing down the tree are
    // both timed.
    for (auto _ : state) {
        GumboOutput *output =
            gumbo_parse_with_options(&kGumboDefaultOptions, input.data(), input.size());
        std::string line;
        walkRows(output->root, line, lines);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// 2^20 bytes, so 10 * MB is 10485760.
constexpr std::int64_t MB = 1 << 20;
constexpr ConvertOptions kExact{};
constexpr ConvertOptions kClean{.cleanCells = true, .quoteCells = false};
constexpr ConvertOptions kQuote{.cleanCells = false, .quoteCells = true};
constexpr ConvertOptions kBoth{.cleanCells = true, .quoteCells = true};

} // namespace

// Registers five benchmarks for a page kind, all on 10 MB pages: the four option sets and the
// gumbo walk, named after the kind, as DataTable_exact.
#define CELLWRIGHT_PAGE_BENCHMARKS(kind)                                                           \
    BENCHMARK_CAPTURE(convertPage, kind##_exact, PageKind::kind, kExact)                           \
        ->Arg(10 * MB)                                                                             \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(convertPage, kind##_quote, PageKind::kind, kQuote)                           \
        ->Arg(10 * MB)                                                                             \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(convertPage, kind##_clean, PageKind::kind, kClean)                           \
        ->Arg(10 * MB)                                                                             \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(convertPage, kind##_cleanQuote, PageKind::kind, kBoth)                       \
        ->Arg(10 * MB)                                                                             \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(parseWithGumbo, kind, PageKind::kind)                                        \
        ->Arg(10 * MB)                                                                             \
        ->Unit(benchmark::kMillisecond);

CELLWRIGHT_PAGE_BENCHMARKS(DataTable)
CELLWRIGHT_PAGE_BENCHMARKS(MinifiedTable)
CELLWRIGHT_PAGE_BENCHMARKS(TablesInMarkup)

BENCHMARK_CAPTURE(convertPage, OpenTags_clean, PageKind::OpenTags, kClean)
    ->Arg(2 * MB)
    ->Unit(benchmark::kMillisecond);
// These kinds, like OpenTags above, are run in clean mode only, on 2 MB pages.
BENCHMARK_CAPTURE(convertPage, TaggedSpanCell_clean, PageKind::TaggedSpanCell, kClean)
    ->Arg(2 * MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPage, EndsWithoutStart_clean, PageKind::EndsWithoutStart, kClean)
    ->Arg(2 * MB)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertPage, StartsWithoutEnd_clean, PageKind::StartsWithoutEnd, kClean)
    ->Arg(2 * MB)
    ->Unit(benchmark::kMillisecond);

// Supplies main, which reads the benchmark library's flags and runs every registered benchmark.
BENCHMARK_MAIN();
