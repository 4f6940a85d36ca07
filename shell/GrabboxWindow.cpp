/*
 * Runs the grab box, a small window that stays on top of other windows and takes copy or link
 * drops. For each drop it builds and saves a content package and posts a grabbox-drop event to a
 * Tfrm_PeloraMain window of this process. While the drop picture shows it can beep, and after the
 * program has been idle for a while it fades the window. The window snaps to screen edges when the
 * user moves it, and the arrow commands move it to a side of the screen, clear of the taskbar.
 * While a tray icon exists, closing only hides the window. Settings are read from the ini file at
 * creation and written only when the window really ends. RunGrabboxRole takes the session lock and
 * then runs the event loop until the window emits finished.
 */
#include "shell/GrabboxWindow.h"

#include "foundation/AppPaths.h"
#include "foundation/ContentPackager.h"
#include "foundation/DropData.h"
#include "foundation/Schema.h"
#include "foundation/uconst_PLR.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/Cp1252.h"
#include "platform/ErrorHandling.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/SessionLock.h"
#include "platform/SqliteDatabase.h"
#include "shell/DropMime.h"
#include "shell/Startup.h"
#include "store_publishing/BlogManager.h"
#include "store_publishing/DataModule.h"
#include "store_publishing/WorkPad.h"
#include "store_publishing/ui/PublishersDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

namespace {

// One row of the command table. The defaults let most rows give only a name and a caption: no
// shortcut, not checkable, unchecked and visible.
struct GrabboxActionSpec
{
    const char *name;
    const char *caption;
    const char *shortcut = "";  // portable text of QKeySequence
    bool checkable = false;
    bool checked = false;
    bool visible = true;
};

// The window's command table, in the order of its action list.
constexpr GrabboxActionSpec kGrabboxActions[] = {
    {"act_NewPost", "New Post..."},
    {"act_PostCollected", "Post Collected Items..."},
    {"act_ClearCollected", "Clear Collected Items"},
    {"act_Move_Left", "Left", "Left"},
    {"act_Move_Right", "Right", "Right"},
    {"act_Move_Top", "Top", "Up"},
    {"act_Move_Bottom", "Bottom", "Down"},
    {"act_BeepOnDrop", "Beep On Drop", "", true, true},
    {"act_FadeWhenNotUsed", "Fade when idle", "", true, true},
    {"act_ShowNavButtons", "Show Nav Button", "", true, true, false},
    {"act_ConfigurePelora", "Pelora..."},
    {"act_EditPublishers", "Publishers..."},
    {"act_EditProxyServer", "Proxy Server..."},
    {"act_PeloraWebsite", "Pelora Website"},
    {"act_HideGrabbox", "Hide Grab box", "", true, false},
    {"act_LaunchPelora", "Launch Pelora...", "", false, false, false},
    {"act_Exit", "Exit Pelora"},
};

// The window's default size in pixels, and the size primaryScreenSize falls back to when there is
// no screen.
constexpr int kLogoWidth = 160;
constexpr int kLogoHeight = 64;
// The arrow strip is 41 by 11 pixels: four 10-pixel cells and a spare pixel, which is what
// img_NavButtonMouseUp splits by.
constexpr int kNavWidth = 41;
constexpr int kNavHeight = 11;
// How long, in milliseconds, the drop picture stays before the idle picture returns.
constexpr int kAnimationInterval = 250;
// Milliseconds of inactivity before fading starts. After that the timer ticks every
// kFadeStepInterval and lowers the opacity by kFadeStep.
constexpr int kFadeDelay = 10000;
constexpr int kFadeStepInterval = 55;
constexpr int kFadeStep = 5;
// Fading stops at this opacity (on a 0 to 255 scale). From 255 that takes 36 steps of 5, so about
// 36 × 55 = 1980 ms.
constexpr int kFadeFloor = 75;

// Holds the hooks given to setGrabboxDesktop. It starts empty, so by default completedDesktop
// fills every hook.
GrabboxDesktop &desktopOverride()
{
    static GrabboxDesktop desktop;
    return desktop;
}

QSize primaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(kLogoWidth, kLogoHeight);
}

// The desktop's panels reserve the part of the screen outside its available
// area; the widest such strip stands for the taskbar. A panel that hides
// itself reserves nothing, which is the auto-hidden taskbar.
std::optional<TaskbarRect> systemTaskbar()
{
    // Offsets are taken from the screen geometry, so the returned rectangle is relative to the
    // screen's own top-left corner.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRect g = screen->geometry();
    const QRect a = screen->availableGeometry();
    const int w = g.width(), h = g.height();
    // Example: a 1920×1080 screen whose available area is 1920×1040 at the top. Then bottom = 1079
    // − 1039 = 40 and the other three sides are 0, so the result is {0, 1040, 1920, 1080}. When
    // two sides are equally wide, bottom wins, then top, then left.
    const int bottom = g.bottom() - a.bottom(), top = a.top() - g.top();
    const int left = a.left() - g.left(), right = g.right() - a.right();
    const int widest = std::max({bottom, top, left, right});
    if (widest <= 0)
        return std::nullopt;
    if (widest == bottom)
        return TaskbarRect{0, h - bottom, w, h};
    if (widest == top)
        return TaskbarRect{0, 0, w, top};
    if (widest == left)
        return TaskbarRect{0, 0, left, h};
    return TaskbarRect{w - right, 0, w, h};
}

