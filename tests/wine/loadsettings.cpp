// Loads the settings as the program does at start, from its default store
// (the registry), and prints what it got, so that a script can check a value
// another program stored. The delimiter is printed as hex: its bytes, not
// their rendering.
//
//     delimiter=3b disCopyConf=0
//     error=Invalid data type for 'Delimiter'

#include "core/errors.h"
#include "settings/defaultstore.h"
#include "settings/settings.h"

#include <cstdio>

int main()
{
    using namespace cellwright::settings;
    const auto store = openDefaultStore();
    Settings settings;
    try {
        loadSettings(*store, settings);
    } catch (const cellwright::Exception &error) {
        std::printf("error=%s\n", error.what());
        return 0;
    }
    std::printf("delimiter=");
    for (const char byte : settings.delimiter)
        std::printf("%02x", static_cast<unsigned char>(byte));
    std::printf(" disCopyConf=%d\n", settings.disCopyConf ? 1 : 0);
}
