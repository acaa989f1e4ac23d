// Prints the Windows clipboard's text as UTF-8, byte for byte (CR LF stays
// CR LF), so that a test can read what the window program copied the way
// another Windows program would. Ends with 1 when there is no text.

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

// Another program (the one that copied) may hold the clipboard a moment.
bool openClipboard()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(100);
    }
    return false;
}

std::string clipboardTextAsUtf8()
{
    std::string text;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr)
        return text;
    const auto *wide = static_cast<const wchar_t *>(GlobalLock(data));
    if (wide == nullptr)
        return text;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes > 1) {
        text.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
        text.pop_back(); // the terminating zero
    }
    GlobalUnlock(data);
    return text;
}

} // namespace

int main()
{
    if (!openClipboard()) {
        std::fputs("readclipboard: the clipboard cannot be opened\n", stderr);
        return 2;
    }
    const std::string text = clipboardTextAsUtf8();
    CloseClipboard();
    if (text.empty()) {
        std::fputs("readclipboard: no text on the clipboard\n", stderr);
        return 1;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
