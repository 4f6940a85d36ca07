#include "shell/dropwindow/DropWindow.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ui/ConfigureDialog.h"
#include "foundation/AppPaths.h"
#include "foundation/ContentPackager.h"
#include "foundation/DropData.h"
#include "foundation/Schema.h"
#include "foundation/Constants.h"
#include "platform/system/Processes.h"
#include "foundation/ui/UiHelpers.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/ErrorHandling.h"
#include "platform/system/IniFile.h"
#include "platform/widgets/MessageService.h"
#include "platform/system/SessionLock.h"
#include "platform/database/SqliteDatabase.h"
#include "shell/dropwindow/DropMime.h"
#include "shell/dropwindow/StartMode.h"
#include "store_publishing/blog/BlogManager.h"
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
#include <QLoggingCategory>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

namespace {

struct DropWindowActionSpec
{
    const char *name;
    const char *caption;
    const char *shortcut = ""; // portable text of QKeySequence
    bool checkable = false;
    bool checked = false;
    bool visible = true;
};

// The window's command table, in the order of its action list.
constexpr DropWindowActionSpec kDropWindowActions[] = {
    {"newPost", "New Post..."},
    {"postCollected", "Post Collected Items..."},
    {"clearCollected", "Clear Collected Items"},
    {"moveToLeft", "Left", "Left"},
    {"moveToRight", "Right", "Right"},
    {"moveToTop", "Top", "Up"},
    {"moveToBottom", "Bottom", "Down"},
    {"beepOnDrop", "Beep On Drop", "", true, true},
    {"fadeWhenNotUsed", "Fade when idle", "", true, true},
    {"showNavButtons", "Show Nav Button", "", true, true, false},
    {"configureProgram", "Pelora..."},
    {"editPublishers", "Publishers..."},
    {"editProxyServer", "Proxy Server..."},
    {"openWebsite", "Pelora Website"},
    {"hideDropWindow", "Hide Grab box", "", true, false},
    {"launchEditor", "Launch Pelora...", "", false, false, false},
    {"exitProgram", "Exit Pelora"},
};

constexpr int kLogoWidth = 160;
constexpr int kLogoHeight = 64;
constexpr int kNavWidth = 41;
constexpr int kNavHeight = 11;
constexpr int kAnimationInterval = 250;
// The longest the data module and the tray icon wait for the window's first
// paint.
constexpr int kStartRestDelay = 1000;
constexpr int kFadeDelay = 10000;
constexpr int kFadeStepInterval = 55;
constexpr int kFadeStep = 5;
constexpr int kFadeFloor = 75;

DropWindowDesktop &desktopOverride()
{
    static DropWindowDesktop desktop;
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
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRect g = screen->geometry();
    const QRect a = screen->availableGeometry();
    const int w = g.width(), h = g.height();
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

DropWindowDesktop completedDesktop()
{
    DropWindowDesktop d = desktopOverride();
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

QPixmap idlePicture()
{
    return drawPicture({320, 128}, QColor(0x4f, 0x8f, 0xe0), QColor(0x1c, 0x4a, 0x9c),
                       QStringLiteral("Drop Content Here"));
}
QPixmap dropPicture()
{
    return drawPicture({105, 105}, QColor(0xf0, 0x60, 0x50), QColor(0xa8, 0x1c, 0x14), QStringLiteral("Got it"));
}

// Four arrows in 10-pixel cells: left, up, down, right, as the strip's
// sections move the window.
QPixmap navPicture()
{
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

void setDropWindowDesktop(DropWindowDesktop desktop)
{
    desktopOverride() = std::move(desktop);
}

QPoint snapToScreenEdges(const QRect &frame, const QRect &available, int distance)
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

namespace {

// The top-left corner of `frame` moved as little as it takes to lie inside
// `area`; a frame larger than the area keeps its top-left corner on it.
QPoint keepInside(const QRect &frame, const QRect &area)
{
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen *s : QGuiApplication::screens())
        areas << s->availableGeometry();
    return areas;
}

} // namespace

QPoint bringOntoScreens(const QRect &frame, const QList<QRect> &availableAreas)
{
    const QRect *nearest = nullptr;
    qint64 nearestDistance = 0;
    for (const QRect &area : availableAreas) {
        if (area.isEmpty())
            continue;
        if (area.intersects(frame))
            return frame.topLeft();
        // The gap between the two rectangles along each axis.
        const qint64 dx = std::max({0, area.left() - frame.right(), frame.left() - area.right()});
        const qint64 dy = std::max({0, area.top() - frame.bottom(), frame.top() - area.bottom()});
        const qint64 distance = dx * dx + dy * dy;
        if (!nearest || distance < nearestDistance) {
            nearest = &area;
            nearestDistance = distance;
        }
    }
    return nearest ? keepInside(frame, *nearest) : frame.topLeft();
}

MoveLimits computeMoveLimits(int screenWidth, int screenHeight, const std::optional<TaskbarRect> &taskbar)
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

DropWindow::DropWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , m_desktop(completedDesktop())
{
    setObjectName(QStringLiteral("DropWindow"));
    setWindowTitle(QStringLiteral("Drop Content Here"));

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setScaledContents(true);
    m_logo->installEventFilter(this);

    m_navButton = new QLabel(this);
    m_navButton->setObjectName(QStringLiteral("navButton"));
    m_navButton->setFixedSize(kNavWidth, kNavHeight);
    m_navButton->setPixmap(navPicture());
    m_navButton->setAttribute(Qt::WA_TranslucentBackground);
    m_navButton->installEventFilter(this);

    m_animationTimer = new QTimer(this);
    m_animationTimer->setObjectName(QStringLiteral("animationTimer"));
    m_animationTimer->setInterval(kAnimationInterval);
    connect(m_animationTimer, &QTimer::timeout, this, [this] { guarded([this] { stopDropAnimation(); }); });
    m_fadeOutTimer = new QTimer(this);
    m_fadeOutTimer->setObjectName(QStringLiteral("fadeOutTimer"));
    m_fadeOutTimer->setInterval(kFadeDelay);
    connect(m_fadeOutTimer, &QTimer::timeout, this, [this] { guarded([this] { fadeStep(); }); });
    m_clearPoll = new QTimer(this);
    m_clearPoll->setSingleShot(true);
    m_clearPoll->setInterval(100);
    connect(m_clearPoll, &QTimer::timeout, this, [this] { guarded([this] { tryClearCollected(); }); });

    createActions();
    createMenu();

    setAcceptDrops(true);
    resize(kLogoWidth, kLogoHeight);
    setLogo(false);
    readSettings();

    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(idlePicture());
    setWindowIcon(icon);
    m_navButton->hide();

    // A check action flips before its handler: the window opens shown with
    // "Hide Grab box" unchecked when GrabboxVisible was true, hidden with it
    // checked when it was false. Without a notification area the tray icon
    // could never bring a hidden window back: the window then stays shown,
    // and closing it ends the program as Exit does. Only a window that opens
    // hidden needs that answer before it opens.
    QAction *hide = action("hideDropWindow");
    if (!hide->isChecked()) {
        m_trayActive = m_desktop.trayAvailable();
        m_trayKnown = true;
        if (!m_trayActive)
            hide->setChecked(true);
    }
    hide->trigger();

    // The rest (the database, the tray icon, which asks the desktop over
    // D-Bus) waits until the window has been painted once, so that the
    // window appears as soon as a bare one would; a window that opens hidden
    // has nothing to paint first. The timer stands in for an expose that
    // never comes (a window manager that keeps the window unmapped).
    QTimer::singleShot(isVisible() ? kStartRestDelay : 0, this, [this] { completeStart(); });
}

void DropWindow::completeStart()
{
    if (m_started)
        return;
    m_started = true;
    try {
        m_dm = std::make_unique<DataModule>();
        registerPublishingDialogs(m_dm->database());
        // Packages of dropped files have their files uploaded as they are
        // imported, through the blog manager's upload dialogs.
        setWorkPadUploader([](std::vector<std::string> &lines) {
            if (blogManager())
                lines = blogManager()->uploadFiles(lines);
        });
        m_packager = std::make_unique<ContentPackager>();

        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            guarded([this, state] {
                if (state == Qt::ApplicationActive)
                    restoreOpacity();
                else
                    startFading();
            });
        });
#if QT_CONFIG(sessionmanager)
        connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
            guarded([this] {
                removeTrayIcon();
                close();
            });
        });
#endif

