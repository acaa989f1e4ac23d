// Writes one of the benchmark pages to standard output, for benchmarks of
// whole processes: makepage KIND MEGABYTES
#include "pagegenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    using cellwright::bench::PageKind;
    if (argc != 3) {
        std::fprintf(stderr, "usage: makepage DataTable|MinifiedTable|TablesInMarkup MEGABYTES\n");
        return 2;
    }
    const std::string kindName = argv[1];
    PageKind kind = PageKind::DataTable;
    if (kindName == "MinifiedTable")
        kind = PageKind::MinifiedTable;
    else if (kindName == "TablesInMarkup")
        kind = PageKind::TablesInMarkup;
    const std::string page =
        cellwright::bench::makePage(kind, std::strtoul(argv[2], nullptr, 10) << 20);
    return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() ? 0 : 1;
}
