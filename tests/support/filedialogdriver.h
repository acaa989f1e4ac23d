#pragma once

// Works Qt's own file dialog while it runs modally, as a user does with the
// keyboard, for the tests of the open and the save dialog services.

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace cellwright::testing {

inline QLineEdit *nameEdit(QFileDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

inline QComboBox *filterBox(QFileDialog &dialog)
{
    return dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
}

// Asks the service for a file name and works the dialog once it is open;
// a dialog that the actions leave open is cancelled, so that no test waits
// for ever. FileNameService: a service with askFileName().
template <typename FileNameService>
std::optional<QString> askWith(FileNameService &service,
                               const std::function<void(QFileDialog &)> &actions)
{
    QObject context;
    QTimer::singleShot(0, &context, [actions] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        actions(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    return service.askFileName();
}

// Goes to the folder and types the name, as a user would pick a folder in
// the dialog's list and then type.
inline void typeNameAndAccept(QFileDialog &dialog, const QString &folder, const QString &name)
{
    dialog.setDirectory(folder);
    QLineEdit *edit = nameEdit(dialog);
    edit->clear();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Puts the name in at once: typed key by key, the name of an existing file
// opens the completion list, which would take the Return.
inline void enterNameAndAccept(QFileDialog &dialog, const QString &fileName)
{
    QLineEdit *edit = nameEdit(dialog);
    edit->setText(fileName);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace cellwright::testing
