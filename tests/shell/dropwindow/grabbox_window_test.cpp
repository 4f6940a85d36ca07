// The drop window itself: its place and switches in section "Main", showing
// and hiding through the tray icon, closing and exiting, fading, moving to
// the screen edges, and the commands of its popup menu.
#include "grabbox_support.h"

#include "foundation/AppPaths.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ui/ConfigureDialog.h"
#include "store_publishing/ui/ProxyDialog.h"
#include "store_publishing/ui/PublishersDialog.h"
#include "platform/system/SessionLock.h"
#include "support/TempDir.h"
#include "support/NamedChild.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

QSize screenSize()
{
    // Qt gives QScreen::size in device-independent pixels; every expected place below is measured
    // against it.
    return QGuiApplication::primaryScreen()->size();
}

std::string num(int v)
{
    return std::to_string(v);
}

class DropWindowTest : public GrabboxTest
{
protected:
    // Replaces the whole settings file, so each write drops whatever an earlier row or test left
    // there.
    void writeIni(const std::string &text) { writeFileBytes(iniPath(), QByteArray::fromStdString(text)); }
    std::string ini() const { return toStd(readFileBytes(iniPath())); }
    // Pairs the position from x() and y() with the client size from width() and height(), which
    // are the values compared with the saved Left, Top, Width and Height.
    QRect place() { return QRect(window().x(), window().y(), window().width(), window().height()); }
};

TEST_F(DropWindowTest, WithoutSectionMainItOpensShownAboveTheBottomLeftCorner)
{
    open();
    const QSize s = screenSize();
    // Default place: on the left edge, 160x64, with its bottom 50 pixels above the screen's
    // bottom. On a screen 768 high, the top is 768 - 64 - 50 = 654.
    EXPECT_EQ(place(), QRect(0, s.height() - 64 - 50, 160, 64));
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().trayActive());
    EXPECT_TRUE(trayIcon()->isVisible());
    EXPECT_TRUE(window().action("beepOnDrop")->isChecked());
    EXPECT_TRUE(window().action("fadeWhenNotUsed")->isChecked());
    EXPECT_FALSE(window().action("hideDropWindow")->isChecked());
    EXPECT_EQ(window().alphaBlendValue(), 255);
    EXPECT_FALSE(navButton()->isVisible());
    EXPECT_FALSE(window().showsDropPicture());
    // The logo covers the whole client area while the nav strip is hidden.
    EXPECT_EQ(logo()->geometry(), window().rect());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Drop Content Here"));
    // The flags are masked with WindowType_Mask because Tool shares bits with other window types,
    // so a plain bit test would also pass for those.
    EXPECT_EQ(window().windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window().windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window().windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Nothing is written by opening.
    EXPECT_FALSE(QFile::exists(iniPath()) && ini().find("[Main]") != std::string::npos);
}

