// The settings file read at start and written at exit, for large files: a
// run's load and save of a file of blank lines, of comments, of values in
// the settings key, of keys of other programs and of the shortest keys.
// Run:
//
//     build/default/bench/settings_bench
//
// The counter peakMB is how far the process's resident memory rose above
// where it stood before the run; perFile that rise against the file's size.

#include "settings/registryfilestore.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace {

using namespace cellwright;
namespace fs = std::filesystem;

constexpr std::int64_t MB = 1 << 20;

enum FileShape
{
    BlankLines,
    Comments,
    ManyValues,
    ManyKeys,
    // The most segments a file can have for its size: a key in 4 bytes.
    ShortKeys
};

std::string makeFile(FileShape shape, std::int64_t size)
{
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright]\n"
                       "\"Delimiter\"=\"|\"\n\"DisCopyConf\"=dword:00000001\n";
    text.reserve(std::size_t(size) + 100);
    for (std::int64_t i = 0; std::int64_t(text.size()) < size; ++i) {
        switch (shape) {
        case BlankLines:
            text += "\n";
            break;
        case Comments:
            text += "; a comment of some length\n";
            break;
        case ManyValues:
            text += "\"Value" + std::to_string(i) + "\"=dword:00000001\n";
            break;
        case ShortKeys:
            text += "[K]\n";
            break;
        case ManyKeys:
            text +=
                "[HKEY_CURRENT_USER\\Software\\Other\\" + std::to_string(i) + "]\n\"A\"=\"b\"\n";
            break;
        }
    }
    return text;
}

// The resident memory now and at its peak since the last reset.
double memoryMB(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0; // kB
    }
    return 0;
}

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_LoadAndSave(benchmark::State &state)
{
    const auto shape = FileShape(state.range(0));
    const std::int64_t size = state.range(1) * MB;
    const fs::path folder =
        fs::temp_directory_path() / ("cellwright-settings-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "Cellwright.reg";
    const std::string original = makeFile(shape, size);
    std::ofstream(file, std::ios::binary) << original;
    const auto fileSize = double(fs::file_size(file));

    double rise = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << original;
        // What earlier runs freed goes back to the system, so that the rise
        // counts this run's memory and not what it found free.
        malloc_trim(0);
        resetPeakMemory();
        const double before = memoryMB("VmRSS:");
        state.ResumeTiming();

        settings::RegistryFileStore store(file);
        settings::Settings loaded;
        settings::loadSettings(store, loaded);
        loaded.delimiter = ";";
        settings::saveSettings(store, loaded);

        state.PauseTiming();
        rise = std::max(rise, memoryMB("VmHWM:") - before);
        state.ResumeTiming();
    }
    fs::remove_all(folder);
    state.counters["fileMB"] = fileSize / double(MB);
    state.counters["peakMB"] = rise;
    state.counters["perFile"] = rise / (fileSize / double(MB));
    state.SetBytesProcessed(state.iterations() * std::int64_t(fileSize));
}

BENCHMARK(BM_LoadAndSave)
    ->ArgNames({"shape", "MB"})
    ->ArgsProduct({{BlankLines, Comments, ManyValues, ManyKeys, ShortKeys}, {1, 10}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