        m_trayIcon = new QSystemTrayIcon(this);
        m_trayIcon->setObjectName(QStringLiteral("trayIcon"));
        m_trayIcon->setContextMenu(m_popupMenu);
        m_trayIcon->setToolTip(QStringLiteral("Pelora Grabbox"));
        m_trayIcon->setIcon(windowIcon());
        connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            guarded([this, reason] {
                // Only the left button (a click or a double click) toggles.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    action("hideDropWindow")->trigger();
            });
        });
        if (!m_trayKnown) {
            m_trayActive = m_desktop.trayAvailable();
            m_trayKnown = true;
        }
        if (m_trayActive)
            m_trayIcon->show();
        action("hideDropWindow")->setEnabled(m_trayActive);
    } catch (...) {
        // The windows never run without their data module: what was made
        // is undone, the user hears why, and the role ends.
        shutDown();
        showMessageBox(MessageKind::Error, describeFailure(std::current_exception()));
        emit startFailed();
        return;
    }
    emit started();
}

bool DropWindow::dataModuleReady()
{
    completeStart();
    return m_dm != nullptr;
}

DropWindow::~DropWindow()
{
    shutDown();
}

QAction *DropWindow::action(const char *name) const
{
    return m_actions.value(QLatin1String(name));
}

void DropWindow::createActions()
{
    for (const DropWindowActionSpec &spec : kDropWindowActions) {
        auto *a = new QAction(QString::fromLatin1(spec.caption), this);
        a->setObjectName(QLatin1String(spec.name));
        if (*spec.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
        a->setCheckable(spec.checkable);
        a->setChecked(spec.checked);
        a->setVisible(spec.visible);
        m_actions.insert(a->objectName(), a);
        addAction(a); // the arrow keys work wherever the focus is in the window
    }
    fillActionHints(actions());

    auto bind = [this](const char *name, std::function<void()> handler) {
        connect(action(name), &QAction::triggered, this, [handler = std::move(handler)] { guarded(handler); });
    };
    bind("newPost", [this] {
        if (dataModuleReady())
            m_dm->launchEditor(kStartBlank);
    });
    bind("postCollected", [this] {
        if (dataModuleReady())
            m_dm->launchEditor(kStartCompose);
    });
    bind("clearCollected", [this] { clearCollected(); });
    for (const char *name : {"moveToLeft", "moveToRight", "moveToTop", "moveToBottom"})
        bind(name, [this, name] { moveToEdge(action(name)); });
    bind("fadeWhenNotUsed", [this] { activateForm(); });
    bind("showNavButtons", [this] { m_navButton->setVisible(action("showNavButtons")->isChecked()); });
    bind("configureProgram", [] {
        if (programSettings())
            configureProgram(*programSettings(), 0);
    });
    bind("editPublishers", [] {
        if (blogManager())
            blogManager()->configurePublishers();
    });
    bind("editProxyServer", [] {
        if (blogManager())
            blogManager()->configureProxy();
    });
    bind("openWebsite", [] { shellOpen(peloraWebSite); });
    bind("hideDropWindow", [this] { hideDropWindow(); });
    bind("launchEditor", [] { startProgram(appPath() + exeFileName, {}); });
    bind("exitProgram", [this] { exitProgram(); });
}

void DropWindow::createMenu()
{
    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("popupMenu"));
    m_popupMenu->addAction(action("newPost"));
    m_popupMenu->addAction(action("postCollected"));
    m_popupMenu->addAction(action("clearCollected"));
    m_popupMenu->addSeparator();
    QMenu *move = m_popupMenu->addMenu(QStringLiteral("Move"));
    for (const char *name : {"moveToLeft", "moveToRight", "moveToTop", "moveToBottom"})
        move->addAction(action(name));
    m_popupMenu->addSeparator();
    QMenu *configure = m_popupMenu->addMenu(QStringLiteral("Configure"));
    for (const char *name :
         {"beepOnDrop", "fadeWhenNotUsed", "showNavButtons", "configureProgram", "editPublishers", "editProxyServer"})
        configure->addAction(action(name));
    m_popupMenu->addSeparator();
    m_popupMenu->addAction(action("openWebsite"));
    m_popupMenu->addSeparator();
    m_popupMenu->addAction(action("hideDropWindow")); // its entry shows the check
    m_popupMenu->addAction(action("exitProgram"));
    connect(m_popupMenu, &QMenu::aboutToShow, this, [this] { guarded([this] { updateLaunchEditor(); }); });
}

