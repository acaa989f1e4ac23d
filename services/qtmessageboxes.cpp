#include "services/qtmessageboxes.h"

#include "services/errorboundary.h"
#include "services/screenplacement.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace cellwright::services {

namespace {

const QString kCaption = QStringLiteral("Cellwright");

void runBox(QMessageBox::Icon icon, const QString &text)
{
    // The active window as parent keeps the box above it; the box still
    // centres itself on the screen.
    ElidingMessageBox box(icon, text, QApplication::activeWindow());
    box.exec();
}

} // namespace

ElidingMessageBox::ElidingMessageBox(Icon icon, const QString &text, QWidget *parent)
    : QMessageBox(icon, kCaption, breakable(shownText(text)), Ok, parent), m_fullText(text)
{
    // Cell texts are shown as they are, tags and entities included.
    setTextFormat(Qt::PlainText);
    // The label holds invisible break points: Ctrl+C copies the full text
    // instead.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setWindowModality(Qt::ApplicationModal);
}

QString ElidingMessageBox::shownText(const QString &text)
{
    qsizetype end = qMin(text.size(), kMaxShownCharacters);
    // The line break that ends the last line shown, if the text has more.
    qsizetype lineBreak = -1;
    for (qsizetype lines = 0; lines < kMaxShownLines && lineBreak < end; ++lines) {
        lineBreak = text.indexOf(QLatin1Char('\n'), lineBreak + 1);
        if (lineBreak < 0)
            break;
    }
    if (lineBreak >= 0 && lineBreak < end)
        end = lineBreak;
    if (end == text.size())
        return text;
    // Never cut a character in two.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.first(end) + QChar(0x2026);
}

QString ElidingMessageBox::breakable(const QString &text)
{
    // A label wraps only where a line may break, so a run of delimiters
    // would make one line far wider than the box; a zero-width space every
    // so often lets it wrap there.
    constexpr qsizetype kLongestRun = 40;
    QString result;
    result.reserve(text.size() + text.size() / kLongestRun);
    qsizetype run = 0;
    for (const QChar character : text) {
        if (run == kLongestRun && !character.isLowSurrogate()) {
            result += QChar(0x200B);
            run = 0;
        }
        result += character;
        run = character.isSpace() ? 0 : run + 1;
    }
    return result;
}

void ElidingMessageBox::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        QGuiApplication::clipboard()->setText(m_fullText);
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void ElidingMessageBox::showEvent(QShowEvent *event)
{
    QMessageBox::showEvent(event);
    // Centred on the screen (not on the parent), frame included, and never
    // beyond its top-left corner.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    // On a small screen QMessageBox takes the whole width, and its frame
    // would stick out: the box is narrowed.
    const int fitting = area.width() - frame.width();
    if (width() > fitting)
        setFixedWidth(fitting);
    centreOnScreen(*this);
}

void QtMessageBoxes::showError(const QString &message)
{
    runBox(QMessageBox::Critical, errorBoxText(message));
}

void QtMessageBoxes::showMessage(const QString &text)
{
    runBox(QMessageBox::NoIcon, text);
}

} // namespace cellwright::services
