#include "ui/textfit.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace cellwright::ui {

namespace {

// How far a text is squeezed to fit, at most: letters three quarters of their
// width, a font two pixels smaller. Further it would be hard to read.
constexpr int kNarrowestStretch = QFont::Condensed;
constexpr int kLargestShrink = 2; // pixels

int captionWidth(const QFontMetrics &metrics, const QString &caption)
{
    return metrics.size(Qt::TextShowMnemonic, caption).width();
}

std::optional<int> buttonOverflow(const QAbstractButton &button)
{
    QStyle::SubElement contents;
    if (qobject_cast<const QCheckBox *>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(&button))
        contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QPushButton *>(&button))
        contents = QStyle::SE_PushButtonContents;
    else
        return std::nullopt;
    if (button.text().isEmpty())
        return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    return captionWidth(button.fontMetrics(), button.text()) - room.width();
}

std::optional<int> groupBoxOverflow(const QGroupBox &box)
{
    if (box.title().isEmpty())
        return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // The caption stands on the frame line and keeps as far from its right
    // end as from its left one.
    const int room = box.width() - 2 * std::max(label.left(), 0);
    return captionWidth(box.fontMetrics(), box.title()) - room;
}

std::optional<int> labelOverflow(const QLabel &label)
{
    if (label.text().isEmpty())
        return std::nullopt;
    const QRect contents = label.contentsRect();
    int room = contents.width();
    // A label's parent (a panel) shows nothing of it beyond its own inner edge.
    if (const QWidget *parent = label.parentWidget(); parent && !label.isWindow())
        room = std::min(room, parent->contentsRect().right() + 1 - (label.x() + contents.left()));
    return label.fontMetrics().size(0, label.text()).width() - room;
}

bool captionFits(QWidget &control)
{
    if (auto *label = qobject_cast<QLabel *>(&control))
        label->adjustSize(); // labels size themselves to their text
    const std::optional<int> overflow = captionOverflow(control);
    return !overflow || *overflow <= 0;
}

// Tries the window's font first, then ever closer letters, then the same a
// quarter pixel smaller at a time, until the text fits; gives the control back
// its font if none does. (A line's height is its font's rounded up, so a
// fraction of a pixel can win a whole line.)
template <typename Fits> void fitFont(QWidget &control, Fits fits)
{
    if (fits())
        return;
    // A group box hands its font down; its controls keep theirs.
    for (QWidget *child : control.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setFont(child->font());
    const QFont original = control.font();
    const bool ownFont = control.testAttribute(Qt::WA_SetFont);
    const QFontInfo used(original);
    const qreal pointsPerPixel = used.pointSizeF() / used.pixelSize();
    for (int quarters = 0; quarters <= 4 * kLargestShrink; ++quarters) {
        for (int stretch = QFont::Unstretched; stretch >= kNarrowestStretch; stretch -= 5) {
            QFont font = original;
            font.setPointSizeF((used.pixelSize() - quarters / 4.0) * pointsPerPixel);
            font.setStretch(stretch);
            control.setFont(font);
            if (fits())
                return;
        }
    }
    control.setFont(ownFont ? original : QFont());
    fits(); // a label takes its size again
}

} // namespace

std::optional<int> captionOverflow(const QWidget &control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        return buttonOverflow(*button);
    if (const auto *box = qobject_cast<const QGroupBox *>(&control))
        return groupBoxOverflow(*box);
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        return labelOverflow(*label);
    return std::nullopt;
}

bool documentFits(const QPlainTextEdit &area)
{
    const QTextDocument &document = *area.document();
    QAbstractTextDocumentLayout &layout = *document.documentLayout();
    const qreal margin = document.documentMargin();
    const qreal width = area.viewport()->width() - 2 * margin;
    qreal bottom = margin; // the first line starts below the top margin
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        layout.blockBoundingRect(block); // lays the block out
        const QTextLayout &lines = *block.layout();
        if (lines.lineCount() != 1 || lines.lineAt(0).naturalTextWidth() > width)
            return false;
        bottom += lines.lineAt(0).height();
    }
    return bottom <= area.viewport()->height();
}

void fitTexts(QWidget &window)
{
    for (QWidget *control : window.findChildren<QWidget *>()) {
        if (auto *area = qobject_cast<QPlainTextEdit *>(control)) {
            // An area that cannot scroll must show its whole text.
            if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                fitFont(*area, [area] { return documentFits(*area); });
        } else if (captionOverflow(*control)) {
            fitFont(*control, [control] { return captionFits(*control); });
        }
    }
}

} // namespace cellwright::ui