// Copies the override and fills each hook it left unset with the system service. A test can
// therefore replace any subset of the hooks.
GrabboxDesktop completedDesktop()
{
    GrabboxDesktop d = desktopOverride();
    if (!d.trayAvailable)
        d.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!d.applicationActive)
        d.applicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    if (!d.taskbar)
        d.taskbar = systemTaskbar;
    if (!d.beep)
        d.beep = [] { QApplication::beep(); };
    return d;
}

// The pictures of the window are drawn here rather than shipped as files.
QPixmap drawPicture(QSize size, QColor top, QColor bottom, const QString &text)
{
    // Draws a rounded rectangle with a top-to-bottom gradient. The corner radius is a sixth of the
    // shorter side, and the bold caption is a fifth of the height in pixels, but never under 8.
    // For 320×128 that gives a radius of 21 and a 25-pixel font.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.setBrush(gradient);
    p.setPen(QPen(bottom.darker(140), 2));
    const int radius = std::min(size.width(), size.height()) / 6;
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), radius, radius);
    if (!text.isEmpty()) {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(std::max(8, size.height() / 5));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
    return pixmap;
}

// Drawn at 320×128; img_Logo scales its contents to whatever size the window has.
QPixmap idlePicture() { return drawPicture({320, 128}, QColor(0x4f, 0x8f, 0xe0), QColor(0x1c, 0x4a, 0x9c), QStringLiteral("Drop Content Here")); }
QPixmap dropPicture() { return drawPicture({105, 105}, QColor(0xf0, 0x60, 0x50), QColor(0xa8, 0x1c, 0x14), QStringLiteral("Got it")); }

// Four arrows in 10-pixel cells: left, up, down, right, as the strip's
// sections move the window.
QPixmap navPicture()
{
    // The arrows span x 2–8, 11.5–19.5, 22.5–29.5 and 33–39, so each stays inside the cell that
    // img_NavButtonMouseUp maps to the same direction.
    QPixmap pixmap(kNavWidth, kNavHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1c, 0x4a, 0x9c));
    const QPolygonF left({QPointF(2, 5.5), QPointF(8, 1.5), QPointF(8, 9.5)});
    const QPolygonF up({QPointF(15.5, 1.5), QPointF(19.5, 9.5), QPointF(11.5, 9.5)});
    const QPolygonF down({QPointF(22.5, 1.5), QPointF(29.5, 1.5), QPointF(26, 9.5)});
    const QPolygonF right({QPointF(39, 5.5), QPointF(33, 1.5), QPointF(33, 9.5)});
    for (const QPolygonF &arrow : {left, up, down, right})
        p.drawPolygon(arrow);
    return pixmap;
}

} // namespace

// Only windows made after this call see the hooks, because the constructor copies them once
// through completedDesktop.
void setGrabboxDesktop(GrabboxDesktop desktop) { desktopOverride() = std::move(desktop); }

// Each axis is snapped on its own. On an axis, the near edge (left or top) wins when both edges
// are within the distance. Example with a distance of 10: a 160-wide frame at x = 7 on an
// available area starting at 0 moves to x = 0; at x = 1755 its right edge is 1915, 5 from 1920, so
// it moves to x = 1760.
QPoint SnapToScreenEdges(const QRect &frame, const QRect &available, int distance)
{
    QPoint p = frame.topLeft();
    const int right = frame.x() + frame.width(), bottom = frame.y() + frame.height();
    const int availRight = available.x() + available.width(), availBottom = available.y() + available.height();
    if (std::abs(frame.x() - available.x()) <= distance)
        p.setX(available.x());
    else if (std::abs(right - availRight) <= distance)
        p.setX(availRight - frame.width());
    if (std::abs(frame.y() - available.y()) <= distance)
        p.setY(available.y());
    else if (std::abs(bottom - availBottom) <= distance)
        p.setY(availBottom - frame.height());
    return p;
}

// Starts with the whole screen, using inclusive right and bottom pixels, and pulls in the one side
// the taskbar covers. The taskbar's position is read from its rectangle. A rectangle starting at
// the origin is a left bar when taller than wide, otherwise a top bar; one starting lower on the
// left edge is a bottom bar; anything else is a right bar. Example: {0, 1040, 1920, 1080} on
// 1920×1080 gives bottom = 1079 − 40 = 1039.
MoveLimits ComputeMoveLimits(int screenWidth, int screenHeight, const std::optional<TaskbarRect> &taskbar)
{
    MoveLimits m{0, 0, screenWidth - 1, screenHeight - 1};
    if (!taskbar)
        return m;
    const TaskbarRect &r = *taskbar;
    if (r.l == r.t && r.r < r.b)
        m.left = r.r - r.l;
    else if (r.l == r.t)
        m.top = r.b - r.t;
    else if (r.l < r.t)
        m.bottom = screenHeight - 1 - (r.b - r.t);
    else
        m.right = screenWidth - 1 - (r.r - r.l);
    return m;
}

