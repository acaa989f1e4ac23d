#pragma once

// The program's failures. Every one is thrown where it arises and caught at
// the one boundary around the event handlers (the error box), or in the
// converter's main. The messages are the texts the user sees.

#include <exception>
#include <string>
#include <string_view>

namespace cellwright {

// Base of every error the program reports; carries the message as shown.
class Exception : public std::exception
{
public:
    explicit Exception(std::string message) : m_message(std::move(message)) {}
    const char *what() const noexcept override { return m_message.c_str(); }
    const std::string &message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// A digit run that does not fit a signed 32-bit integer.
class EConvertError final : public Exception
{
public:
    using Exception::Exception;
    // "'<text>' is not a valid integer value"
    static EConvertError invalidInteger(std::string_view text);
};

// An allocation the program refuses or cannot make.
class EOutOfMemory final : public Exception
{
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

// A value of the settings store that cannot be read or written.
class ERegistryException final : public Exception
{
public:
    using Exception::Exception;
    static ERegistryException invalidDataType(std::string_view valueName);
    static ERegistryException failedToGetData(std::string_view valueName);
    static ERegistryException failedToSetData(std::string_view valueName);
};

// A file operation that failed, with the error code it is reported under.
class EInOutError final : public Exception
{
public:
    explicit EInOutError(int code);
    int code() const noexcept { return m_code; }
    // The text the code is shown with ("File access denied", "I/O error 112").
    static std::string messageFor(int code);

private:
    int m_code;
};

// A page that cannot be taken in as text: not a file that can be read to its
// end, or written in a character set the program cannot decode.
class EPageError final : public Exception
{
public:
    using Exception::Exception;
    // "Cannot read '<page>': unknown character set '<charset>'."
    static EPageError unknownCharacterSet(std::string_view pageName, std::string_view charset);
    // "Cannot read '<page>': it is <what>, not a file." (a folder, a pipe, ...)
    static EPageError notAFile(std::string_view pageName, std::string_view what);
};

} // namespace cellwright
