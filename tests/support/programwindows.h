#pragma once

// Opens each window of the program by name, with recording services and a
// settings file in a temporary folder, for the tests that go through every
// window alike.

#include "services/errorboundary.h"
#include "settings/registryfilestore.h"
#include "settings/settings.h"
#include "tests/support/fakeservices.h"
#include "ui/aboutform.h"
#include "ui/mainform.h"
#include "ui/settingsform.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace cellwright::testing {

class ProgramWindows final
{
public:
    // The names open() takes.
    static QStringList names()
    {
        return {QStringLiteral("main window"), QStringLiteral("settings dialog"),
                QStringLiteral("about box")};
    }

    // The window, shown and active (with the keyboard focus where the window
    // puts it); null for an unknown name.
    std::unique_ptr<QWidget> open(const QString &name)
    {
        std::unique_ptr<QWidget> window;
        if (name == QLatin1String("main window"))
            window = std::make_unique<ui::TmainForm>(m_store, m_services.bundle());
        else if (name == QLatin1String("settings dialog"))
            window = std::make_unique<ui::TsettingsForm>(settings::Settings{}, m_boundary, nullptr);
        else if (name == QLatin1String("about box"))
            window = std::make_unique<ui::TaboutForm>(m_services.shell, m_boundary, nullptr);
        if (!window)
            return window;
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            window.reset();
        return window;
    }

    FakeServices &services() { return m_services; }

private:
    QTemporaryDir m_folder;
    settings::RegistryFileStore m_store{
        m_folder.filePath(QStringLiteral("Cellwright.reg")).toStdString()};
    FakeServices m_services;
    services::ErrorBoundary m_boundary{m_services.boxes};
};

} // namespace cellwright::testing