void DropWindow::shutDown()
{
    m_animationTimer->stop();
    m_fadeOutTimer->stop();
    m_clearPoll->stop();
    m_clearWaiting = false;
    if (m_trayIcon)
        m_trayIcon->hide();
    m_packager.reset();
    if (m_dm) {
        setWorkPadUploader({});
        unregisterPublishingDialogs();
        m_dm.reset();
    }
}

void DropWindow::readSettings()
{
    const QSize screen = primaryScreenSize();
    const int windowHeight = height();
    const IniFile ini(toQtPath(appIniFileName()));
    int top = ini.readInteger(sectionMain, "Top", screen.height() - windowHeight - 50);
    int left = ini.readInteger(sectionMain, "Left", 0);
    int w = ini.readInteger(sectionMain, "Width", width());
    int h = ini.readInteger(sectionMain, "Height", windowHeight);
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
    // Top and Left are the frame's corner, as the window manager places it
    // for a window that asks before it is shown. The frame's size is not
    // known before then; the window's stands for it, and a window brought
    // back onto a screen is kept inside it with its frame once placed.
    const QPoint at = bringOntoScreens(QRect(left, top, w, h), availableAreas());
    m_broughtBack = at != QPoint(left, top);
    place(at);
    resize(w, h);
    action("beepOnDrop")->setChecked(ini.readBool(sectionMain, "BeepOnDrop", true));
    action("hideDropWindow")->setChecked(ini.readBool(sectionMain, "GrabboxVisible", true));
    action("fadeWhenNotUsed")->setChecked(ini.readBool(sectionMain, "FadeGrabbox", true));
}