// Actions and the menu are made before the tray icon, which uses PopupMenu1. FormCreate comes last
// because it triggers actions and uses the timers and the tray icon.
Tfrm_GrabboxMain::Tfrm_GrabboxMain(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_desktop(completedDesktop())
{
    setObjectName(QStringLiteral("frm_GrabboxMain"));
    setWindowTitle(QStringLiteral("Drop Content Here"));

    img_Logo = new QLabel(this);
    img_Logo->setObjectName(QStringLiteral("img_Logo"));
    img_Logo->setScaledContents(true);
    // The logo is resized to cover the whole window, so mouse input on the window mostly reaches
    // eventFilter through this label.
    img_Logo->installEventFilter(this);

    img_NavButton = new QLabel(this);
    img_NavButton->setObjectName(QStringLiteral("img_NavButton"));
    img_NavButton->setFixedSize(kNavWidth, kNavHeight);
    img_NavButton->setPixmap(navPicture());
    img_NavButton->setAttribute(Qt::WA_TranslucentBackground);
    img_NavButton->installEventFilter(this);

    Timer_Animation = new QTimer(this);
    Timer_Animation->setObjectName(QStringLiteral("Timer_Animation"));
    Timer_Animation->setInterval(kAnimationInterval);
    connect(Timer_Animation, &QTimer::timeout, this, [this] { guarded([this] { Timer_AnimationTimer(); }); });
    Timer_FadeOut = new QTimer(this);
    Timer_FadeOut->setObjectName(QStringLiteral("Timer_FadeOut"));
    Timer_FadeOut->setInterval(kFadeDelay);
    connect(Timer_FadeOut, &QTimer::timeout, this, [this] { guarded([this] { Timer_FadeOutTimer(); }); });
    // A single-shot retry for the WorkPad lock. tryClearCollected starts it again after every
    // failed attempt until the deadline passes.
    m_clearPoll = new QTimer(this);
    m_clearPoll->setSingleShot(true);
    m_clearPoll->setInterval(100);
    connect(m_clearPoll, &QTimer::timeout, this, [this] { guarded([this] { tryClearCollected(); }); });

    createActions();
    createMenu();

    JvTrayIcon1 = new QSystemTrayIcon(this);
    JvTrayIcon1->setObjectName(QStringLiteral("JvTrayIcon1"));
    JvTrayIcon1->setContextMenu(PopupMenu1);
    JvTrayIcon1->setToolTip(QStringLiteral("Pelora Grabbox"));
    // A single or double click on the tray icon takes the same path as a left click, which toggles
    // the hide command.
    connect(JvTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        guarded([this, reason] {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                JvTrayIcon1Click(Qt::LeftButton);
            else if (reason == QSystemTrayIcon::MiddleClick)
                JvTrayIcon1Click(Qt::MiddleButton);
        });
    });

    try {
        FormCreate();
    } catch (...) {
        // No destructor runs for a window that was never made: undo what
        // the creation registered before it failed.
        FormDestroy();
        // Rethrown so that CreateGrabboxWindow can report the failure and return null.
        throw;
    }
}

// FormDestroy also runs for a window whose FormCreate failed part-way. The timers and the tray
// icon exist before FormCreate, and the m_dm check skips the unregistering when the data module
// was never made.
Tfrm_GrabboxMain::~Tfrm_GrabboxMain() { FormDestroy(); }

// Returns null for a name missing from kGrabboxActions. Callers use the result directly, so each
// name they pass must be in the table.
QAction *Tfrm_GrabboxMain::action(const char *name) const { return m_actions.value(QLatin1String(name)); }