TEST_F(DropWindowTest, SavedPlacesOutsideTheScreenAreClamped)
{
    const int w = screenSize().width(), h = screenSize().height();
    // This is where the window opens when no usable Top is read, so it is expected for every row
    // whose Top is missing, too large or not a number.
    const int defaultTop = h - 64 - 50;
    struct Row
    {
        const char *name;
        std::string main;
        QRect expected;
    };
    // A Left beyond the width falls back to 0, and a Top beyond the height falls back to the
    // default. A value equal to the size puts the window against that edge, e.g. Left 1024 on a
    // 1024-wide screen gives 864. One pixel less is kept as it is. Sizes under 20, negatives and
    // non-numbers act as missing.
    const Row rows[] = {
        {"all four kept", "Left=30\r\nTop=40\r\nWidth=200\r\nHeight=90\r\n", QRect(30, 40, 200, 90)},
        {"left past the screen", "Left=" + num(w + 1) + "\r\nTop=10\r\n", QRect(0, 10, 160, 64)},
        // Off the screen altogether: back onto its nearest edge.
        {"left at the screen's width", "Left=" + num(w) + "\r\nTop=10\r\n", QRect(w - 160, 10, 160, 64)},
        {"left just inside the screen's width stays", "Left=" + num(w - 1) + "\r\nTop=10\r\n",
         QRect(w - 1, 10, 160, 64)},
        {"top past the screen", "Top=" + num(h + 1) + "\r\n", QRect(0, defaultTop, 160, 64)},
        {"top at the screen's height", "Top=" + num(h) + "\r\n", QRect(0, h - 64, 160, 64)},
        {"both at the screen's size", "Left=" + num(w) + "\r\nTop=" + num(h) + "\r\nWidth=300\r\n",
         QRect(w - 300, h - 64, 300, 64)},
        {"negative positions", "Left=-5\r\nTop=-7\r\n", QRect(0, 0, 160, 64)},
        {"sizes below 20 take the logo's", "Width=19\r\nHeight=19\r\n", QRect(0, defaultTop, 160, 64)},
        {"sizes of 20 stay", "Width=20\r\nHeight=20\r\n", QRect(0, defaultTop, 20, 20)},
        {"values that are no numbers", "Left=abc\r\nTop=\r\nWidth=x1\r\nHeight=1x\r\n", QRect(0, defaultTop, 160, 64)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Every row rewrites section Main, so no key from the previous row survives.
        writeIni("[Main]\r\n" + row.main);
        // The place asked for, before the window manager has placed the
        // frame (the first paint).
        open(false);
        EXPECT_EQ(place(), row.expected);
        // The window is closed so the next row's open reads the new file.
        closeWindow();
    }
}

TEST_F(DropWindowTest, SwitchesAreReadAsIntegers)
{
    // The switches are read as integers: 0 is off and any other value, such as 7, is on.
    writeIni("[Main]\r\nBeepOnDrop=0\r\nFadeGrabbox=7\r\n");
    open();
    EXPECT_FALSE(window().action("beepOnDrop")->isChecked());
    EXPECT_TRUE(window().action("fadeWhenNotUsed")->isChecked());
}

TEST_F(DropWindowTest, HiddenAtStartTheTrayIconBringsItBack)
{
    writeIni("[Main]\r\nGrabboxVisible=0\r\n");
    open();
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(window().trayActive());
    EXPECT_TRUE(window().action("hideDropWindow")->isChecked());

    // The signal is emitted directly, without a real tray click. Middle click and context must
    // leave the window hidden.
    emit trayIcon()->activated(QSystemTrayIcon::MiddleClick);
    emit trayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(window().isVisible()) << "only the left button toggles";

    // Trigger, the left click, toggles visibility both ways, and on showing it clears the Hide
    // check.
    emit trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(window().action("hideDropWindow")->isChecked());
    EXPECT_EQ(window().alphaBlendValue(), 255);
    emit trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(DropWindowTest, TheCloseButtonOnlyHidesWhileTheTrayIconShows)
{
    // The comment line and the existing section must come back byte for byte, which shows that
    // hiding by the close button writes nothing.
    const std::string before = "; kept\r\n[Main]\r\nLeft=30\r\nTop=40\r\n";
    writeIni(before);
    open();
    QSignalSpy finished(&window(), &DropWindow::finished);
    // A fade is started first, so the check below shows that hiding also stops its timer.
    invokeSlot(window(), "startFading");
    // close() returns false: the close is refused, the window only hides and finished is not
    // emitted.
    EXPECT_FALSE(window().close());
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(window().action("hideDropWindow")->isChecked());
    EXPECT_FALSE(fadeOutTimer()->isActive());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(ini(), before);
}

TEST_F(DropWindowTest, ExitWritesSectionMainAndEndsTheProgram)
{
    const std::string before = "[Other]\r\nKey=1\r\n";
    writeIni(before);
    // The taskbar fills the bottom 40 pixels, so moving to the bottom stops above it.
    m_taskbar = TaskbarRect{0, screenSize().height() - 40, screenSize().width(), screenSize().height()};
    open();
    QSignalSpy finished(&window(), &DropWindow::finished);
    window().action("moveToRight")->trigger();
    window().action("moveToBottom")->trigger();
    // The beep switch starts checked, so one trigger turns it off; BeepOnDrop=0 below follows from
    // this.
    window().action("beepOnDrop")->trigger();
    // Places the frame's right and bottom edges on the last usable pixel. On a 1024x768 screen,
    // with a frame no larger than the 160x64 window, left is 1024 - 1 - 160 = 863 and top is 768 -
    // 1 - 40 - 64 = 663.
    const int left = screenSize().width() - 1 - window().frameGeometry().width();
    const int top = screenSize().height() - 1 - 40 - window().frameGeometry().height();
    EXPECT_EQ(place(), QRect(left, top, 160, 64));

    window().action("exitProgram")->trigger();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(window().trayActive());
    EXPECT_FALSE(trayIcon()->isVisible());
    // Exit appends section Main after the untouched section Other, with the keys in exactly this
    // order and CRLF endings. Visible and fade are 1 because the window was shown and fading was
    // left on.
    EXPECT_EQ(ini(), before + "[Main]\r\nTop=" + num(top) + "\r\nLeft=" + num(left)
                         + "\r\nWidth=160\r\nHeight=64\r\nBeepOnDrop=0\r\nGrabboxVisible=1\r\nFadeGrabbox=1\r\n");

    // The next start opens where this one ended.
    closeWindow();
    // A new window reads the saved section and opens where the last one ended.
    open();
    EXPECT_EQ(place(), QRect(left, top, 160, 64));
    EXPECT_FALSE(window().action("beepOnDrop")->isChecked());
}

TEST_F(DropWindowTest, ExitWhileHiddenKeepsItHiddenNextTime)
{
    open();
    // Hide and fade are each toggled once from their defaults, so both are saved as 0.
    window().action("hideDropWindow")->trigger();
    ASSERT_FALSE(window().isVisible());
    window().action("fadeWhenNotUsed")->trigger();
    window().action("exitProgram")->trigger();
    EXPECT_NE(ini().find("GrabboxVisible=0\r\nFadeGrabbox=0\r\n"), std::string::npos) << ini();
    closeWindow();
    open();
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(window().action("hideDropWindow")->isChecked());
}

// The end of the session closes the window for good, whatever happens after.
TEST_F(DropWindowTest, TheSessionsEndSavesAndEnds)
{
    open();
    QSignalSpy finished(&window(), &DropWindow::finished);
    // Called directly, as at the session's end. From then on close() ends the program instead of
    // hiding the window.
    invokeSlot(window(), "removeTrayIcon");
    EXPECT_FALSE(window().trayActive());
    EXPECT_EQ(finished.count(), 0);
    window().close();
    EXPECT_EQ(finished.count(), 1);
    // The close writes section Main just as Exit does.
    EXPECT_NE(ini().find("[Main]\r\nTop="), std::string::npos);
}

// A desktop without a notification area could never show a hidden window
// again: the window stays shown and its close button ends the program.
TEST_F(DropWindowTest, WithoutANotificationAreaTheWindowStaysReachable)
{
    // The desktop hook reads m_tray when the window opens, so it must be set before open.
    m_tray = false;
    writeIni("[Main]\r\nGrabboxVisible=0\r\n");
    open();
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(window().trayActive());
    // Hiding is disabled because nothing could show the window again.
    EXPECT_FALSE(window().action("hideDropWindow")->isEnabled());
    QSignalSpy finished(&window(), &DropWindow::finished);
    // Here close() returns true and emits finished, and GrabboxVisible is saved as 1 even though
    // the file asked for 0.
    EXPECT_TRUE(window().close());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_NE(ini().find("GrabboxVisible=1\r\n"), std::string::npos) << ini();
}

TEST_F(DropWindowTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheProgramStillEnds)
{
    open();
    // A folder at the settings file's path makes the save fail. Exit still ends the program and
    // reports exactly one error.
    ASSERT_TRUE(QDir().mkpath(iniPath())); // a folder where the file belongs
    QSignalSpy finished(&window(), &DropWindow::finished);
    window().action("exitProgram")->trigger();
    EXPECT_EQ(finished.count(), 1);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
}

// --- Fading --------------------------------------------------------------

TEST_F(DropWindowTest, IdleFadeGoesDownByFiveToSeventyFive)
{
    open();
    QTimer *timer = fadeOutTimer();
    invokeSlot(window(), "startFading");
    ASSERT_TRUE(timer->isActive());
    // The first wait is 10000 ms; from the first step on, the timer runs at 55 ms.
    EXPECT_EQ(timer->interval(), 10000);
    EXPECT_EQ(window().alphaBlendValue(), 255);

    std::vector<int> seen;
    // The cap of 100 steps keeps a fade that never stops from hanging the test.
    while (timer->isActive() && seen.size() < 100) {
        invokeSlot(window(), "fadeStep");
        seen.push_back(window().alphaBlendValue());
        EXPECT_EQ(timer->interval(), 55);
    }
    std::vector<int> expected;
    // From 250 down to 75 in steps of 5 gives (250 - 75) / 5 + 1 = 36 values; the tick that stops
    // the timer repeats 75, making 37.
    for (int v = 250; v >= 75; v -= 5)
        expected.push_back(v);
    expected.push_back(75); // the tick after 75 only stops the timer
    EXPECT_EQ(expected.size(), 37u);
    EXPECT_EQ(seen, expected);

    // Restoring opacity also stops the fade timer.
    invokeSlot(window(), "restoreOpacity");
    EXPECT_EQ(window().alphaBlendValue(), 255);
    EXPECT_FALSE(timer->isActive());
    // A new deactivation waits the full time again.
    invokeSlot(window(), "startFading");
    // After a restore, the next start waits the full 10000 ms, not the 55 ms step interval.
    EXPECT_EQ(timer->interval(), 10000);
}

TEST_F(DropWindowTest, AFadeTickOnlyFadesAVisibleIdleWindow)
{
    struct Row
    {
        const char *name;
        std::function<void(DropWindow &, bool &appActive)> arrange;
        int alpha;
        bool timerRuns;
    };
    const Row rows[] = {
        {"idle: one step", [](DropWindow &, bool &) {}, 245, true},
        {"the application has the focus: it waits", [](DropWindow &, bool &active) { active = true; }, 250, true},
        {"fading switched off: full opacity, timer off",
         [](DropWindow &w, bool &) { w.action("fadeWhenNotUsed")->setChecked(false); }, 255, false},
        {"hidden: full opacity, timer off", [](DropWindow &w, bool &) { w.hide(); }, 255, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Reset for each row, because an earlier row's arrange may have set it through the
        // reference.
        m_appActive = false;
        open();
        invokeSlot(window(), "startFading");
        invokeSlot(window(), "fadeStep");
        ASSERT_EQ(window().alphaBlendValue(), 250);
        // arrange gets m_appActive by reference, so the desktop hook sees the change at the next
        // step.
        row.arrange(window(), m_appActive);
        invokeSlot(window(), "fadeStep");
        // With an active application the alpha stays at 250 and the timer keeps running. With
        // fading off or the window hidden, the alpha returns to 255 and the timer stops.
        EXPECT_EQ(window().alphaBlendValue(), row.alpha);
        EXPECT_EQ(fadeOutTimer()->isActive(), row.timerRuns);
        closeWindow();
    }
}

TEST_F(DropWindowTest, NoFadeStartsForAHiddenWindowOrWithFadingOff)
{
    open();
    // The first trigger turns fading off; the second turns it back on before the window is hidden.
    window().action("fadeWhenNotUsed")->trigger();
    invokeSlot(window(), "startFading");
    EXPECT_FALSE(fadeOutTimer()->isActive());
    window().action("fadeWhenNotUsed")->trigger();
    window().action("hideDropWindow")->trigger();
    invokeSlot(window(), "startFading");
    EXPECT_FALSE(fadeOutTimer()->isActive());
}

TEST_F(DropWindowTest, EveryActivationReturnsFullOpacity)
{
    open();
    const std::pair<const char *, std::function<void()>> activations[] = {
        {"the application becomes active", [] { emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); }},
        {"a click on the logo", [this] { QTest::mouseClick(logo(), Qt::LeftButton); }},
        {"toggling Fade when idle",
         [this] {
             // Switching fading off and on again counts as an activation, so the alpha must be
             // back at 255.
             window().action("fadeWhenNotUsed")->trigger();
             window().action("fadeWhenNotUsed")->trigger();
         }},
        {"showing the window",
         [this] {
             window().action("hideDropWindow")->trigger();
             // Called while the window is hidden; the second trigger then shows the window, which
             // must restore opacity and leave no timer running.
             invokeSlot(window(), "startFading");
             window().action("hideDropWindow")->trigger();
         }},
    };
    for (const auto &[name, activate] : activations) {
        SCOPED_TRACE(name);
        // Each case starts with the application losing activation, which is expected to start the
        // fade timer, followed by one step down to 250.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        ASSERT_TRUE(fadeOutTimer()->isActive());
        invokeSlot(window(), "fadeStep");
        ASSERT_EQ(window().alphaBlendValue(), 250);
        activate();
        EXPECT_EQ(window().alphaBlendValue(), 255);
        EXPECT_FALSE(fadeOutTimer()->isActive());
    }
}

// --- Moving ----------------------------------------------------------------

TEST(GrabboxMoveLimits, TheTaskbarTakesItsEdgeUnlessItHides)
{
    struct Row
    {
        const char *name;
        std::optional<TaskbarRect> taskbar;
        MoveLimits expected;
    };
    // Without a taskbar the limits are the whole screen, with right and bottom on the last pixel
    // (1023, 767). A taskbar moves only its own edge inward, e.g. a bottom bar starting at 728
    // gives bottom 727, and a left bar ending at 60 gives left 60.
    const Row rows[] = {
        {"auto-hidden or unknown", std::nullopt, {0, 0, 1023, 767}},
        {"bottom", TaskbarRect{0, 728, 1024, 768}, {0, 0, 1023, 727}},
        {"top", TaskbarRect{0, 0, 1024, 30}, {0, 30, 1023, 767}},
        {"left", TaskbarRect{0, 0, 60, 768}, {60, 0, 1023, 767}},
        {"right", TaskbarRect{964, 0, 1024, 768}, {0, 0, 963, 767}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const MoveLimits m = computeMoveLimits(1024, 768, row.taskbar);
        EXPECT_EQ(m.left, row.expected.left);
        EXPECT_EQ(m.top, row.expected.top);
        EXPECT_EQ(m.right, row.expected.right);
        EXPECT_EQ(m.bottom, row.expected.bottom);
    }
}

// Right and bottom place the window's frame against the edge.
TEST_F(DropWindowTest, MoveCommandsChangeOneCoordinate)
{
    open();
    const int w = screenSize().width(), h = screenSize().height();
    // Moves to the right and bottom subtract the frame size, not the client size, plus one pixel.
    const int fw = window().frameGeometry().width(), fh = window().frameGeometry().height();
    struct Row
    {
        const char *name;
        std::optional<TaskbarRect> taskbar;
        const char *action;
        QPoint expected;
    };
    const Row rows[] = {
        {"left", std::nullopt, "moveToLeft", {0, 100}},
        {"left beside a left taskbar", TaskbarRect{0, 0, 48, h}, "moveToLeft", {48, 100}},
        {"right", std::nullopt, "moveToRight", {w - 1 - fw, 100}},
        {"top", std::nullopt, "moveToTop", {100, 0}},
        {"top below a top taskbar", TaskbarRect{0, 0, w, 30}, "moveToTop", {100, 30}},
        {"bottom with the taskbar hiding itself", std::nullopt, "moveToBottom", {100, h - 1 - fh}},
        {"bottom above the taskbar", TaskbarRect{0, h - 40, w, h}, "moveToBottom", {100, h - 1 - 40 - fh}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The desktop hook reads the taskbar for each command, so it can change between rows on
        // the same window.
        m_taskbar = row.taskbar;
        // Each row starts from (100, 100), so the coordinate the command leaves alone must stay
        // 100.
        window().move(100, 100);
        window().action(row.action)->trigger();
        EXPECT_EQ(window().pos(), row.expected);
    }
}

TEST_F(DropWindowTest, TheNavStripMovesByWhereItIsReleased)
{
    open();
    const int right = screenSize().width() - 1 - window().frameGeometry().width();
    const int bottom = screenSize().height() - 1 - window().frameGeometry().height();
    struct Row
    {
        int x;
        QPoint expected;
    };
    // Released at x 0 to 10 the window moves left, 11 to 20 to the top, 21 to 30 to the bottom,
    // and 31 to 40 to the right. The rows test both ends of each band.
    const Row rows[] = {
        {0, {0, 100}},       {10, {0, 100}},      {11, {100, 0}},     {20, {100, 0}},
        {21, {100, bottom}}, {30, {100, bottom}}, {31, {right, 100}}, {40, {right, 100}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.x);
        window().move(100, 100);
        invokeSlot(window(), "moveByNavButton", Q_ARG(int, row.x));
        EXPECT_EQ(window().pos(), row.expected);
    }

    // Shown through its switch, the strip takes a real click.
    window().action("showNavButtons")->trigger();
    EXPECT_FALSE(navButton()->isVisible());
    window().action("showNavButtons")->trigger();
    ASSERT_TRUE(navButton()->isVisible());
    // The strip is 41x11, one pixel in from the top and right edges of the 160-wide window, so x
    // is 160 - 41 - 1 = 118.
    EXPECT_EQ(navButton()->geometry(), QRect(160 - 41 - 1, 1, 41, 11));
    window().move(100, 100);
    // A click at x 35 in the strip falls in the last band, so the window moves right.
    QTest::mouseClick(navButton(), Qt::LeftButton, {}, QPoint(35, 5));
    EXPECT_EQ(window().pos(), QPoint(right, 100));
}

TEST_F(DropWindowTest, ArrowKeysMoveTheWindow)
{
    open();
    window().activateWindow();
    // Key clicks reach the window's shortcuts only once it is active, hence the wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().move(100, 100);
    // Left and Up are the shortcuts of the move commands, so each key puts one coordinate on the
    // screen's edge.
    QTest::keyClick(&window(), Qt::Key_Left);
    EXPECT_EQ(window().pos(), QPoint(0, 100));
    QTest::keyClick(&window(), Qt::Key_Up);
    EXPECT_EQ(window().pos(), QPoint(0, 0));
}

// --- Menu and commands -------------------------------------------------------

QStringList entries(const QMenu *menu)
{
    // Renders a menu as text. Hidden actions are skipped, separators become "-", submenus end in "
    // >", and checkable entries end in " [x]" or " [ ]".
    QStringList list;
    for (const QAction *a : menu->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator())
            list << QStringLiteral("-");
        else if (a->menu())
            list << a->text() + QStringLiteral(" >");
        else
            list << a->text()
                        + (a->isChecked()     ? QStringLiteral(" [x]")
                           : a->isCheckable() ? QStringLiteral(" [ ]")
                                              : QString());
    }
    return list;
}

TEST_F(DropWindowTest, ThePopupMenu)
{
    open();
    const QMenu *menu = popupMenu();
    EXPECT_EQ(entries(menu),
              (QStringList{"New Post...", "Post Collected Items...", "Clear Collected Items", "-", "Move >", "-",
                           "Configure >", "-", "Pelora Website", "-", "Hide Grab box [ ]", "Exit Pelora"}));
    // Positions 4 and 6 are the Move and Configure submenus, counting the separators in the list
    // above.
    const QList<QAction *> items = menu->actions();
    EXPECT_EQ(entries(items[4]->menu()), (QStringList{"Left", "Right", "Top", "Bottom"}));
    EXPECT_EQ(entries(items[6]->menu()),
              (QStringList{"Beep On Drop [x]", "Fade when idle [x]", "Pelora...", "Publishers...", "Proxy Server..."}));
    // The tray icon uses the same menu object as the window.
    EXPECT_EQ(trayIcon()->contextMenu(), menu);
    EXPECT_EQ(window().action("moveToLeft")->shortcut(), QKeySequence(Qt::Key_Left));
    EXPECT_EQ(window().action("moveToBottom")->shortcut(), QKeySequence(Qt::Key_Down));
}

TEST_F(DropWindowTest, EditorCommandsStartTheProgramWithExactArguments)
{
    open();
    // Replaces the program path with the recorder, so the editor commands start it instead. The
    // test expects it to write its arguments to the file named by PELORA_ARGS_OUT.
    const QString recorder = installProgramInto(m_folder, QStringLiteral(ARGS_RECORDER));
    initAppPathsFrom(recorder.toStdString(), {recorder.toStdString()});
    struct Row
    {
        const char *name;
        std::function<void()> run;
        QByteArray mode;
    };
    const Row rows[] = {
        {"New Post...", [this] { window().action("newPost")->trigger(); }, "-p=\"-2\""},
        {"Post Collected Items...", [this] { window().action("postCollected")->trigger(); }, "-p=\"-1\""},
        {"double click on the logo", [this] { QTest::mouseDClick(logo(), Qt::LeftButton); }, "-p=\"-1\""},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString out = m_folder + QStringLiteral("/cmdline%1").arg(++n);
        // Set only around the command: the child started inside run() inherits it, and it is
        // removed before the next row.
        qputenv("PELORA_ARGS_OUT", QFile::encodeName(out));
        row.run();
        qunsetenv("PELORA_ARGS_OUT");
        ASSERT_TRUE(waitFor([&] { return QFile::exists(out); }));
        // The arguments come back split at NUL bytes. Program, mode flag and mode, each ending in
        // a NUL, give four parts, the last one empty.
        const QList<QByteArray> args = readFileBytes(out).split('\0');
        ASSERT_GE(args.size(), 3);
        EXPECT_EQ(args[1], "-a=Editor");
        // A double click on the logo posts the collected items, like its menu command.
        EXPECT_EQ(args[2], row.mode);
        EXPECT_EQ(args.size(), 4) << "no -tc_debug outside debug mode";
    }
}

// Runs the command and closes the dialog it opens once seen; any other
// dialog on the way (the wizard a list without publishers starts with) is
// cancelled.
template<typename Dialog>
bool opensDialog(QAction *action, std::function<void(Dialog &)> look = {})
{
    bool seen = false;
    QTimer poll;
    // A zero-interval timer still fires while a modal dialog runs its own event loop inside
    // trigger(), which is how the dialog is found and closed.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<Dialog *>(w)) {
            seen = true;
            if (look)
                look(*d);
            // Rejecting ends the modal loop, so trigger() can return.
            d->reject();
        } else if (auto *other = qobject_cast<QDialog *>(w)) {
            // Any other modal dialog is rejected without counting, so a wizard in between does not
            // block the command.
            other->reject();
        }
    });
    poll.start();
    action->trigger();
    poll.stop();
    return seen;
}