void DropWindow::writeSettings()
{
    IniFile ini(toQtPath(appIniFileName()));
    // The frame's corner (pos() of a window includes its frame), as read.
    ini.writeInteger(sectionMain, "Top", y());
    ini.writeInteger(sectionMain, "Left", x());
    ini.writeInteger(sectionMain, "Width", width());
    ini.writeInteger(sectionMain, "Height", height());
    ini.writeBool(sectionMain, "BeepOnDrop", action("beepOnDrop")->isChecked());
    ini.writeBool(sectionMain, "GrabboxVisible", !action("hideDropWindow")->isChecked());
    ini.writeBool(sectionMain, "FadeGrabbox", action("fadeWhenNotUsed")->isChecked());
}

void DropWindow::setAlphaBlendValue(int value)
{
    m_alphaBlendValue = value;
    setWindowOpacity(value / 255.0);
}

void DropWindow::setLogo(bool drop)
{
    m_showsDropPicture = drop;
    m_logo->setPixmap(drop ? dropPicture() : idlePicture());
}

void DropWindow::activateForm()
{
    activateWindow();
    restoreOpacity();
}

void DropWindow::restoreOpacity()
{
    setAlphaBlendValue(255);
    m_fadeOutTimer->stop();
}

void DropWindow::startDrag(Qt::MouseButton button)
{
    // The right button opens the popup menu and drags nothing.
    if (button == Qt::RightButton)
        return;
    // The window follows the pointer itself, its frame's corner kept at the
    // same distance from it, rather than handing the move to the window
    // manager: the manager's interactive move reports where the window is
    // only as it pleases (some only when the move is over) and overrides
    // moves of ours meanwhile, so the frame could not snap to the edges.
    m_dragOffset = QCursor::pos() - pos();
}

