#pragma once
// The drop window: the whole user interface of the Grabbox role. A small,
// always-on-top tool window showing a logo; whatever is dragged onto it
// becomes one drop package in the DropData folder, which editor processes
// import later. A tray icon and a popup menu start editor processes, empty
// the collected items, move the window to a screen edge and open the
// settings. The window fades while the application is idle and keeps its
// position, size and switches in section "Main" of the main INI file.
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QSystemTrayIcon;
class QTimer;
class ContentPackager;
class DataModule;

inline constexpr const char *sectionMain = "Main";

// A screen edge the taskbar reserves, as a rectangle in screen pixels (left,
// top, right, bottom; right and bottom exclusive).
struct TaskbarRect
{
    int l = 0, t = 0, r = 0, b = 0;
};

// The limits a window may be moved to on a screen of this size; a taskbar
// that does not hide itself takes its edge away.
struct MoveLimits
{
    int left = 0, top = 0, right = 0, bottom = 0;
};
MoveLimits computeMoveLimits(int screenWidth, int screenHeight, const std::optional<TaskbarRect> &taskbar);

// How close to an edge of the screen's available area a dragged window
// snaps onto it, in pixels.
inline constexpr int kSnapDistance = 10;
// The top-left corner of a window frame after snapping: each edge within
// `distance` of the same edge of `available` (inside or outside) lies on it.
QPoint snapToScreenEdges(const QRect &frame, const QRect &available, int distance = kSnapDistance);

// The top-left corner of a window frame brought back from a place that lies
// off every screen (a monitor that is gone): inside the available area
// nearest to it. A frame on any of the areas stays where it is.
QPoint bringOntoScreens(const QRect &frame, const QList<QRect> &availableAreas);

// What the window asks the desktop. Tests replace single entries.
struct DropWindowDesktop
{
    // A notification area exists, so the tray icon can be shown.
    std::function<bool()> trayAvailable;
    // The application has the focus.
    std::function<bool()> applicationActive;
    // The taskbar's rectangle; nothing when it hides itself or is unknown.
    std::function<std::optional<TaskbarRect>()> taskbar;
    std::function<void()> beep;
};
// The desktop of the windows created from now on; empty entries take the
// system's answer.
void setDropWindowDesktop(DropWindowDesktop desktop);

class DropWindow : public QWidget
{
    Q_OBJECT

public:
    // Opens the window at once; the data module and the tray icon are made
    // after its first paint (started(), or startFailed() after an error box
    // that says why).
    explicit DropWindow(QWidget *parent = nullptr);
    ~DropWindow() override;

    QAction *action(const char *name) const;
    DataModule &dataModule() const { return *m_dm; }
    ContentPackager &packager() const { return *m_packager; }
    // The window's opacity, 0 to 255.
    int alphaBlendValue() const { return m_alphaBlendValue; }
    bool trayActive() const { return m_trayActive; }
    // The data module and the tray icon are made.
    bool isStarted() const { return m_started && m_dm; }
    // The logo shows the drop picture.
    bool showsDropPicture() const { return m_showsDropPicture; }
    // "Clear Collected Items" waits for another window to release the
    // WorkPad lock (polling; the window stays usable meanwhile).
    bool clearWaiting() const { return m_clearWaiting; }

signals:
    // The window closed for good (Exit or the session's end): the process ends.
    void finished();
    // The data module and the tray icon are made.
    void started();
    // The data module could not be made (the user was told): the role ends.
    void startFailed();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private slots:
    // The window became active: it shows fully opaque again.
    void restoreOpacity();
    // The application lost the focus: the fading starts after a while.
    void startFading();
    // One step of the fading, down to its floor; stops once the window is
    // hidden, no longer fades or the application has the focus again.
    void fadeStep();
    // Launch Editor is enabled unless an editor runs.
    void updateLaunchEditor();
    // The strip of arrows over the logo: where it was released picks the edge.
    void moveByNavButton(int x);
    void stopDropAnimation();
    // The session ends: the tray icon goes first; the window then closes for
    // good.
    void removeTrayIcon();

private:
    // Stops the timers and the tray icon and frees the data module.
    void shutDown();
    void createActions();
    void createMenu();
    void readSettings();
    void writeSettings();
    void activateForm();
    void setAlphaBlendValue(int value);
    void setLogo(bool dropPicture);
    void hideDropWindow();
    void exitProgram();
    void clearCollected();
    void tryClearCollected();
    // Moves made by the program itself (settings, the move commands) are
    // placed exactly; only the user's moves snap.
    void place(const QPoint &topLeft);
    // A press on the window or its logo: any button but the right one
    // starts a drag of the window.
    void startDrag(Qt::MouseButton button);
    void dragTo(const QPoint &globalPos);
    void endDrag();
    // One of the four move commands: the window goes to that screen edge.
    void moveToEdge(QAction *sender);
    // Something is dragged over the window: it comes to the front.
    void bringToFront();
    // One drop: a package file of what the data offers; the full path of
    // the file. Throws when the data cannot become a package.
    std::string packageDrop(const QMimeData &data);
    void startDropAnimation();
    // Makes what the first paint does not need, once.
    void completeStart();
    // The data module exists, made now if the first paint has not come yet.
    bool dataModuleReady();

    QLabel *m_logo = nullptr;
    QLabel *m_navButton = nullptr;
    // Shown while a drag that offers only a move hovers over the window;
    // made when first needed.
    QLabel *m_moveHint = nullptr;
    void showMoveHint(bool show);
    bool acceptDrop(QDropEvent *e);
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_popupMenu = nullptr;
    QTimer *m_animationTimer = nullptr;
    QTimer *m_fadeOutTimer = nullptr;

    std::unique_ptr<DataModule> m_dm;
    std::unique_ptr<ContentPackager> m_packager;
    DropWindowDesktop m_desktop;
    QHash<QString, QAction *> m_actions;
    int m_alphaBlendValue = 50;
    bool m_trayActive = false;
    // m_trayActive holds the desktop's answer.
    bool m_trayKnown = false;
    bool m_started = false;
    bool m_showsDropPicture = false;
    bool m_clearWaiting = false;
    QDeadlineTimer m_clearDeadline;
    QTimer *m_clearPoll = nullptr;
    // Where the frame was asked to be when the window was last shown, until
    // the window manager has placed it; a saved place that lay off every
    // screen was brought back.
    std::optional<QPoint> m_requestedFrame;
    bool m_broughtBack = false;
    bool m_watchingExpose = false;
    // A move of the program's own or a snap is under way: it does not snap.
    bool m_snapping = false;
    // The user drags the window by its logo (its moves snap to the screen's
    // edges): the pointer's offset from the frame's corner.
    std::optional<QPoint> m_dragOffset;
};

// The drop window of the Grabbox role, or nullptr after an error box that
// says why its data module could not be created.
std::unique_ptr<DropWindow> createDropWindow();

// The Grabbox role: takes the session lock and runs the drop window. A lock
// held by a running drop window ends the process silently; a lock that
// cannot be used is an error box naming the file. The process's status.
int runGrabboxRole();

// Runs the Grabbox role once its session lock is held: the drop window and
// the message loop until the window closes for good. The process's status.
int runDropWindow();