TEST_F(DropWindowTest, SettingsCommandsOpenTheirDialogs)
{
    open();
    int page = -1;
    EXPECT_TRUE(opensDialog<ConfigureDialog>(window().action("configureProgram"), [&](ConfigureDialog &d) {
        page = namedChild<QTabWidget>(d, "pages")->currentIndex();
    }));
    // The configure dialog opens on its first page.
    EXPECT_EQ(page, 0);
    EXPECT_TRUE(opensDialog<PublishersDialog>(window().action("editPublishers")));
    EXPECT_TRUE(opensDialog<ProxyDialog>(window().action("editProxyServer")));
    EXPECT_TRUE(m_messages.shown.empty());
}

// --- The Grabbox role's run ------------------------------------------------

DropWindow *runningWindow()
{
    // Finds the first top-level DropWindow, or returns null when none exists.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *g = qobject_cast<DropWindow *>(w))
            return g;
    return nullptr;
}

// Closing (hiding) the window or a dialog does not end the role; Exit does.
TEST_F(DropWindowTest, TheRoleRunsUntilExit)
{
    // Queued before runDropWindow enters its loop: first a close, which only hides the window,
    // then Exit 50 ms later.
    QTimer::singleShot(0, [] {
        DropWindow *w = runningWindow();
        ASSERT_NE(w, nullptr);
        w->close();
        QTimer::singleShot(50, [] {
            DropWindow *w = runningWindow();
            ASSERT_NE(w, nullptr);
            w->action("exitProgram")->trigger();
        });
    });
    QTimer safety;
    safety.setSingleShot(true);
    // If the role never ends, the safety timer leaves the loop with 99, which fails the expected
    // 0.
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    safety.start(30000);
    EXPECT_EQ(runDropWindow(), 0);
    EXPECT_EQ(runningWindow(), nullptr);
    // GrabboxVisible=0 shows that the earlier close hid the window before Exit saved.
    EXPECT_NE(ini().find("GrabboxVisible=0"), std::string::npos) << ini();
    // Set back to true so later tests start with Qt's default.
    QApplication::setQuitOnLastWindowClosed(true);
}