void DropWindow::updateLaunchEditor()
{
    action("launchEditor")->setEnabled(!isProgramRunning(exeFileName));
}

void DropWindow::bringToFront()
{
    raise();
    activateForm();
}

std::string DropWindow::packageDrop(const QMimeData &data)
{
    if (!dataModuleReady())
        throw std::runtime_error("The drop window could not start: nothing can be collected.");
    startDropAnimation();
    const DroppedItem item = extractDroppedData(droppedFormatsFromMime(data));
    const std::string file = m_packager->savePackage(
        m_packager->buildPackage(item.itemType, item.title, item.previewText, item.sourceURL, item.itemURL,
                                 item.keyWords, item.content));
    // Only a main window that neither role of the program creates listens;
    // within this process that is a top-level widget of that class.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("MainWindow")) {
            QCoreApplication::postEvent(w, new QEvent(static_cast<QEvent::Type>(DropWindowDropEvent)));
            break;
        }
    return file;
}

void DropWindow::startDropAnimation()
{
    setLogo(true);
    if (action("beepOnDrop")->isChecked())
        m_desktop.beep();
    // A timer already running keeps its time: a second drop within the
    // animation ends with the first one's.
    if (!m_animationTimer->isActive())
        m_animationTimer->start();
}

void DropWindow::stopDropAnimation()
{
    m_animationTimer->stop();
    setLogo(false);
}

void DropWindow::startFading()
{
    // Setting the interval restarts a running timer only when it changes.
    if (m_fadeOutTimer->interval() != kFadeDelay)
        m_fadeOutTimer->setInterval(kFadeDelay);
    if (isVisible() && action("fadeWhenNotUsed")->isChecked() && !m_fadeOutTimer->isActive())
        m_fadeOutTimer->start();
}

void DropWindow::fadeStep()
{
    if (!isVisible() || !action("fadeWhenNotUsed")->isChecked()) {
        m_fadeOutTimer->stop();
        setAlphaBlendValue(255);
    } else if (m_desktop.applicationActive()) {
        // Active again without an activation of the window: wait.
    } else if (m_alphaBlendValue <= kFadeFloor) {
        m_fadeOutTimer->stop();
    } else {
        if (m_fadeOutTimer->interval() != kFadeStepInterval)
            m_fadeOutTimer->setInterval(kFadeStepInterval);
        setAlphaBlendValue(m_alphaBlendValue - kFadeStep);
    }
}

void DropWindow::moveToEdge(QAction *sender)
{
    const QSize screen = primaryScreenSize();
    const MoveLimits limits = computeMoveLimits(screen.width(), screen.height(), m_desktop.taskbar());
    const QRect frame = frameGeometry();
    if (sender == action("moveToLeft"))
        place(QPoint(limits.left, y()));
    else if (sender == action("moveToRight"))
        place(QPoint(limits.right - frame.width(), y()));
    else if (sender == action("moveToBottom"))
        place(QPoint(x(), limits.bottom - frame.height()));
    else if (sender == action("moveToTop"))
        place(QPoint(x(), limits.top));
}

