// The settings file's reader: a file it reads whole is written back byte
// for byte, and a save of both settings into it gives a file that reads
// again with the values saved. A damaged file is read as far as it can be
// and saved the same way, and that save must read again too.

#include "settings/registryfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using cellwright::settings::kRegDword;
using cellwright::settings::kRegSz;
using cellwright::settings::RegistryFile;
using cellwright::settings::RegistryValue;

constexpr std::string_view kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vardholm\\Cellwright";

void saveAndReadBack(RegistryFile file, const RegistryValue &delimiter)
{
    const RegistryValue copyConfirmation{kRegDword, std::string("\1\0\0\0", 4)};
    file.setValue(kKey, "Delimiter", delimiter);
    file.setValue(kKey, "DisCopyConf", copyConfirmation);
    const std::string saved = file.text();
    try {
        const RegistryFile again = RegistryFile::parse(saved);
        if (again.value(kKey, "Delimiter") != delimiter ||
            again.value(kKey, "DisCopyConf") != copyConfirmation || again.text() != saved)
            std::abort(); // the save lost or changed a value
    } catch (const RegistryFile::SyntaxError &) {
        std::abort(); // the save damaged the file
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // The delimiter saved: a few bytes of the input, zero bytes left out as
    // the program leaves them out.
    std::string text(bytes.substr(0, std::min<std::size_t>(size, 3)));
    std::erase(text, '\0');
    const RegistryValue delimiter{kRegSz, text + '\0'};
    try {
        const RegistryFile file = RegistryFile::parse(bytes);
        // A sound file comes back as it was; an empty one gets its header.
        if (!bytes.empty() && file.text() != bytes)
            std::abort();
        saveAndReadBack(file, delimiter);
    } catch (const RegistryFile::SyntaxError &) {
        saveAndReadBack(RegistryFile::read(bytes).file, delimiter);
    }
    return 0;
}
