#pragma once

#include "services/savedialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace cellwright::services {

// The save dialog on QFileDialog: "Save Table to File", the filters
// "Text (*.txt)" and "All files (*.*)", the question before an existing
// file is replaced, and no suffix added to a name typed without one. The
// name and filter chosen last open the next dialog of the run.
class QtSaveDialog final : public SaveDialog
{
public:
    explicit QtSaveDialog(QWidget *parentWindow = nullptr);

    // The services are made before the main window, which hands itself in
    // here so that the dialog is centred on it and modal to it.
    void setParentWindow(QWidget *parentWindow);

    std::optional<QString> askFileName() override;

    // What the next dialog opens with; no name before the first choice.
    QString rememberedFileName() const { return m_fileName; }
    // The filter entry by its caption, "Text (*.txt)" at first.
    QString rememberedNameFilter() const { return m_nameFilter; }

private:
    QPointer<QWidget> m_parentWindow;
    QString m_fileName;
    QString m_nameFilter;
};

} // namespace cellwright::services
