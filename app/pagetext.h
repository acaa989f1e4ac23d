#pragma once

// The text of a saved page in UTF-8, for the converter's clean mode: its
// bytes read as File, Open Page reads them (a byte order mark, else the
// character set the page declares, else UTF-8 when valid, else
// windows-1252).

#include <string>
#include <string_view>

namespace cellwright::app {

// Throws EPageError, naming the page, for a declared character set that
// cannot be decoded.
std::string pageTextAsUtf8(std::string_view bytes, std::string_view pageName);

} // namespace cellwright::app
