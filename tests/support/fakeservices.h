#pragma once

// Recording stand-ins for the services, so that window tests answer every
// box and dialog without timers and open nothing outside the test.

#include "services/clipboard.h"
#include "services/helpnotice.h"
#include "services/helpviewer.h"
#include "services/messageboxes.h"
#include "services/opendialog.h"
#include "services/savedialog.h"
#include "services/services.h"
#include "services/shellopener.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace cellwright::testing {

class FakeMessageBoxes final : public services::MessageBoxes
{
public:
    void showError(const QString &message) override { errors << message; }
    void showMessage(const QString &text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
    }
    // A span message is a message too; the answer is spanAnswers' next one,
    // OK when none is left.
    SpanAnswer showSpanMessage(const QString &text) override
    {
        ++spanMessageCount;
        showMessage(text);
        if (spanAnswers.empty())
            return SpanAnswer::Ok;
        const SpanAnswer answer = spanAnswers.front();
        spanAnswers.erase(spanAnswers.begin());
        return answer;
    }
    QStringList errors;
    QStringList messages;
    int spanMessageCount = 0;
    std::vector<SpanAnswer> spanAnswers;
    // Runs while a message box would be open (to look at the window then).
    std::function<void(const QString &)> onMessage;
};

class FakeClipboard final : public services::Clipboard
{
public:
    void setText(const QString &text) override
    {
        this->text = text;
        ++setCount;
    }
    QString text;
    int setCount = 0;
};

// A file dialog (Save or Open) that gives its answer at once.
template <typename Dialog> class FakeFileDialog final : public Dialog
{
public:
    std::optional<QString> askFileName() override
    {
        ++askCount;
        return answer;
    }
    std::optional<QString> answer; // nothing: the user cancels
    int askCount = 0;
};
using FakeSaveDialog = FakeFileDialog<services::SaveDialog>;
using FakeOpenDialog = FakeFileDialog<services::OpenDialog>;

class FakeShellOpener final : public services::ShellOpener
{
public:
    void open(const QString &address) override { opened << address; }
    QStringList opened;
};

class FakeHelpViewer final : public services::HelpViewer
{
public:
    void showContents(const QString &helpFileName) override { shown << helpFileName; }
    QStringList shown;
};

// The help viewer's own box (a missing help file), apart from the program's.
class FakeHelpNotice final : public services::HelpNotice
{
public:
    void show(const QString &text) override { shown << text; }
    QStringList shown;
};

// All fakes in one place, with the Services bundle the main window takes.
struct FakeServices
{
    FakeMessageBoxes boxes;
    FakeClipboard clipboard;
    FakeSaveDialog saveDialog;
    FakeShellOpener shell;
    FakeHelpViewer help;
    FakeOpenDialog openDialog;
    services::Services bundle() { return {boxes, clipboard, saveDialog, shell, help, openDialog}; }
};

} // namespace cellwright::testing