void Tfrm_GrabboxMain::createActions()
{
    // Each row becomes an action owned by the window and stored under its object name for
    // action().
    for (const GrabboxActionSpec &spec : kGrabboxActions) {
        auto *a = new QAction(QString::fromLatin1(spec.caption), this);
        a->setObjectName(QLatin1String(spec.name));
        // An empty shortcut text means no shortcut. Otherwise the text is parsed in portable form,
        // such as "Left" or "Up".
        if (*spec.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
        a->setCheckable(spec.checkable);
        a->setChecked(spec.checked);
        a->setVisible(spec.visible);
        m_actions.insert(a->objectName(), a);
        addAction(a);  // the arrow keys work wherever the focus is in the window
    }
    FillActionHints(actions());

    // Connects an action's triggered signal to its handler, run through guarded like every other
    // entry from the event loop.
    auto bind = [this](const char *name, std::function<void()> handler) {
        connect(action(name), &QAction::triggered, this, [handler = std::move(handler)] { guarded(handler); });
    };
    // New Post and Post Collected both launch the editor through the data module. They differ only
    // in the start mode they pass.
    bind("act_NewPost", [this] { m_dm->LaunchEditor(kStartBlank); });
    bind("act_PostCollected", [this] { m_dm->LaunchEditor(kStartCompose); });
    bind("act_ClearCollected", [this] { act_ClearCollectedExecute(); });
    for (const char *name : {"act_Move_Left", "act_Move_Right", "act_Move_Top", "act_Move_Bottom"})
        bind(name, [this, name] { MovePelora(action(name)); });
    // Toggling the fade option brings the window back to full opacity and stops any fade. The next
    // deactivation starts the countdown again if the option is checked.
    bind("act_FadeWhenNotUsed", [this] { activateForm(); });
    bind("act_ShowNavButtons", [this] { img_NavButton->setVisible(action("act_ShowNavButtons")->isChecked()); });
    bind("act_ConfigurePelora", [this] { m_dm->Configure(0); });
    // Without a blog manager, these commands do nothing.
    bind("act_EditPublishers", [] {
        if (PLRBlogManager)
            PLRBlogManager->ConfigurePublishers();
    });
    bind("act_EditProxyServer", [] {
        if (PLRBlogManager)
            PLRBlogManager->ConfigureProxy();
    });
    bind("act_PeloraWebsite", [] { ShellOpen(PeloraWebSite); });
    bind("act_HideGrabbox", [this] { act_HideGrabboxExecute(); });
    // This action is hidden and not in the menu; PopupMenu1Popup keeps it enabled only while the
    // program is not already running.
    bind("act_LaunchPelora", [] { StartProgram(AppPath + ExeFileName, {}); });
    bind("act_Exit", [this] { act_ExitExecute(); });
}

void Tfrm_GrabboxMain::createMenu()
{
    // The same menu serves both the tray icon and a right-click on the window.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(action("act_NewPost"));
    PopupMenu1->addAction(action("act_PostCollected"));
    PopupMenu1->addAction(action("act_ClearCollected"));
    PopupMenu1->addSeparator();
    QMenu *move = PopupMenu1->addMenu(QStringLiteral("Move"));
    for (const char *name : {"act_Move_Left", "act_Move_Right", "act_Move_Top", "act_Move_Bottom"})
        move->addAction(action(name));
    PopupMenu1->addSeparator();
    QMenu *configure = PopupMenu1->addMenu(QStringLiteral("Configure"));
    for (const char *name : {"act_BeepOnDrop", "act_FadeWhenNotUsed", "act_ShowNavButtons", "act_ConfigurePelora",
                             "act_EditPublishers", "act_EditProxyServer"})
        configure->addAction(action(name));
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(action("act_PeloraWebsite"));
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(action("act_HideGrabbox"));  // its entry shows the check
    PopupMenu1->addAction(action("act_Exit"));
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { guarded([this] { PopupMenu1Popup(); }); });
}

void Tfrm_GrabboxMain::FormCreate()
{
    // The data module comes first: the publishing dialogs, the clear command and the editor
    // launches all use it.
    m_dm = std::make_unique<Tdm_Pelora>();
    RegisterPublishingDialogs(m_dm->Database());
    // Packages of dropped files have their files uploaded as they are
    // imported, through the blog manager's upload dialogs.
    SetWorkPadUploader([](std::vector<std::string> &lines) {
        if (PLRBlogManager)
            PLRBlogManager->UploadFiles(lines);
    });

    // When the application becomes active the window returns to full opacity; any other state
    // starts the fade countdown.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        guarded([this, state] {
            if (state == Qt::ApplicationActive)
                FormActivate();
            else
                AppDeactivate();
        });
    });
#if QT_CONFIG(sessionmanager)
    // At session end the tray icon is dropped first, so close() ends the program and saves
    // settings instead of only hiding.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
        guarded([this] {
            WMQueryEndSession();
            WMEndSession();
        });
    });
#endif

    m_packager = std::make_unique<TPLR_ContentPackager>();
    setAcceptDrops(true);

    // The default size is set before readSettings, whose default top position is derived from the
    // window height: 1080 − 64 − 50 = 966 on a 1080-pixel screen.
    resize(kLogoWidth, kLogoHeight);
    setLogo(false);

    readSettings();

    // Falls back to the drawn idle picture when the application has no icon.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(idlePicture());
    setWindowIcon(icon);
    JvTrayIcon1->setIcon(icon);
    // Without a notification area the tray icon could never bring a hidden
    // window back: the window then stays shown, and closing it ends the
    // program as Exit does.
    QAction *hide = action("act_HideGrabbox");
    m_trayActive = m_desktop.trayAvailable();
    if (m_trayActive)
        JvTrayIcon1->show();
    else
        hide->setChecked(true);

    img_NavButton->hide();

    // A check action flips before its handler: the window opens shown with
    // "Hide Grab box" unchecked when GrabboxVisible was true, hidden with it
    // checked when it was false.
    hide->trigger();
    // With no tray, the hide command is disabled so the window can never be hidden with nothing to
    // bring it back. The check is forced above, so the trigger always shows the window.
    hide->setEnabled(m_trayActive);
}

