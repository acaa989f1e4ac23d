#include "services/qtopendialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

namespace cellwright::services {

namespace {

// Icons and the type column by a file's name alone. Qt's own provider reads
// the start of a file whose name says nothing, and it does so on the main
// thread for a name typed in the dialog: a file that never ends (/proc/kmsg)
// froze the window, and a folder of slow files crawls.
class NameOnlyIconProvider final : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        return QIcon::fromTheme(typeByName(info).iconName(), icon(File));
    }

    QString type(const QFileInfo &info) const override
    {
        // Folders, links and the rest are told apart by their kind alone.
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType type = typeByName(info);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeType typeByName(const QFileInfo &info) const
    {
        return m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_types;
};

} // namespace

QtOpenDialog::QtOpenDialog(QWidget *parentWindow) : m_parentWindow(parentWindow) {}

void QtOpenDialog::setParentWindow(QWidget *parentWindow)
{
    m_parentWindow = parentWindow;
}

std::optional<QString> QtOpenDialog::askFileName()
{
    // Outlives the dialog, which only borrows it.
    NameOnlyIconProvider iconProvider;
    QFileDialog dialog(m_parentWindow, QStringLiteral("Open HTML Page"));
    dialog.setIconProvider(&iconProvider);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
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
