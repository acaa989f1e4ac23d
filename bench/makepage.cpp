// Writes one of the benchmark pages to standard output, for benchmarks of
// whole processes and the tests that convert many small pages:
// makepage KIND SIZE, the size in megabytes, or in kilobytes with a K after it.
#include "pagegenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char **argv)
{
    using cellwright::bench::PageKind;
    if (argc != 3) {
        std::fprintf(
            stderr,
            "usage: makepage DataTable|MinifiedTable|TablesInMarkup MEGABYTES|KILOBYTESK\n");
        return 2;
    }
    const std::string kindName = argv[1];
    PageKind kind = PageKind::DataTable;
    if (kindName == "MinifiedTable")
        kind = PageKind::MinifiedTable;
    else if (kindName == "TablesInMarkup")
        kind = PageKind::TablesInMarkup;
    char *unit = nullptr;
    const std::size_t size = std::strtoul(argv[2], &unit, 10);
    const std::string page =
        cellwright::bench::makePage(kind, std::string_view(unit) == "K" ? size << 10 : size << 20);
    return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() ? 0 : 1;
}
