#include "ui/inputarea.h"

#include "services/errorboundary.h"
#include "services/pagetransfer.h"

#include <QDropEvent>
#include <QMimeData>
#include <memory>

namespace cellwright::ui {

bool InputArea::canInsertFromMimeData(const QMimeData *source) const
{
    return services::holdsText(*source);
}

void InputArea::insertFromMimeData(const QMimeData *source)
{
    Q_ASSERT(m_boundary);
    m_boundary->run([this, source] {
        insertPlainText(services::insertedText(*source));
        ensureCursorVisible();
    });
}

QMimeData *InputArea::createMimeDataFromSelection() const
{
    // Qt would add the selection as rich text, whose HTML of Qt's own making
    // would come back in place of the text when pasted or dragged here: its
    // plain text holds no "<" whenever the selection holds none.
    const std::unique_ptr<QMimeData> rich(QPlainTextEdit::createMimeDataFromSelection());
    auto plain = std::make_unique<QMimeData>();
    plain->setText(rich->text());
    return plain.release(); // the clipboard or the drag takes it over
}

void InputArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (!services::firstLocalFile(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void InputArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (!services::firstLocalFile(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

} // namespace cellwright::ui
