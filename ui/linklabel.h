#pragma once

#include <QLabel>

namespace cellwright::ui {

// A label that reports a click of the left mouse button, as the about box's
// address labels need. It takes no keyboard focus, like any label. An address
// longer than the label is shown cut with "..." (the text and the click keep
// it whole).
class LinkLabel final : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace cellwright::ui
