#pragma once

#include "settings/settings.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class settingsForm;
}

namespace cellwright::services {
class ErrorBoundary;
} // namespace cellwright::services

namespace cellwright::ui {

// The settings dialog: the delimiter (semicolon, tab, pipe or a custom text),
// whether a copy is confirmed, whether Convert announces spanning cells,
// and how Convert writes the cells (clean text, quoting). It fills itself
// from the settings when shown and changes nothing itself; the main window's
// Settings1Click reads the choice after OK. Created for one showing and run
// modally on the stack.
class TsettingsForm final : public QDialog
{
    Q_OBJECT

public:
    // What exec() returns: OK, or Cancel (the Cancel button and the close box).
    enum ModalResult
    {
        mrOk = 1,
        mrCancel = 2
    };

    TsettingsForm(const settings::Settings &settings, services::ErrorBoundary &boundary,
                  QWidget *owner);
    ~TsettingsForm() override;
    Q_DISABLE_COPY_MOVE(TsettingsForm)

    bool isSemicolonChecked() const;
    bool isTabChecked() const;
    bool isPipeChecked() const;
    bool isCustomChecked() const;
    // The text of the custom box as the delimiter's bytes (UTF-8), whole;
    // while it still shows the delimiter it was filled with, that
    // delimiter's own bytes, which the box may not show as they are (bytes
    // that are not UTF-8).
    std::string customDelimiter() const;
    bool isCopyConfirmationDisabled() const;
    bool isAnnounceSpansChecked() const;
    bool isCleanCellsChecked() const;
    bool isQuoteCellsChecked() const;

public slots:
    // The close box ends up here too: it gives Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void dropFromZeroCharacter();

    std::unique_ptr<Ui::settingsForm> m_ui;
    const settings::Settings m_settings;
    // The custom box's text as FormShow filled it with the delimiter.
    std::optional<QString> m_shownDelimiter;
    services::ErrorBoundary &m_boundary;
};

} // namespace cellwright::ui