void DropWindow::place(const QPoint &topLeft)
{
    const QScopedValueRollback<bool> exactly(m_snapping, true);
    move(topLeft);
}

void DropWindow::dragTo(const QPoint &globalPos)
{
    if (m_dragOffset)
        move(globalPos - *m_dragOffset);
}

void DropWindow::endDrag()
{
    m_dragOffset.reset();
}

void DropWindow::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    // Only the user's drags snap. The window manager moves the window too
    // while it takes it on (reparenting it into its frame, placing the
    // frame); answering those moves with moves of our own would race its
    // placement.
    if (m_snapping || !m_dragOffset)
        return;
    const QScreen *s = screen();
    if (!s)
        return;
    const QRect frame = frameGeometry();
    const QPoint snapped = snapToScreenEdges(frame, s->availableGeometry());
    if (snapped == frame.topLeft())
        return;
    const QScopedValueRollback<bool> snapping(m_snapping, true);
    move(snapped);
}

void DropWindow::moveByNavButton(int x)
{
    const char *name = x <= 10 ? "moveToLeft" : x <= 20 ? "moveToTop" : x <= 30 ? "moveToBottom" : "moveToRight";
    action(name)->trigger();
}

void DropWindow::hideDropWindow()
{
    if (action("hideDropWindow")->isChecked())
        hide();
    else
        show();
}

void DropWindow::exitProgram()
{
    removeTrayIcon();
    close();
}

void DropWindow::clearCollected()
{
    if (m_clearWaiting)
        return; // the earlier command still waits for the lock
    if (!dataModuleReady())
        return;
    m_clearDeadline = QDeadlineTimer(kWorkPadLockWaitMs);
    tryClearCollected();
}

void DropWindow::tryClearCollected()
{
    // An editor composing the same items holds the WorkPad lock, perhaps
    // across its upload dialogs: the window polls for it from the event
    // loop, so menus and drops keep working, and asks after a while.
    // Taken without waiting; a held lock says who holds it, as the editor's
    // box does.
    std::unique_ptr<WorkPadLock> lock;
    std::string heldBy;
    try {
        lock = std::make_unique<WorkPadLock>(*m_dm, 0);
    } catch (const WorkPadBusy &e) {
        heldBy = e.what();
    }
    if (!lock) {
        if (!m_clearDeadline.hasExpired()) {
            m_clearWaiting = true;
            m_clearPoll->start();
            return;
        }
        m_clearWaiting = false;
        const QMessageBox::StandardButton answer
            = showMessageBox(MessageKind::Warning,
                             heldBy
                                 + "\r\n\r\n"
                                   "Retry to wait for it again, or Cancel to keep the items.",
                             QMessageBox::Retry | QMessageBox::Cancel);
        if (answer == QMessageBox::Retry)
            clearCollected();
        return;
    }
    m_clearWaiting = false;
    try {
        discardCollectedItems(*m_dm);
    } catch (...) {
        showMessageBox(MessageKind::Error,
                       "Unable to clear the collected items.\r\n\r\n" + describeFailure(std::current_exception()));
    }
}

void DropWindow::removeTrayIcon()
{
    if (m_trayIcon)
        m_trayIcon->hide();
    m_trayActive = false;
}

bool DropWindow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        guarded([this] { restoreOpacity(); });
    return QWidget::event(e);
}

