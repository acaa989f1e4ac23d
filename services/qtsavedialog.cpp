#include "services/qtsavedialog.h"

#include <QFileDialog>
#include <QStringList>

#include <array>

namespace cellwright::services {

namespace {

struct NameFilter
{
    QString caption; // what the user sees
    QString filter;  // what QFileDialog is given
};

// "*.*" stands for every file only where the dialog was first designed; here
// it lists only names with a dot, and QFileDialog turns a typed "table.txt"
// into "table.*" when that entry is chosen. So each entry carries its real
// pattern in a second pair of brackets, which HideNameFilterDetails strips
// from the caption: the user sees "All files (*.*)", the dialog matches "*".
const std::array<NameFilter, 2> &nameFilters()
{
    static const std::array<NameFilter, 2> filters{{
        {QStringLiteral("Text (*.txt)"), QStringLiteral("Text (*.txt) (*.txt)")},
        {QStringLiteral("All files (*.*)"), QStringLiteral("All files (*.*) (*)")},
    }};
    return filters;
}

// The entry a dialog reports as chosen, whether it names it by its caption
// or by the filter it was given; the first entry when it names neither.
const NameFilter &entryFor(const QString &chosen)
{
    for (const NameFilter &entry : nameFilters()) {
        if (chosen == entry.caption || chosen == entry.filter)
            return entry;
    }
    return nameFilters().front();
}

} // namespace

QtSaveDialog::QtSaveDialog(QWidget *parentWindow)
    : m_parentWindow(parentWindow), m_nameFilter(nameFilters().front().caption)
{
}

void QtSaveDialog::setParentWindow(QWidget *parentWindow)
{
    m_parentWindow = parentWindow;
}

std::optional<QString> QtSaveDialog::askFileName()
{
    QFileDialog dialog(m_parentWindow, QStringLiteral("Save Table to File"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const NameFilter &entry : nameFilters())
        filters << entry.filter;
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(entryFor(m_nameFilter).filter);
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    m_fileName = chosen.first();
    m_nameFilter = entryFor(dialog.selectedNameFilter()).caption;
    return m_fileName;
}

} // namespace cellwright::services
