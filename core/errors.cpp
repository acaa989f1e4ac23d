/*
 * Builds the messages the user sees for the error types: each named factory puts the names it is
 * given in single quotes through quoted(), and an EInOutError takes its text from messageFor(),
 * which the constructor calls, so the message is fixed when the error is made.
 */
#include "core/errors.h"

namespace cellwright {

namespace {
std::string quoted(std::string_view text)
{
    // Starts as a run of quotes two longer than text; the copy overwrites all but the first and
    // last, so "ab" becomes "'ab'" and empty text gives "''".
    std::string result(text.size() + 2, '\'');
    text.copy(result.data() + 1, text.size());
    return result;
}
} // namespace

EConvertError EConvertError::invalidInteger(std::string_view text)
{
    return EConvertError(quoted(text) + " is not a valid integer value");
}

ERegistryException ERegistryException::invalidDataType(std::string_view valueName)
{
    return ERegistryException("Invalid data type for " + quoted(valueName));
}

ERegistryException ERegistryException::failedToGetData(std::string_view valueName)
{
    return ERegistryException("Failed to get data for " + quoted(valueName));
}

ERegistryException ERegistryException::failedToSetData(std::string_view valueName)
{
    return ERegistryException("Failed to set data for " + quoted(valueName));
}

EPageError EPageError::unknownCharacterSet(std::string_view pageName, std::string_view charset)
{
    return EPageError("Cannot read " + quoted(pageName) + ": unknown character set " +
                      quoted(charset) + ".");
}

EPageError EPageError::notAFile(std::string_view pageName, std::string_view what)
{
    return EPageError("Cannot read " + quoted(pageName) + ": it is " + std::string(what) +
                      ", not a file.");
}

EInOutError::EInOutError(int code) : Exception(messageFor(code)), m_code(code) {}

std::string EInOutError::messageFor(int code)
{
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    // Any code not listed above is shown by its number, as 112 gives "I/O error 112".
    default:
        return "I/O error " + std::to_string(code);
    }
}

} // namespace cellwright