bool DropWindow::eventFilter(QObject *watched, QEvent *e)
{
    // The expose is answered with the first paint, synchronously: what is
    // posted now comes after it.
    if (!m_started && watched == windowHandle() && e->type() == QEvent::Expose && windowHandle()->isExposed())
        QTimer::singleShot(0, this, [this] { completeStart(); });
    if (watched == windowHandle() && e->type() == QEvent::Expose && m_requestedFrame && windowHandle()->isExposed()) {
        // Mapped and placed: a window manager that put the frame elsewhere
        // than asked (its own placement policy) is asked once more, now as
        // a move of a managed window, which it follows.
        QPoint requested = *m_requestedFrame;
        m_requestedFrame.reset();
        if (m_broughtBack) {
            m_broughtBack = false;
            for (const QRect &area : availableAreas())
                if (area.contains(requested)) {
                    requested = keepInside(QRect(requested, frameGeometry().size()), area);
                    break;
                }
        }
        if (frameGeometry().topLeft() != requested)
            place(requested);
    }
    if (watched == m_logo) {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            const auto *me = static_cast<QMouseEvent *>(e);
            guarded([this, me] {
                startDrag(me->button());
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
            endDrag();
            if (me->button() == Qt::LeftButton && m_logo->rect().contains(me->position().toPoint()))
                guarded([this] { activateForm(); });
            break;
        }
        case QEvent::MouseButtonDblClick:
            guarded([this] { action("postCollected")->trigger(); });
            return true;
        case QEvent::ContextMenu:
            m_popupMenu->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
            return true;
        default:
            break;
        }
    } else if (watched == m_navButton && e->type() == QEvent::MouseButtonRelease) {
        const int x = static_cast<QMouseEvent *>(e)->position().toPoint().x();
        guarded([this, x] { moveByNavButton(x); });
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void DropWindow::closeEvent(QCloseEvent *e)
{
    guarded([this] { stopDropAnimation(); });
    // Whether a close hides the window or ends the program depends on the
    // tray: a close before the first paint asks for it now.
    completeStart();
    if (m_trayActive) {
        e->ignore();
        hide();
        m_fadeOutTimer->stop();
        action("hideDropWindow")->setChecked(true);
        return;
    }
    // The program ends even when its settings cannot be kept; the user hears
    // why.
    try {
        writeSettings();
    } catch (...) {
        showMessageBox(MessageKind::Error, exceptionMessage(std::current_exception()));
    }
    e->accept();
    emit finished();
}

void DropWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The window manager places the frame when the window is mapped; where
    // it ends up is known once the window is exposed. Until then pos() is
    // the frame's corner asked for.
    m_requestedFrame = pos();
    if (QWindow *w = windowHandle(); w && !m_watchingExpose) {
        w->installEventFilter(this);
        m_watchingExpose = true;
    }
    guarded([this] { activateForm(); });
}

void DropWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_logo->setGeometry(rect());
    m_navButton->move(width() - kNavWidth - 1, 1);
}

void DropWindow::mousePressEvent(QMouseEvent *e)
{
    guarded([this, e] {
        startDrag(e->button());
        if (m_dragOffset)
            m_dragOffset = e->globalPosition().toPoint() - pos();
    });
}

void DropWindow::mouseMoveEvent(QMouseEvent *e)
{
    if (e->buttons() & Qt::LeftButton)
        guarded([this, e] { dragTo(e->globalPosition().toPoint()); });
}

void DropWindow::mouseReleaseEvent(QMouseEvent *)
{
    endDrag();
}

void DropWindow::contextMenuEvent(QContextMenuEvent *e)
{
    m_popupMenu->popup(e->globalPos());
}

namespace {

Q_LOGGING_CATEGORY(dropLog, "pelora.dropwindow.drop")

// What the other program offered, for finding out what real programs put on
// a drag (QT_LOGGING_RULES="pelora.dropwindow.drop.debug=true"): each format
// with its size, and the start of the text ones.
void logOfferedFormats(const QMimeData &mime, Qt::DropActions actions)
{
    if (!dropLog().isDebugEnabled())
        return;
    qCDebug(dropLog) << "drop offers actions" << int(actions);
    for (const QString &format : mime.formats()) {
        const QByteArray bytes = mime.data(format);
        qCDebug(dropLog) << "format" << format << bytes.size()
                         << (format.startsWith(QLatin1String("image/")) ? QByteArray() : bytes.left(400));
    }
}

} // namespace