// The window opens first; the database and the tray (which asks the
// desktop over D-Bus) come after its first paint. Only a window that opens
// hidden needs to know about the notification area before it opens.
TEST_F(DropWindowTest, TheWindowOpensBeforeItsDataModuleAndTrayIcon)
{
    struct Row
    {
        const char *name;
        const char *ini;
        bool tray;
        bool shown;
        int trayQuestionsBefore;
    };
    // Only a window that opens hidden asks about the notification area before it shows, because
    // without one it must open shown instead. After the start, every row has asked exactly once.
    const Row rows[] = {
        {"shown", "", true, true, 0},
        {"shown, no notification area", "", false, true, 0},
        {"hidden", "[Main]\r\nGrabboxVisible=0\r\n", true, false, 1},
        {"hidden, no notification area", "[Main]\r\nGrabboxVisible=0\r\n", false, true, 1},
    };
    for (const Row &row : rows) {
        writeIni(row.ini);
        int trayQuestions = 0;
        // A local desktop replaces the fixture's, so the test can count trayAvailable calls;
        // TearDown clears it.
        DropWindowDesktop desktop;
        desktop.trayAvailable = [&] {
            ++trayQuestions;
            return row.tray;
        };
        desktop.applicationActive = [] { return false; };
        desktop.taskbar = [] { return std::optional<TaskbarRect>(); };
        desktop.beep = [] {};
        setDropWindowDesktop(desktop);
        // Built on the stack and destroyed at the end of each row, before the next writeIni.
        DropWindow w;
        QSignalSpy started(&w, &DropWindow::started);
        EXPECT_EQ(w.isVisible(), row.shown) << row.name;
        EXPECT_FALSE(w.isStarted()) << row.name;
        EXPECT_EQ(w.findChild<QSystemTrayIcon *>(), nullptr) << row.name;
        EXPECT_EQ(trayQuestions, row.trayQuestionsBefore) << row.name;
        // started comes after the first paint, and waiting here runs the event loop that paints.
        ASSERT_TRUE(started.wait(10000)) << row.name;
        EXPECT_EQ(started.count(), 1) << row.name;
        EXPECT_TRUE(w.isStarted()) << row.name;
        EXPECT_EQ(trayQuestions, 1) << row.name;
        EXPECT_EQ(w.trayActive(), row.tray) << row.name;
        EXPECT_EQ(namedChild<QSystemTrayIcon>(w, "trayIcon")->isVisible(), row.tray) << row.name;
        EXPECT_EQ(w.action("hideDropWindow")->isEnabled(), row.tray) << row.name;
        EXPECT_EQ(w.isVisible(), row.shown) << row.name;
        EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("/Data"))) << row.name;
    }
}

