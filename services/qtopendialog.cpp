#include "services/qtopendialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace cellwright::services {

QtOpenDialog::QtOpenDialog(QWidget *parentWindow) : m_parentWindow(parentWindow) {}

void QtOpenDialog::setParentWindow(QWidget *parentWindow)
{
    m_parentWindow = parentWindow;
}

std::optional<QString> QtOpenDialog::askFileName()
{
    QFileDialog dialog(m_parentWindow, QStringLiteral("Open HTML Page"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("HTML pages (*.html *.htm *.xhtml)"),
                           QStringLiteral("Text (*.txt)"), QStringLiteral("All files (*)")});
    if (!m_folder.isEmpty())
        dialog.setDirectory(m_folder);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    m_folder = QFileInfo(chosen.first()).absolutePath();
    return chosen.first();
}

} // namespace cellwright::services
