#pragma once

// The one place where the program's errors are caught: every event handler
// of every window runs through run(), so no exception reaches Qt's frames.

#include <QString>
#include <functional>

namespace cellwright::services {

class MessageBoxes;

class ErrorBoundary final
{
public:
    explicit ErrorBoundary(MessageBoxes &boxes) : m_boxes(boxes) {}

    // Runs one handler. An exception that escapes it is shown in the error
    // box (std::bad_alloc as "Out of memory"); what the handler did before
    // it stays done.
    void run(const std::function<void()> &handler) noexcept;

    // A slot for connect() that runs the handler through the boundary.
    template <typename Handler> auto guard(Handler handler)
    {
        return [this, handler]() { run(handler); };
    }

private:
    MessageBoxes &m_boxes;
};

// The error box's text for a message: a "." is appended when the message is
// not empty and its last character's code is above that of ".".
QString errorBoxText(const QString &message);

} // namespace cellwright::services