void Tfrm_GrabboxMain::FormDestroy()
{
    // Timers are stopped so none fires into a window being taken apart. The waiting flag is
    // cleared so a clear command is not left blocked.
    Timer_Animation->stop();
    Timer_FadeOut->stop();
    m_clearPoll->stop();
    m_clearWaiting = false;
    JvTrayIcon1->hide();
    m_packager.reset();
    if (m_dm) {
        // Undoes what FormCreate registered, before the data module is destroyed.
        SetWorkPadUploader({});
        UnregisterPublishingDialogs();
        m_dm.reset();
    }
}

// Positions outside the screen are clamped: a negative top or left becomes 0, a top below the
// screen height gets its default back, and a left beyond the screen width becomes 0. A width or
// height under 20 falls back to the logo size.
void Tfrm_GrabboxMain::readSettings()
{
    const QSize screen = primaryScreenSize();
    const int windowHeight = height();
    const IniFile ini(toQtPath(AppIniFileName));
    int top = ini.readInteger(SectionMain, "Top", screen.height() - windowHeight - 50);
    int left = ini.readInteger(SectionMain, "Left", 0);
    int w = ini.readInteger(SectionMain, "Width", width());
    int h = ini.readInteger(SectionMain, "Height", windowHeight);
    if (top < 0)
        top = 0;
    if (top > screen.height())
        top = screen.height() - windowHeight - 50;
    if (left < 0)
        left = 0;
    if (left > screen.width())
        left = 0;
    if (w < 20)
        w = kLogoWidth;
    if (h < 20)
        h = kLogoHeight;
    place(QPoint(left, top));
    resize(w, h);
    action("act_BeepOnDrop")->setChecked(ini.readBool(SectionMain, "BeepOnDrop", true));
    // Stores the visibility flag as the hide check. The flip made by the trigger at the end of
    // FormCreate turns it into the real hide state; writeSettings stores the inverse for the same
    // reason.
    action("act_HideGrabbox")->setChecked(ini.readBool(SectionMain, "GrabboxVisible", true));
    action("act_FadeWhenNotUsed")->setChecked(ini.readBool(SectionMain, "FadeGrabbox", true));
}

// Called only from closeEvent when the window really ends, not when it just hides to the tray.
void Tfrm_GrabboxMain::writeSettings()
{
    IniFile ini(toQtPath(AppIniFileName));
    ini.writeInteger(SectionMain, "Top", y());
    ini.writeInteger(SectionMain, "Left", x());
    ini.writeInteger(SectionMain, "Width", width());
    ini.writeInteger(SectionMain, "Height", height());
    ini.writeBool(SectionMain, "BeepOnDrop", action("act_BeepOnDrop")->isChecked());
    ini.writeBool(SectionMain, "GrabboxVisible", !action("act_HideGrabbox")->isChecked());
    ini.writeBool(SectionMain, "FadeGrabbox", action("act_FadeWhenNotUsed")->isChecked());
}

// Maps the 0 to 255 value onto Qt's opacity range of 0.0 to 1.0, so the fade floor of 75 is about
// 0.29.
void Tfrm_GrabboxMain::setAlphaBlendValue(int value)
{
    m_alphaBlendValue = value;
    setWindowOpacity(value / 255.0);
}

// Records which picture shows and redraws it each time; img_Logo scales it to the window.
void Tfrm_GrabboxMain::setLogo(bool drop)
{
    m_showsDropPicture = drop;
    img_Logo->setPixmap(drop ? dropPicture() : idlePicture());
}

void Tfrm_GrabboxMain::activateForm()
{
    activateWindow();
    FormActivate();
}

// Ends any fade. AppDeactivate starts the countdown again on the next deactivation.
void Tfrm_GrabboxMain::FormActivate()
{
    setAlphaBlendValue(255);
    Timer_FadeOut->stop();
}

void Tfrm_GrabboxMain::FormShow() { activateForm(); }

void Tfrm_GrabboxMain::FormMouseDown(Qt::MouseButton button)
{
    // The right button opens the popup menu; a window move started by the
    // same press would take the pointer away from it on this system.
    if (button == Qt::RightButton)
        return;
    QWindow *w = windowHandle();
    if (w && w->startSystemMove())
        return;
    // The window system cannot move it (no window manager, or a platform
    // without that service): the window follows the pointer itself.
    m_dragOffset = QCursor::pos() - pos();
}

void Tfrm_GrabboxMain::img_LogoClick() { activateForm(); }

// A double click on the logo composes a post from the collected items.
void Tfrm_GrabboxMain::img_LogoDblClick() { action("act_PostCollected")->trigger(); }

void Tfrm_GrabboxMain::JvTrayIcon1Click(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        action("act_HideGrabbox")->trigger();
}

// Runs each time the menu opens, so the launch command is enabled only while no process with that
// executable name is running.
void Tfrm_GrabboxMain::PopupMenu1Popup()
{
    action("act_LaunchPelora")->setEnabled(!IsProgramRunning(ExeFileName));
}

// Raising and restoring opacity happen on drag enter, even when the drop is then refused.
void Tfrm_GrabboxMain::DropTextTarget1Enter()
{
    raise();
    activateForm();
}

