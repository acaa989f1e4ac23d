#pragma once

// The main window as its tests open it: the recording services, and the
// settings in a file of a temporary folder that lives as long as the
// fixture, so that a test can close the window and open it again on the same
// settings (a restart). Made afresh for each test function (init), dropped in
// cleanup.

#include "settings/registryfilestore.h"
#include "tests/support/controls.h"
#include "tests/support/fakeservices.h"
#include "ui/mainform.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

namespace cellwright::testing {

// Store: the settings store the window is given, made from the settings
// file's path; a test that watches the saves hands in a store of its own.
template <typename Store = settings::RegistryFileStore> class MainWindowFixture final
{
public:
    MainWindowFixture() = default;
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    // Opens the window (anew, when one is open) with the recording services,
    // or with the services given; true once it is shown and active.
    [[nodiscard]] bool open() { return open(services.bundle()); }
    [[nodiscard]] bool open(services::Services withServices)
    {
        window.reset();
        window = std::make_unique<ui::TmainForm>(store(), withServices);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // Closes the window as the program ends: it saves the settings.
    void close() { window.reset(); }

    // Ends the program, if it still runs, and starts it again: a new store
    // reads the settings file afresh, as the next start of the program does.
    [[nodiscard]] bool restart()
    {
        close();
        m_store.emplace(settingsFile());
        return open();
    }

    Store &store() { return *m_store; }
    std::filesystem::path settingsFile() const
    {
        return filePath(QStringLiteral("Cellwright.reg")).toStdString();
    }
    // A path in the temporary folder.
    QString filePath(const QString &name) const { return folder.filePath(name); }

    // The window's named control; a missing one ends the test run.
    template <typename Control> Control *control(const QString &name) const
    {
        return testing::control<Control>(*window, name);
    }
    template <typename Control> Control *control(const char *name) const
    {
        return testing::control<Control>(*window, name);
    }

    // Made in this order, destroyed the other way round: the window first,
    // since it saves into the store.
    QTemporaryDir folder;

private:
    std::optional<Store> m_store{std::in_place, settingsFile()};

public:
    FakeServices services;
    std::unique_ptr<ui::TmainForm> window;
};

} // namespace cellwright::testing
