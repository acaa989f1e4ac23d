#pragma once

// The main window: the input area for pasted HTML, the output area for the
// converted lines, Convert, Clear and Copy, and the menus. The window only
// moves data: Convert reads the input area, hands it to the engine
// (engine/tableconverter.h) and writes the lines it gives to the output area;
// the settings come from settings/, every box and dialog from services/.
// Each handler runs through the window's error boundary, so an error is shown
// in the error box and never unwinds through Qt.

#include "services/errorboundary.h"
#include "services/services.h"
#include "settings/settings.h"

#include <QMainWindow>
#include <QSize>
#include <memory>

namespace Ui {
class TmainForm;
}

namespace cellwright::settings {
class RegistryStore;
}

namespace cellwright::ui {

class TmainForm final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TmainForm)

public:
    // The client area (below the menu bar) when the window opens.
    static constexpr QSize kDesignClientSize{497, 468};

    // Builds the window from its design and loads the settings (FormCreate);
    // an error of the load is shown and the window is built all the same.
    TmainForm(settings::RegistryStore &store, services::Services services,
              QWidget *parent = nullptr);
    // Saves the settings (FormDestroy) once the window has disappeared.
    ~TmainForm() override;

    settings::Settings &settings() noexcept { return m_settings; }
    const settings::Settings &settings() const noexcept { return m_settings; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A file, HTML or text dragged onto the window from another program. The
    // input area takes text dropped on itself, and leaves files to these.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void connectHandlers();

    void goButtonClick();
    void FormResize();
    void clearButtonClick();
    void websiteItemClick(QObject *sender);
    void Exit1Click();
    void copyButtonClick();
    void AboutItemClick();
    void SaveOutputItemClick();
    void inputMemoChange();
    void Settings1Click();
    void FormCreate();
    void FormDestroy();
    void Help1Click();
    void OpenPageItemClick();
    // A drop on the window: the file is opened, or else the text replaces
    // the input area's; a drop that brings no text changes nothing.
    void FormDragDrop(const QString &fileName, const QString &text);

    // Replaces the input area's text with the page in the file, as one step
    // that Undo takes back; the output area stays as it is.
    void openPage(const QString &fileName);
    bool takesDrop(const QDropEvent &event) const;

    std::unique_ptr<Ui::TmainForm> m_ui;
    settings::RegistryStore &m_store;
    services::Services m_services;
    services::ErrorBoundary m_boundary;
    settings::Settings m_settings;
};

} // namespace cellwright::ui
