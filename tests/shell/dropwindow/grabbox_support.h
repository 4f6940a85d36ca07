#pragma once
// The drop window in a program folder of its own ("<tmp>/Pelora/Pelora"),
// with its real data module, on a desktop the test decides: whether there is
// a notification area, whether the application has the focus, where the
// taskbar is, and a count of the beeps.
#include "foundation/ContentPackager.h"
#include "shell/dropwindow/DropWindow.h"
#include "support/TestMessages.h"
#include "support/NamedChild.h"

#include <QByteArray>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

class GrabboxTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The window, once its data module and tray icon are made (after its
    // first paint), or as its constructor leaves it.
    DropWindow &open(bool waitForStart = true);
    DropWindow &window() { return *m_window; }
    void closeWindow() { m_window.reset(); }
    // The window's parts, by their object names.
    QLabel *logo() { return namedChild<QLabel>(window(), "logo"); }
    QLabel *navButton() { return namedChild<QLabel>(window(), "navButton"); }
    QSystemTrayIcon *trayIcon() { return namedChild<QSystemTrayIcon>(window(), "trayIcon"); }
    QMenu *popupMenu() { return namedChild<QMenu>(window(), "popupMenu"); }
    QTimer *animationTimer() { return namedChild<QTimer>(window(), "animationTimer"); }
    QTimer *fadeOutTimer() { return namedChild<QTimer>(window(), "fadeOutTimer"); }

    QString folder() const { return m_folder; }
    QString iniPath() const { return m_folder + QStringLiteral("/Pelora.ini"); }

    // A drag over the window and its drop, as the window system delivers
    // them; true when the window took the drop.
    bool drop(const QMimeData &mime, Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction);
    // The packages of the DropData folder in drop order, read back with the
    // packager.
    std::vector<PackageItem> packages() const;
    void removePackages() const;

    QTemporaryDir m_dir;
    QString m_folder;
    TestMessages m_messages;
    bool m_tray = true;
    bool m_appActive = false;
    std::optional<TaskbarRect> m_taskbar;
    int m_beeps = 0;

private:
    std::unique_ptr<DropWindow> m_window;
};

// Runs the event loop until pred holds or the time is up.
bool waitFor(const std::function<bool()> &pred, int ms = 20000);
