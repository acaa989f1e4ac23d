#pragma once

// The error box, the plain message box and the span message on Qt's
// QMessageBox.

#include "services/messageboxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace cellwright::services {

// A modal box, caption "Cellwright", one OK button, centred on the screen.
// A spanning cell or an error message can be megabytes long, which a label
// would lay out for seconds and stretch far beyond the screen; so the box
// shows the head of a long text, elided, and keeps the whole of it: Ctrl+C
// copies the full text. The box is at least as wide as its caption needs
// under a title bar, and never larger than the screen's free area, frame
// included: what does not fit is left to the ellipsis.
class ElidingMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    // Texts at most this long (and of at most kMaxShownLines lines) are shown
    // whole. A tab counts as the characters whose room it takes: a label's tab
    // stops are 80 pixels apart, some 13 characters of the window font.
    static constexpr qsizetype kMaxShownCharacters = 2000;
    static constexpr qsizetype kMaxShownLines = 30;
    static constexpr qsizetype kTabCharacters = 13;

    ElidingMessageBox(Icon icon, const QString &text, QWidget *parent = nullptr);

    const QString &fullText() const noexcept { return m_fullText; }

    // The part of a text that the box shows: the text itself, or its head
    // followed by an ellipsis; `most` is the length allowed, tabs counted as
    // above.
    static QString shownText(const QString &text, qsizetype most = kMaxShownCharacters);

    // The text with invisible break points in runs too long for one line.
    static QString breakable(const QString &text);

    // The width a window needs to show a caption whole in its title bar, which
    // the desktop draws in a bold font of its own beside an icon and up to
    // three buttons.
    static int widthForCaption(const QString &caption);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitCaptionAndScreen();

    QString m_fullText;
};

// The message of a spanning cell: the plain box with "Skip the Rest" right of
// OK (Alt+S, or S alone). OK stays the default button (Enter), and Esc and
// the close box still give OK, as in the box with OK alone.
class SpanMessageBox final : public ElidingMessageBox
{
    Q_OBJECT

public:
    explicit SpanMessageBox(const QString &text, QWidget *parent = nullptr);

    QPushButton *skipButton() const noexcept { return m_skipButton; }
    // How the box was closed; OK while it has not been.
    MessageBoxes::SpanAnswer answer() const;

private:
    QPushButton *m_skipButton;
};

class QtMessageBoxes final : public MessageBoxes
{
public:
    void showError(const QString &message) override;
    void showMessage(const QString &text) override;
    SpanAnswer showSpanMessage(const QString &text) override;
};

} // namespace cellwright::services
