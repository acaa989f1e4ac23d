#include "services/qtmessageboxes.h"

#include "services/errorboundary.h"
#include "services/screenplacement.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStyle>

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

QString ElidingMessageBox::shownText(const QString &text, qsizetype most)
{
    // The head that the allowance holds, a tab taking the room of several
    // characters.
    qsizetype end = 0;
    for (qsizetype used = 0; end < text.size(); ++end) {
        used += text.at(end) == u'\t' ? kTabCharacters : 1;
        if (used > most)
            break;
    }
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

int ElidingMessageBox::widthForCaption(const QString &caption)
{
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    // The icon and three buttons, each about as wide as the title bar is high,
    // and a margin as wide again.
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(titleFont).horizontalAdvance(caption) + 5 * titleBar;
}

void ElidingMessageBox::showEvent(QShowEvent *event)
{
    // QMessageBox sizes itself to its text here.
    QMessageBox::showEvent(event);
    fitCaptionAndScreen();
    centreOnScreen(*this);
}

void ElidingMessageBox::fitCaptionAndScreen()
{
    // Setting the text again makes QMessageBox size the box anew.
    auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    const int missing = widthForCaption(windowTitle()) - width();
    if (label && missing > 0) {
        label->setMinimumWidth(label->width() + missing);
        setText(text());
    }
    // Centred on the screen (not on the parent), frame included.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QSize room = screen->availableGeometry().size().shrunkBy(frameMargins(*this));
    // A text that fills more than the screen's height (wide characters, many
    // tabs) is shown shorter, down to its first character.
    for (qsizetype most = kMaxShownCharacters; height() > room.height() && most > 1;) {
        most /= 2;
        setText(breakable(shownText(m_fullText, most)));
    }
    // On a small screen QMessageBox takes the whole width, and its frame would
    // stick out: the box is narrowed, its text wrapping within.
    if (width() > room.width()) {
        const int narrowed = room.width();
        setFixedSize(narrowed, qMin(layout()->totalHeightForWidth(narrowed), room.height()));
    }
}

SpanMessageBox::SpanMessageBox(const QString &text, QWidget *parent)
    : ElidingMessageBox(NoIcon, text, parent),
      // A second accepting button: Windows' button order, which Qt also
      // takes on a desktop without a theme of its own, puts it right of OK.
      m_skipButton(addButton(QStringLiteral("&Skip the Rest"), AcceptRole))
{
    setDefaultButton(Ok);
    // With two buttons QMessageBox finds no escape button of its own, and Esc
    // and the close box would do nothing.
    setEscapeButton(button(Ok));
}

MessageBoxes::SpanAnswer SpanMessageBox::answer() const
{
    return clickedButton() == m_skipButton ? MessageBoxes::SpanAnswer::SkipTheRest
                                           : MessageBoxes::SpanAnswer::Ok;
}

void QtMessageBoxes::showError(const QString &message)
{
    runBox(QMessageBox::Critical, errorBoxText(message));
}

void QtMessageBoxes::showMessage(const QString &text)
{
    runBox(QMessageBox::NoIcon, text);
}

MessageBoxes::SpanAnswer QtMessageBoxes::showSpanMessage(const QString &text)
{
    SpanMessageBox box(text, QApplication::activeWindow());
    box.exec();
    return box.answer();
}

} // namespace cellwright::services
