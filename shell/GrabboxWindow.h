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
class TPLR_ContentPackager;
class Tdm_Pelora;

inline constexpr const char *SectionMain = "Main";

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
MoveLimits ComputeMoveLimits(int screenWidth, int screenHeight, const std::optional<TaskbarRect> &taskbar);

// How close to an edge of the screen's available area a dragged window
// snaps onto it, in pixels.
inline constexpr int kSnapDistance = 10;
// The top-left corner of a window frame after snapping: each edge within
// `distance` of the same edge of `available` (inside or outside) lies on it.
QPoint SnapToScreenEdges(const QRect &frame, const QRect &available, int distance = kSnapDistance);

// What the window asks the desktop. Tests replace single entries.
struct GrabboxDesktop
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
void setGrabboxDesktop(GrabboxDesktop desktop);

class Tfrm_GrabboxMain : public QWidget
{
    Q_OBJECT

public:
    // Creates its data module first; a failure there throws.
    explicit Tfrm_GrabboxMain(QWidget *parent = nullptr);
    ~Tfrm_GrabboxMain() override;

    QAction *action(const char *name) const;
    Tdm_Pelora &dataModule() const { return *m_dm; }
    TPLR_ContentPackager &packager() const { return *m_packager; }
    // The window's opacity, 0 to 255.
    int AlphaBlendValue() const { return m_alphaBlendValue; }
    bool trayActive() const { return m_trayActive; }
    // The logo shows the drop picture.
    bool showsDropPicture() const { return m_showsDropPicture; }
    // "Clear Collected Items" waits for another window to release the
    // WorkPad lock (polling; the window stays usable meanwhile).
    bool clearWaiting() const { return m_clearWaiting; }

    // Handlers, as the events and actions run them.
    void FormActivate();
    void FormShow();
    void FormMouseDown(Qt::MouseButton button);
    void img_LogoClick();
    void img_LogoDblClick();
    void JvTrayIcon1Click(Qt::MouseButton button);
    void PopupMenu1Popup();
    void DropTextTarget1Enter();
    // One drop: a package file of what the data offers; the full path of
    // the file. Throws when the data cannot become a package.
    std::string DropTextTarget1Drop(const QMimeData &data);
    void Timer_AnimationTimer();
    void Timer_FadeOutTimer();
    void MovePelora(QAction *sender);
    void img_NavButtonMouseUp(int x);
    void StartDropAnimation();
    void StopDropAnimation();
    void AppDeactivate();
    // The session ends: the tray icon goes, then the window closes for good.
    void WMQueryEndSession();
    void WMEndSession();

    QLabel *img_Logo = nullptr;
    QLabel *img_NavButton = nullptr;
    QSystemTrayIcon *JvTrayIcon1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QTimer *Timer_Animation = nullptr;
    QTimer *Timer_FadeOut = nullptr;

signals:
    // The window closed for good (Exit or the session's end): the process ends.
    void finished();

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
    void dropEvent(QDropEvent *e) override;

private:
    void FormCreate();
    void FormDestroy();
    void createActions();
    void createMenu();
    void readSettings();
    void writeSettings();
    void activateForm();
    void setAlphaBlendValue(int value);
    void setLogo(bool dropPicture);
    void act_HideGrabboxExecute();
    void act_ExitExecute();
    void act_ClearCollectedExecute();
    void tryClearCollected();
    // Moves made by the program itself (settings, the move commands) are
    // placed exactly; only the user's moves snap.
    void place(const QPoint &topLeft);
    void dragTo(const QPoint &globalPos);

    std::unique_ptr<Tdm_Pelora> m_dm;
    std::unique_ptr<TPLR_ContentPackager> m_packager;
    GrabboxDesktop m_desktop;
    QHash<QString, QAction *> m_actions;
    int m_alphaBlendValue = 50;
    bool m_trayActive = false;
    bool m_showsDropPicture = false;
    bool m_clearWaiting = false;
    QDeadlineTimer m_clearDeadline;
    QTimer *m_clearPoll = nullptr;
    std::optional<QPoint> m_placedAt;
    bool m_snapping = false;
    // A drag of the window by its logo where the window system cannot move
    // it itself: the pointer's offset from the window's corner.
    std::optional<QPoint> m_dragOffset;
};

// The drop window of the Grabbox role, or nullptr after an error box that
// says why its data module could not be created.
std::unique_ptr<Tfrm_GrabboxMain> CreateGrabboxWindow();

// The Grabbox role: takes the session lock and runs the drop window. A lock
// held by a running drop window ends the process silently; a lock that
// cannot be used is an error box naming the file. The process's status.
int RunGrabboxRole();

// Runs the Grabbox role once its session lock is held: the drop window and
// the message loop until the window closes for good. The process's status.
int RunGrabboxWindow();