// The animation starts before the data is read, so the user gets feedback even when packaging
// throws. Exceptions go on to dropEvent, and the result is the path of the saved package.
std::string Tfrm_GrabboxMain::DropTextTarget1Drop(const QMimeData &data)
{
    StartDropAnimation();
    const DroppedItem item = ExtractDroppedData(DroppedFormatsFromMime(data));
    const std::string file = m_packager->SavePackage(m_packager->BuildPackage(
        item.itemType, item.title, item.previewText, item.sourceURL, item.itemURL, item.keyWords, item.content));
    // Only a main window that neither role of the program creates listens;
    // within this process that is a top-level widget of that class.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("Tfrm_PeloraMain")) {
            // Posted rather than sent, so the main window handles it from its own event loop. Only
            // the first matching window is told.
            QCoreApplication::postEvent(w, new QEvent(static_cast<QEvent::Type>(WM_PLR_GrabboxDrop)));
            break;
        }
    return file;
}

void Tfrm_GrabboxMain::Timer_AnimationTimer() { StopDropAnimation(); }

void Tfrm_GrabboxMain::StartDropAnimation()
{
    setLogo(true);
    if (action("act_BeepOnDrop")->isChecked())
        m_desktop.beep();
    // A timer already running keeps its time: a second drop within the
    // animation ends with the first one's.
    if (!Timer_Animation->isActive())
        Timer_Animation->start();
}

void Tfrm_GrabboxMain::StopDropAnimation()
{
    Timer_Animation->stop();
    setLogo(false);
}

// The interval is reset to the full delay because Timer_FadeOutTimer shortens it to the step
// interval once fading starts.
void Tfrm_GrabboxMain::AppDeactivate()
{
    // Setting the interval restarts a running timer only when it changes.
    if (Timer_FadeOut->interval() != kFadeDelay)
        Timer_FadeOut->setInterval(kFadeDelay);
    // The countdown starts only when it is not already running, so repeated deactivations do not
    // push the fade back.
    if (isVisible() && action("act_FadeWhenNotUsed")->isChecked() && !Timer_FadeOut->isActive())
        Timer_FadeOut->start();
}

// The first tick after the idle delay switches the timer to 55-millisecond steps, and each tick
// lowers the opacity by 5. A tick that sees the window hidden or the option off stops the timer
// and restores full opacity. A tick at or below 75 stops the timer and leaves the window faded.
void Tfrm_GrabboxMain::Timer_FadeOutTimer()
{
    if (!isVisible() || !action("act_FadeWhenNotUsed")->isChecked()) {
        Timer_FadeOut->stop();
        setAlphaBlendValue(255);
    } else if (m_desktop.applicationActive()) {
        // Active again without an activation of the window: wait.
    } else if (m_alphaBlendValue <= kFadeFloor) {
        Timer_FadeOut->stop();
    } else {
        if (Timer_FadeOut->interval() != kFadeStepInterval)
            Timer_FadeOut->setInterval(kFadeStepInterval);
        setAlphaBlendValue(m_alphaBlendValue - kFadeStep);
    }
}

// The limits come from the primary screen and the taskbar hook. The frame size keeps the whole
// frame inside them, and the other coordinate is kept. Example: with a 40-pixel bottom taskbar on
// a 1080-pixel screen, Bottom puts the window at y = 1039 − frame height.
void Tfrm_GrabboxMain::MovePelora(QAction *sender)
{
    const QSize screen = primaryScreenSize();
    const MoveLimits limits = ComputeMoveLimits(screen.width(), screen.height(), m_desktop.taskbar());
    const QRect frame = frameGeometry();
    if (sender == action("act_Move_Left"))
        place(QPoint(limits.left, y()));
    else if (sender == action("act_Move_Right"))
        place(QPoint(limits.right - frame.width(), y()));
    else if (sender == action("act_Move_Bottom"))
        place(QPoint(x(), limits.bottom - frame.height()));
    else if (sender == action("act_Move_Top"))
        place(QPoint(x(), limits.top));
}

// Records the target so moveEvent does not snap a position the program chose on purpose.
void Tfrm_GrabboxMain::place(const QPoint &topLeft)
{
    m_placedAt = topLeft;
    move(topLeft);
}

// Acts only during the fallback drag that FormMouseDown set up.
void Tfrm_GrabboxMain::dragTo(const QPoint &globalPos)
{
    if (m_dragOffset)
        move(globalPos - *m_dragOffset);
}

// Snaps positions the user produced. m_snapping stops the move() below from snapping again. A
// position other than the placed one clears the mark, so later user moves snap again.
void Tfrm_GrabboxMain::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    if (m_snapping || (m_placedAt && *m_placedAt == pos()))
        return;
    m_placedAt.reset();
    const QScreen *s = screen();
    if (!s)
        return;
    const QRect frame = frameGeometry();
    const QPoint snapped = SnapToScreenEdges(frame, s->availableGeometry());
    if (snapped == frame.topLeft())
        return;
    m_snapping = true;
    move(snapped);
    m_snapping = false;
}