// A command that needs the database before the first paint has come makes
// it at once.
TEST_F(DropWindowTest, ACommandBeforeTheFirstPaintMakesTheDataModule)
{
    DropWindow w;
    ASSERT_FALSE(w.isStarted());
    // The command makes the data module at once, with no error message.
    w.action("clearCollected")->trigger();
    EXPECT_TRUE(w.isStarted());
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(DropWindowTest, WithoutItsDataModuleTheRoleEndsWithAnError)
{
    // A file named Data sits where the data folder belongs. The role returns 1, shows one error
    // and leaves no window.
    writeFileBytes(m_folder + QStringLiteral("/Data"), "not a folder");
    EXPECT_EQ(runDropWindow(), 1);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(runningWindow(), nullptr);
    QApplication::setQuitOnLastWindowClosed(true);
}

TEST(GrabboxSnap, EdgesWithinTenPixelsOfTheAvailableAreaSnap)
{
    // The usable area runs from y 20 to 580 on a screen 800 wide.
    const QRect available(0, 20, 800, 560); // a panel of 20 pixels at the top and at the bottom
    struct Row
    {
        const char *name;
        QPoint at;
        QPoint expected;
    };
    // A window edge within 10 pixels of an area edge, or past it, is put on that edge; at 11
    // pixels it stays. Right snaps to 800 - 160 = 640 and bottom to 580 - 64 = 516.
    const Row rows[] = {
        {"far from every edge", {300, 200}, {300, 200}},
        {"10 px from the left", {10, 200}, {0, 200}},
        {"11 px from the left", {11, 200}, {11, 200}},
        {"past the left edge", {-8, 200}, {0, 200}},
        {"near the right edge", {800 - 160 - 7, 200}, {640, 200}},
        {"past the right edge", {800 - 160 + 9, 200}, {640, 200}},
        {"near the top of the available area, below the panel", {300, 28}, {300, 20}},
        {"on the panel at the top", {300, 12}, {300, 20}},
        {"near the bottom of the available area", {300, 580 - 64 - 10}, {300, 516}},
        {"into a corner", {4, 580 - 64 + 3}, {0, 516}},
        {"just out of reach of the bottom", {300, 580 - 64 - 11}, {300, 505}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(snapToScreenEdges(QRect(row.at, QSize(160, 64)), available), row.expected) << row.name;
}

TEST(GrabboxOnScreen, APlaceOffEveryScreenComesBackOntoTheNearest)
{
    // Two screens side by side, the right one lower and with a panel on top.
    const QList<QRect> areas = {QRect(0, 0, 1024, 768), QRect(1024, 130, 800, 470)};
    struct Row
    {
        const char *name;
        QPoint at;
        QPoint expected;
    };
    // Any overlap with an area, even a single pixel, keeps the place. Otherwise the window goes
    // into the nearest area, e.g. x 2500 becomes 1824 - 160 = 1664 on the second screen. The
    // window at (1823, 599) touches the second area's last pixel.
    const Row rows[] = {
        {"on the first screen", {300, 200}, {300, 200}},
        {"on the second screen", {1500, 300}, {1500, 300}},
        {"partly off the first screen", {-100, -30}, {-100, -30}},
        {"one pixel on the second screen", {1823, 599}, {1823, 599}},
        {"beyond the second screen's right", {2500, 300}, {1824 - 160, 300}},
        {"below the second screen", {1500, 900}, {1500, 600 - 64}},
        {"above the second screen, under its panel", {1500, 60}, {1500, 130}},
        {"far above and left of everything", {-5000, -4000}, {0, 0}},
        {"below the first screen", {100, 2000}, {100, 768 - 64}},
        {"the gap beside the first screen, under the second one's panel", {1100, 20}, {1100, 130}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(bringOntoScreens(QRect(row.at, QSize(160, 64)), areas), row.expected) << row.name;
    // A frame larger than the area keeps its corner on it.
    EXPECT_EQ(bringOntoScreens(QRect(3000, 3000, 2000, 1000), areas), QPoint(1024, 130));
    // With no areas at all, the place is returned unchanged.
    EXPECT_EQ(bringOntoScreens(QRect(50, 60, 160, 64), {}), QPoint(50, 60));
}

// Dragging the window by its logo near an edge of the screen snaps it onto
// the edge; a drag that ends farther away leaves it where it was dropped.
TEST_F(DropWindowTest, DraggedNearAnEdgeItSnaps)
{
    open();
    const QRect available = window().screen()->availableGeometry();
    const QSize frame = window().frameGeometry().size();
    const QPoint grip(30, 20);
    auto dragTo = [&](QPoint target) {
        QTest::mousePress(logo(), Qt::LeftButton, Qt::NoModifier, grip);
        // The pointer goes there in steps, as a hand moves it.
        for (int step = 1; step <= 4; ++step) {
            const QPoint from = window().pos();
            // Each step covers its share of the distance still left from where the window now is.
            // Step 4 covers all the rest, so the pointer ends on the target if the window follows.
            const QPoint to = from + (target - from) * step / 4;
            QTest::mouseMove(logo(), grip + (to - from));
        }
        // Snapping is checked at the position after the release.
        QTest::mouseRelease(logo(), Qt::LeftButton, Qt::NoModifier, grip);
        return window().pos();
    };
    struct Row
    {
        const char *name;
        QPoint target;
        QPoint expected;
    };
    // The right and bottom limits come from the available area minus the frame size.
    const int right = available.x() + available.width() - frame.width();
    const int bottom = available.y() + available.height() - frame.height();
    const Row rows[] = {
        {"in the middle", {200, 150}, {200, 150}},
        {"8 px from the right edge", {right - 8, 150}, {right, 150}},
        {"20 px from the right edge", {right - 20, 150}, {right - 20, 150}},
        {"6 px above the bottom edge, near the left", {available.x() + 9, bottom - 6}, {available.x(), bottom}},
        {"past the top edge", {200, available.y() - 5}, {200, available.y()}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(dragTo(row.target), row.expected) << row.name;
    // Snapping only moves the window; the frame keeps its size.
    EXPECT_EQ(window().frameGeometry().size(), frame);
}

// The drop window's session lock: a drop window running already ends a new
// one silently; a lock that cannot be used is an error box naming it, never
// taken for "already running".
class GrabboxRoleTest : public DropWindowTest
{
protected:
    void SetUp() override
    {
        DropWindowTest::SetUp();
        // Both variables are saved because the rows change them; TearDown puts them back.
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(m_lockDir.isValid());
    }
    void TearDown() override
    {
        restore("XDG_RUNTIME_DIR", m_savedRuntime);
        restore("TMPDIR", m_savedTmp);
        DropWindowTest::TearDown();
    }
    static void restore(const char *name, const QByteArray &value)
    {
        // qgetenv returns a null array for an unset variable, so only a variable that was unset is
        // removed again; one set to empty is restored as empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // A file or folder of another user: for root another owner; otherwise
    // (no right to give a file away) one this user cannot write.
    static void makeForeign(const QString &path)
    {
        // As root the path is handed to another owner; any other user leaves the owner only the
        // right to read.
        if (::geteuid() == 0)
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        else
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    }

    QTemporaryDir m_lockDir;
    QByteArray m_savedRuntime, m_savedTmp;
};

TEST_F(GrabboxRoleTest, AHeldLockEndsQuietlyAnUnusableOneIsAnErrorBox)
{
    // The lock's name carries the real user id.
    const QString lockName = QStringLiteral("Grabbox-%1.lock").arg(::getuid());
    struct Row
    {
        const char *name;
        std::function<void(const QString &dir)> prepare; // in a folder of its own
        SessionLockResult::State state;
        QString path; // relative to that folder
    };
    const Row rows[] = {
        {"a free lock in the runtime folder",
         [](const QString &dir) { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir)); }, SessionLockResult::Acquired,
         lockName},
        {"a lock file left by another user in the runtime folder",
         [&](const QString &dir) {
             qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
             writeFileBytes(dir + QLatin1Char('/') + lockName, "");
             makeForeign(dir + QLatin1Char('/') + lockName);
         },
         SessionLockResult::Unusable, lockName},
        {"no runtime folder: a private folder in the temporary folder",
         [](const QString &dir) {
             qunsetenv("XDG_RUNTIME_DIR");
             qputenv("TMPDIR", QFile::encodeName(dir));
         },
         SessionLockResult::Acquired, QStringLiteral("pelora-%1/").arg(::getuid()) + lockName},
        {"its folder made by another user in the temporary folder",
         [&](const QString &dir) {
             qunsetenv("XDG_RUNTIME_DIR");
             qputenv("TMPDIR", QFile::encodeName(dir));
             const QString folder = dir + QStringLiteral("/pelora-%1").arg(::getuid());
             ASSERT_TRUE(QDir().mkpath(folder));
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             // As root the folder gets another owner and the lock is expected to be Unusable. For
             // any other user it is only opened wide, and the lock is expected to be acquired.
             if (::geteuid() == 0)
                 makeForeign(folder);
             else
                 QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)); // open to all: ours is closed again
         },
         ::geteuid() == 0 ? SessionLockResult::Unusable : SessionLockResult::Acquired,
         ::geteuid() == 0 ? QStringLiteral("pelora-%1").arg(::getuid())
                          : QStringLiteral("pelora-%1/").arg(::getuid()) + lockName},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row works in a folder of its own, so files from an earlier row cannot affect the
        // next one.
        const QString dir = m_lockDir.path() + QStringLiteral("/case%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(dir));
        row.prepare(dir);
        const SessionLockResult first = acquireSessionLock("Grabbox");
        EXPECT_EQ(first.state, row.state) << first.reason;
        // The reported path is the lock file when the lock is acquired. In the root case of the
        // last row it is the foreign folder.
        EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(first.path)), dir + QLatin1Char('/') + row.path);
        if (first.state == SessionLockResult::Acquired) {
            // A second drop window ends at once, with no window and no box.
            EXPECT_EQ(acquireSessionLock("Grabbox").state, SessionLockResult::HeldElsewhere);
            EXPECT_EQ(runGrabboxRole(), 0);
            EXPECT_TRUE(m_messages.shown.empty());
            // Only rows whose lock lies in the per-user folder have a slash in their path.
            if (row.path.contains(QLatin1Char('/'))) {
                EXPECT_EQ(QFileInfo(dir + QStringLiteral("/pelora-%1").arg(::getuid())).permissions() & 0x0077, 0)
                    << "the private folder is closed to others";
            }
        } else {
            EXPECT_FALSE(first.reason.empty());
            // Cleared first, so only the role's own error is counted.
            m_messages.shown.clear();
            EXPECT_EQ(runGrabboxRole(), 1);
            ASSERT_EQ(m_messages.shown.size(), 1u);
            EXPECT_EQ(m_messages.shown[0].kind, MessageKind::Error);
            // The error message must contain the path that made the lock unusable.
            EXPECT_NE(m_messages.shown[0].text.find(first.path), std::string::npos) << m_messages.shown[0].text;
            EXPECT_EQ(runningWindow(), nullptr);
        }
        m_messages.shown.clear();
    }
    QApplication::setQuitOnLastWindowClosed(true);
}

} // namespace