// Copy and link are the drops the window takes. A move would have the
// source delete what was dropped (a word processor drags its selection as a
// move unless Ctrl is held): it is refused, and the window tells the user
// how to drop a copy while the drag is over it.
bool DropWindow::acceptDrop(QDropEvent *e)
{
    const Qt::DropActions allowed = e->possibleActions() & (Qt::CopyAction | Qt::LinkAction);
    const bool moveOnly = !allowed && (e->possibleActions() & Qt::MoveAction);
    if (moveOnly && !(m_moveHint && m_moveHint->isVisible()))
        qCDebug(dropLog) << "refused a drag that offers only a move";
    showMoveHint(moveOnly);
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

void DropWindow::showMoveHint(bool show)
{
    if (!m_moveHint) {
        if (!show)
            return;
        m_moveHint = new QLabel(QStringLiteral("Hold Ctrl to drop a copy"), this);
        m_moveHint->setObjectName(QStringLiteral("moveHint"));
        m_moveHint->setAlignment(Qt::AlignCenter);
        m_moveHint->setWordWrap(true);
        m_moveHint->setAutoFillBackground(true);
        m_moveHint->setToolTip(QStringLiteral("The other program offers only to move what you drag, which would "
                                              "delete it there. Hold Ctrl while you drop to collect a copy."));
    }
    m_moveHint->setGeometry(rect());
    m_moveHint->setVisible(show);
    if (show)
        m_moveHint->raise();
}

void DropWindow::dragEnterEvent(QDragEnterEvent *e)
{
    guarded([this] { bringToFront(); });
    // A drag that offers only a move is followed, so that its hint goes when
    // it leaves, but every position of it is refused (dragMoveEvent): the
    // source never hears of a drop.
    if (!acceptDrop(e) && m_moveHint && m_moveHint->isVisible())
        e->accept();
}

void DropWindow::dragMoveEvent(QDragMoveEvent *e)
{
    acceptDrop(e);
}

void DropWindow::dragLeaveEvent(QDragLeaveEvent *)
{
    showMoveHint(false);
}

void DropWindow::dropEvent(QDropEvent *e)
{
    if (e->mimeData())
        logOfferedFormats(*e->mimeData(), e->possibleActions());
    const bool accepted = acceptDrop(e);
    showMoveHint(false);
    if (!accepted || !e->mimeData())
        return;
    try {
        packageDrop(*e->mimeData());
    } catch (...) {
        // The box waits until the drag source has been told the drop is
        // over, so the other program is not held up by it.
        const std::string message = exceptionMessage(std::current_exception());
        QTimer::singleShot(0, this, [message] { showMessageBox(MessageKind::Error, message); });
    }
}

std::unique_ptr<DropWindow> createDropWindow()
{
    try {
        return std::make_unique<DropWindow>();
    } catch (...) {
        showMessageBox(MessageKind::Error, describeFailure(std::current_exception()));
        return nullptr;
    }
}

int runGrabboxRole()
{
    const SessionLockResult lock = acquireSessionLock("Grabbox");
    if (lock.state == SessionLockResult::HeldElsewhere)
        return 0;
    if (lock.state == SessionLockResult::Unusable) {
        showMessageBox(MessageKind::Error,
                       "Unable to start the Pelora Grabbox: its lock\r\n"
                           + cp1252::fromUnicode(QFile::decodeName(QByteArray::fromStdString(lock.path)))
                           + "\r\ncannot be used (" + lock.reason + ").");
        return 1;
    }
    QApplication::setApplicationDisplayName(QStringLiteral("Pelora Grabbox"));
    return runDropWindow();
}

int runDropWindow()
{
    // The window hides instead of closing, and dialogs open and close while
    // it is hidden: only its own end ends the process.
    QApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<DropWindow> window = createDropWindow();
    if (!window)
        return 1;
    QObject::connect(window.get(), &DropWindow::finished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(
        window.get(), &DropWindow::startFailed, qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    const int status = QApplication::exec();
    window.reset();
    return status;
}
