#pragma once

// The error box and the plain message box on Qt's QMessageBox.

#include "services/messageboxes.h"

#include <QMessageBox>
#include <QString>

namespace cellwright::services {

// A modal box, caption "Cellwright", one OK button, centred on the screen.
// A spanning cell or an error message can be megabytes long, which a label
// would lay out for seconds and stretch far beyond the screen; so the box
// shows the head of a long text, elided, and keeps the whole of it: Ctrl+C
// copies the full text.
class ElidingMessageBox final : public QMessageBox
{
    Q_OBJECT

public:
    // Texts at most this long (and of at most kMaxShownLines lines) are shown
    // whole.
    static constexpr qsizetype kMaxShownCharacters = 2000;
    static constexpr qsizetype kMaxShownLines = 30;

    ElidingMessageBox(Icon icon, const QString &text, QWidget *parent = nullptr);

    const QString &fullText() const noexcept { return m_fullText; }

    // The part of a text that the box shows: the text itself, or its head
    // followed by an ellipsis.
    static QString shownText(const QString &text);

    // The text with invisible break points in runs too long for one line.
    static QString breakable(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_fullText;
};

class QtMessageBoxes final : public MessageBoxes
{
public:
    void showError(const QString &message) override;
    void showMessage(const QString &text) override;
};

} // namespace cellwright::services
