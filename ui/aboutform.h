#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class aboutForm;
}

namespace cellwright::services {
class ErrorBoundary;
class ShellOpener;
} // namespace cellwright::services

namespace cellwright::ui {

// The about box: the title with version and stamp, the home page and e-mail
// links, and the freeware note. Created for one showing by the main window's
// AboutItemClick and run modally on the stack.
class TaboutForm final : public QDialog
{
    Q_OBJECT

public:
    TaboutForm(services::ShellOpener &shell, services::ErrorBoundary &boundary, QWidget *owner);
    ~TaboutForm() override;
    Q_DISABLE_COPY_MOVE(TaboutForm)

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void URLLabelClick();
    void EmailLabelClick();
    // Sizes the labels to their texts and keeps every text whole in the box.
    void placeTexts();

    std::unique_ptr<Ui::aboutForm> m_ui;
    services::ShellOpener &m_shell;
    services::ErrorBoundary &m_boundary;
    // The title as the design gives it ("Cellwright"); FormShow extends this,
    // not the label's current text, so a second showing cannot add it twice.
    QString m_designTitle;
};

} // namespace cellwright::ui
