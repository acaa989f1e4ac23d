/*
 * Takes pastes and drops as the services extract their text, inside the error boundary, and
 * ignores drags carrying a local file so they reach the window.
 */
#include "ui/inputarea.h"

#include "services/errorboundary.h"
#include "services/pagetransfer.h"

#include <QDropEvent>
#include <QMimeData>

namespace cellwright::ui {

bool InputArea::canInsertFromMimeData(const QMimeData *source) const
{
    return services::holdsText(*source);
}

void InputArea::insertFromMimeData(const QMimeData *source)
{
    Q_ASSERT(m_boundary);
    // A failure while inserting is shown by the boundary instead of unwinding through Qt.
    m_boundary->run([this, source] { insertText(services::insertedText(*source)); });
}

void InputArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (!services::firstLocalFile(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    Memo::dragEnterEvent(event);
}

void InputArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (!services::firstLocalFile(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    Memo::dragMoveEvent(event);
}

} // namespace cellwright::ui