// Cells match the arrows: x 0–10 is Left, 11–20 is Top, 21–30 is Bottom and 31 or more is Right.
// For example, a release at x = 25 moves the window to the bottom.
void Tfrm_GrabboxMain::img_NavButtonMouseUp(int x)
{
    const char *name = x <= 10 ? "act_Move_Left" : x <= 20 ? "act_Move_Top" : x <= 30 ? "act_Move_Bottom" : "act_Move_Right";
    action(name)->trigger();
}

void Tfrm_GrabboxMain::act_HideGrabboxExecute()
{
    if (action("act_HideGrabbox")->isChecked())
        hide();
    else
        show();
}

// Clearing m_trayActive before close() makes closeEvent end the program instead of hiding to the
// tray.
void Tfrm_GrabboxMain::act_ExitExecute()
{
    JvTrayIcon1->hide();
    m_trayActive = false;
    close();
}

// The deadline is set once per command, so polling stops kWorkPadLockWaitMs after the first
// attempt.
void Tfrm_GrabboxMain::act_ClearCollectedExecute()
{
    if (m_clearWaiting)
        return;  // the earlier command still waits for the lock
    m_clearDeadline = QDeadlineTimer(kWorkPadLockWaitMs);
    tryClearCollected();
}

void Tfrm_GrabboxMain::tryClearCollected()
{
    // An editor composing the same items holds the WorkPad lock, perhaps
    // across its upload dialogs: the window polls for it from the event
    // loop, so menus and drops keep working, and asks after a while.
    std::unique_ptr<WorkPadLock> lock = WorkPadLock::tryAcquire(*m_dm);
    if (!lock) {
        if (!m_clearDeadline.hasExpired()) {
            m_clearWaiting = true;
            m_clearPoll->start();
            return;
        }
        // The user is asked only after the deadline. Retry calls act_ClearCollectedExecute, which
        // sets a fresh deadline because the waiting flag is already cleared.
        m_clearWaiting = false;
        const MsgResult answer = messageDlg(MsgKind::Warning,
                                            "Another Pelora window is composing the collected items.\r\n\r\n"
                                            "Retry to wait for it again, or Cancel to keep the items.",
                                            MbRetry | MbCancel);
        if (answer == MsgResult::Retry)
            act_ClearCollectedExecute();
        return;
    }
    // The lock is held through the discard and goes out of scope at the end of the function.
    m_clearWaiting = false;
    try {
        DiscardCollectedItems(*m_dm);
    } catch (...) {
        messageDlg(MsgKind::Error,
                   "Unable to clear the collected items.\r\n\r\n" + DescribeFailure(std::current_exception()));
    }
}

// Dropping the tray icon here makes the close that follows end the program and save settings.
void Tfrm_GrabboxMain::WMQueryEndSession()
{
    JvTrayIcon1->hide();
    m_trayActive = false;
}

void Tfrm_GrabboxMain::WMEndSession() { close(); }

// The window's own activation also restores full opacity; the event is still passed on to the base
// class.
bool Tfrm_GrabboxMain::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        guarded([this] { FormActivate(); });
    return QWidget::event(e);
}

bool Tfrm_GrabboxMain::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == img_Logo) {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            const auto *me = static_cast<QMouseEvent *>(e);
            guarded([this, me] {
                // FormMouseDown measures from the cursor. The offset is then recomputed from the
                // press event's exact global position.
                FormMouseDown(me->button());
                if (m_dragOffset)
                    m_dragOffset = me->globalPosition().toPoint() - pos();
            });
            break;
        }
        case QEvent::MouseMove: {
            const auto *me = static_cast<QMouseEvent *>(e);
            if (me->buttons() & Qt::LeftButton)
                guarded([this, me] { dragTo(me->globalPosition().toPoint()); });
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto *me = static_cast<QMouseEvent *>(e);
            m_dragOffset.reset();
            // A release counts as a click only when it is inside the logo, so a press dragged off
            // the logo does not activate the window.
            if (me->button() == Qt::LeftButton && img_Logo->rect().contains(me->position().toPoint()))
                guarded([this] { img_LogoClick(); });
            break;
        }
        // Double clicks and context menu requests on the logo are consumed here, so the window's
        // own handlers never see them.
        case QEvent::MouseButtonDblClick:
            guarded([this] { img_LogoDblClick(); });
            return true;
        case QEvent::ContextMenu:
            PopupMenu1->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
            return true;
        default:
            break;
        }
    } else if (watched == img_NavButton && e->type() == QEvent::MouseButtonRelease) {
        const int x = static_cast<QMouseEvent *>(e)->position().toPoint().x();
        guarded([this, x] { img_NavButtonMouseUp(x); });
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// With a tray, closing means hiding: the fade stops and the hide check is set, so the tray toggle
// and the saved setting agree. Without a tray, settings are saved, the close is accepted and
// finished is emitted; RunGrabboxWindow turns that into a quit.
void Tfrm_GrabboxMain::closeEvent(QCloseEvent *e)
{
    guarded([this] { StopDropAnimation(); });
    if (m_trayActive) {
        e->ignore();
        hide();
        Timer_FadeOut->stop();
        action("act_HideGrabbox")->setChecked(true);
        return;
    }
    // The program ends even when its settings cannot be kept; the user hears
    // why.
    try {
        writeSettings();
    } catch (...) {
        messageDlg(MsgKind::Error, exceptionMessage(std::current_exception()));
    }
    e->accept();
    emit finished();
}

void Tfrm_GrabboxMain::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Every show, including the one from FormCreate, starts at full opacity.
    guarded([this] { FormShow(); });
}

