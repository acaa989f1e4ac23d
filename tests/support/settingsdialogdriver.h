#pragma once

// Works the settings dialog as a user does, for the tests of the dialog and
// of the main window's Settings command.

#include "tests/support/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

namespace cellwright::testing {

// The names of the checked radio buttons, joined by commas.
inline QString checkedRadio(const QWidget &dialog)
{
    QString checked;
    for (const QRadioButton *radio : dialog.findChildren<QRadioButton *>()) {
        if (radio->isChecked())
            checked += (checked.isEmpty() ? QString() : QStringLiteral(",")) + radio->objectName();
    }
    return checked;
}

// What a user does in the dialog, in this order: click a radio button (by
// name; none when empty), type a text into the edit box (replacing what it
// holds; nothing when null), click the check box, and finish with "ok",
// "cancel", "close box", "Esc" or "Enter" (anything else leaves it open).
struct SettingsDialogActions
{
    QString clickRadio;
    QString typeText;
    bool toggleCheckBox = false;
    QString finish;
};

inline void actOnSettingsDialog(QWidget &dialog, const SettingsDialogActions &actions)
{
    if (!actions.clickRadio.isEmpty())
        QTest::mouseClick(control<QRadioButton>(dialog, actions.clickRadio), Qt::LeftButton);
    if (!actions.typeText.isNull()) {
        auto *edit = control<QLineEdit>(dialog, QStringLiteral("delimiterEdit"));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, actions.typeText);
    }
    if (actions.toggleCheckBox)
        QTest::mouseClick(control<QCheckBox>(dialog, QStringLiteral("copyConfCheckBox")),
                          Qt::LeftButton);
    if (actions.finish == QLatin1String("ok"))
        QTest::mouseClick(control<QPushButton>(dialog, QStringLiteral("okButton")), Qt::LeftButton);
    else if (actions.finish == QLatin1String("cancel"))
        QTest::mouseClick(control<QPushButton>(dialog, QStringLiteral("cancelButton")),
                          Qt::LeftButton);
    else if (actions.finish == QLatin1String("close box"))
        dialog.close();
    else if (actions.finish == QLatin1String("Esc"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (actions.finish == QLatin1String("Enter"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace cellwright::testing
