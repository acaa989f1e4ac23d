#pragma once

#include "ui/memo.h"

namespace cellwright::services {
class ErrorBoundary;
}

namespace cellwright::ui {

// The main window's input area: a text area that takes a table
// copied from a browser as its HTML (services/pagetransfer.h), and leaves
// dragged files to the window, which opens them. A paste and a drop run
// through the window's error boundary.
class InputArea final : public Memo
{
    Q_OBJECT

public:
    using Memo::Memo;

    // Set by the window before the area takes any input.
    void setErrorBoundary(services::ErrorBoundary &boundary) { m_boundary = &boundary; }

protected:
    // Pastes and drops both come through these two.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    // A drag of files is left to the window (ignored here, it goes on to
    // the window); a paste of copied files still inserts their names.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;

private:
    services::ErrorBoundary *m_boundary = nullptr;
};

} // namespace cellwright::ui
