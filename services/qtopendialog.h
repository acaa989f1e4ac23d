#pragma once

#include "services/opendialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace cellwright::services {

// The open dialog on QFileDialog: "Open HTML Page", the filters
// "HTML pages (*.html *.htm *.xhtml)" (chosen at first), "Text (*.txt)" and
// "All files (*)"; only an existing file can be chosen. The next dialog of
// the run opens in the folder of the file chosen last. Showing a folder
// never reads the files in it: their icons and types go by their names.
class QtOpenDialog final : public OpenDialog
{
public:
    explicit QtOpenDialog(QWidget *parentWindow = nullptr);

    // The services are made before the main window, which hands itself in
    // here so that the dialog is centred on it and modal to it.
    void setParentWindow(QWidget *parentWindow);

    std::optional<QString> askFileName() override;

    // The folder the next dialog opens in; empty before the first choice
    // (the dialog's own default then).
    QString rememberedFolder() const { return m_folder; }

private:
    QPointer<QWidget> m_parentWindow;
    QString m_folder;
};

} // namespace cellwright::services
