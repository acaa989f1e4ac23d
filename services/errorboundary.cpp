#include "services/errorboundary.h"

#include "core/errors.h"
#include "services/messageboxes.h"

#include <QString>
#include <cstdio>
#include <exception>
#include <new>

namespace cellwright::services {

namespace {

// Shows one message in the error box. Showing it can fail in turn (no memory
// left for the box): then the message goes to stderr, since run() promises
// that nothing escapes.
void showErrorOrPrint(MessageBoxes &boxes, const QString &message) noexcept
{
    try {
        boxes.showError(message);
    } catch (...) {
        const QByteArray text = message.toLocal8Bit();
        std::fprintf(stderr, "Cellwright: %s\n", text.constData());
    }
}

} // namespace

void ErrorBoundary::run(const std::function<void()> &handler) noexcept
{
    try {
        handler();
    } catch (const cellwright::Exception &error) {
        showErrorOrPrint(m_boxes, QString::fromStdString(error.message()));
    } catch (const std::bad_alloc &) {
        showErrorOrPrint(m_boxes, QStringLiteral("Out of memory"));
    } catch (const std::exception &error) {
        showErrorOrPrint(m_boxes, QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorOrPrint(m_boxes, QStringLiteral("Unknown error"));
    }
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace cellwright::services
