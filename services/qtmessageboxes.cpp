#include "services/qtmessageboxes.h"

#include "services/errorboundary.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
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
    : QMessageBox(icon, kCaption, shownText(text), Ok, parent), m_fullText(text)
{
    // Cell texts are shown as they are, tags and entities included.
    setTextFormat(Qt::PlainText);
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
    // beyond its top-left corner. On a small screen QMessageBox takes the
    // whole width, and its frame would stick out: it is narrowed to fit.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const int widest = area.width() - frame.width();
    if (width() > widest && layout())
        setFixedSize(widest, layout()->totalHeightForWidth(widest));
    const QSize outer = size() + frame;
    QPoint topLeft = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    topLeft.setX(qMax(topLeft.x(), area.left()));
    topLeft.setY(qMax(topLeft.y(), area.top()));
    move(topLeft);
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