void Tfrm_GrabboxMain::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The logo fills the window, and the arrow strip sits at the top-right with a one-pixel
    // margin: x = 160 − 41 − 1 = 118 at the default width.
    img_Logo->setGeometry(rect());
    img_NavButton->move(width() - kNavWidth - 1, 1);
}

// Presses on parts of the window the logo does not cover take the same path as presses on the logo
// in eventFilter.
void Tfrm_GrabboxMain::mousePressEvent(QMouseEvent *e)
{
    guarded([this, e] {
        FormMouseDown(e->button());
        if (m_dragOffset)
            m_dragOffset = e->globalPosition().toPoint() - pos();
    });
}

void Tfrm_GrabboxMain::mouseMoveEvent(QMouseEvent *e)
{
    if (e->buttons() & Qt::LeftButton)
        guarded([this, e] { dragTo(e->globalPosition().toPoint()); });
}

void Tfrm_GrabboxMain::mouseReleaseEvent(QMouseEvent *) { m_dragOffset.reset(); }

void Tfrm_GrabboxMain::contextMenuEvent(QContextMenuEvent *e) { PopupMenu1->popup(e->globalPos()); }

namespace {

// Copy and link are the drops the window takes; a move would have the
// source delete what was dropped.
bool acceptDrop(QDropEvent *e)
{
    // Example: a source offering copy and move that proposes move is accepted as a copy; one
    // offering only link is accepted as a link. A drop with neither copy nor link is ignored.
    const Qt::DropActions allowed = e->possibleActions() & (Qt::CopyAction | Qt::LinkAction);
    if (!allowed) {
        e->ignore();
        return false;
    }
    if (allowed & e->proposedAction())
        e->acceptProposedAction();
    else {
        e->setDropAction(allowed & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
        e->accept();
    }
    return true;
}

} // namespace

void Tfrm_GrabboxMain::dragEnterEvent(QDragEnterEvent *e)
{
    guarded([this] { DropTextTarget1Enter(); });
    acceptDrop(e);
}

void Tfrm_GrabboxMain::dragMoveEvent(QDragMoveEvent *e) { acceptDrop(e); }

void Tfrm_GrabboxMain::dropEvent(QDropEvent *e)
{
    // A drop carrying no data is accepted but ignored.
    if (!acceptDrop(e) || !e->mimeData())
        return;
    try {
        DropTextTarget1Drop(*e->mimeData());
    } catch (...) {
        // The box waits until the drag source has been told the drop is
        // over, so the other program is not held up by it.
        const std::string message = exceptionMessage(std::current_exception());
        QTimer::singleShot(0, this, [message] { messageDlg(MsgKind::Error, message); });
    }
}

// A failed construction is reported here and becomes null, which RunGrabboxWindow turns into exit
// status 1.
std::unique_ptr<Tfrm_GrabboxMain> CreateGrabboxWindow()
{
    try {
        return std::make_unique<Tfrm_GrabboxMain>();
    } catch (...) {
        messageDlg(MsgKind::Error, DescribeFailure(std::current_exception()));
        return nullptr;
    }
}

int RunGrabboxRole()
{
    // Allows one grab box per session. When another process holds the lock, this one exits with
    // status 0 and says nothing.
    const SessionLockResult lock = AcquireSessionLock("Grabbox");
    if (lock.state == SessionLockResult::HeldElsewhere)
        return 0;
    if (lock.state == SessionLockResult::Unusable) {
        // The lock path is decoded from the local file-name encoding and converted to Windows-1252
        // for the message text.
        messageDlg(MsgKind::Error, "Unable to start the Pelora Grabbox: its lock\r\n"
                                       + cp1252::fromUnicode(QFile::decodeName(QByteArray::fromStdString(lock.path)))
                                       + "\r\ncannot be used (" + lock.reason + ").");
        return 1;
    }
    QApplication::setApplicationDisplayName(QStringLiteral("Pelora Grabbox"));
    return RunGrabboxWindow();
}

int RunGrabboxWindow()
{
    // The window hides instead of closing, and dialogs open and close while
    // it is hidden: only its own end ends the process.
    QApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<Tfrm_GrabboxMain> window = CreateGrabboxWindow();
    if (!window)
        return 1;
    // Queued so that the quit happens after closeEvent has returned.
    QObject::connect(window.get(), &Tfrm_GrabboxMain::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    const int status = QApplication::exec();
    // The window is destroyed, running FormDestroy, while the application object still exists.
    window.reset();
    return status;
}
