// The real program in the drop-window role under real window managers, each
// on an X server of its own: the window opens where it was left, start and
// Exit (clicked and keyed into its menu as a user does) keep its place, the
// move commands put its frame against the screen's edge, and a place off the
// screen comes back onto it. Positions are read from the X server: the
// frame's corner is the client window's corner less the frame extents the
// window manager declares.
#include "support/TempDir.h"
#include "support/XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// Points and rectangles in failure messages as a person reads them.
void PrintTo(const QPoint &p, std::ostream *os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}
void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}

namespace {

constexpr int kScreenWidth = 1024; // the screen of support/XServer
constexpr int kScreenHeight = 768;
const QByteArray kTitle = "Drop Content Here";

// Waits for a condition, with a time-out that fails.
bool waitFor(const std::function<bool()> &condition, int ms = 10000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(25);
    }
    return true;
}

// A client window as the X server has it.
struct Placement
{
    QRect client;      // in root coordinates
    QMargins extents;  // _NET_FRAME_EXTENTS, none without a window manager
    QRect frameWindow; // the top-level window that holds the client (the window manager's frame)
    QRect frame() const { return client.marginsAdded(extents); }
};

// A connection of the test's own to the X server.
class XConnection
{
public:
    explicit XConnection(const QString &display)
    {
        m_c = xcb_connect(display.toLocal8Bit().constData(), &m_screen);
        if (xcb_connection_has_error(m_c)) {
            ADD_FAILURE() << "cannot connect to " << display.toStdString();
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < m_screen; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
    }
    ~XConnection() { xcb_disconnect(m_c); }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    xcb_atom_t atom(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)>
            r(xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr), &free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray property(xcb_window_t w, xcb_atom_t prop)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)>
            r(xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                     nullptr),
              &free);
        if (!r)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(r.get())),
                          xcb_get_property_value_length(r.get()));
    }

    QList<xcb_window_t> children(xcb_window_t w)
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> r(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w),
                                                                                        nullptr),
                                                                   &free);
        QList<xcb_window_t> list;
        if (r) {
            const xcb_window_t *c = xcb_query_tree_children(r.get());
            for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i)
                list << c[i];
        }
        return list;
    }

    bool viewable(xcb_window_t w, bool *overrideRedirect = nullptr)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)>
            r(xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr), &free);
        if (overrideRedirect)
            *overrideRedirect = r && r->override_redirect;
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    QRect geometry(xcb_window_t w)
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(xcb_get_geometry_reply(m_c,
                                                                                            xcb_get_geometry(m_c, w),
                                                                                            nullptr),
                                                                     &free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)>
            t(xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr), &free);
        if (!g || !t)
            return {};
        return QRect(t->dst_x, t->dst_y, g->width, g->height);
    }

    // The viewable client window whose title starts with `prefix`, looked for
    // among the top-level windows and inside the window manager's frames.
    std::optional<xcb_window_t> findClient(const QByteArray &prefix)
    {
        const xcb_atom_t netName = atom("_NET_WM_NAME");
        std::function<std::optional<xcb_window_t>(xcb_window_t, int)> look =
            [&](xcb_window_t parent, int depth) -> std::optional<xcb_window_t> {
            for (xcb_window_t w : children(parent)) {
                if (property(w, netName).startsWith(prefix) || property(w, XCB_ATOM_WM_NAME).startsWith(prefix)) {
                    if (viewable(w))
                        return w;
                    continue;
                }
                if (depth < 3)
                    if (auto found = look(w, depth + 1))
                        return found;
            }
            return std::nullopt;
        };
        return look(m_root, 0);
    }

    Placement placement(xcb_window_t client)
    {
        Placement p;
        p.client = geometry(client);
        const QByteArray e = property(client, atom("_NET_FRAME_EXTENTS"));
        if (e.size() == 4 * 4) {
            const auto *v = reinterpret_cast<const uint32_t *>(e.constData());
            p.extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
        }
        xcb_window_t top = client;
        for (;;) {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> r(xcb_query_tree_reply(m_c,
                                                                                            xcb_query_tree(m_c, top),
                                                                                            nullptr),
                                                                       &free);
            if (!r || r->parent == m_root || r->parent == XCB_WINDOW_NONE)
                break;
            top = r->parent;
        }
        p.frameWindow = geometry(top);
        return p;
    }

    // A popup of the process is open: a viewable override-redirect window
    // (one the window manager leaves alone) that the process made.
    bool popupShown(qint64 pid)
    {
        const xcb_atom_t netPid = atom("_NET_WM_PID");
        for (xcb_window_t w : children(m_root)) {
            bool overrideRedirect = false;
            if (!viewable(w, &overrideRedirect) || !overrideRedirect)
                continue;
            const QByteArray p = property(w, netPid);
            if (p.size() == 4 && *reinterpret_cast<const uint32_t *>(p.constData()) == uint32_t(pid))
                return true;
        }
        return false;
    }

    // A window manager manages new windows: a window of the test's own,
    // mapped, gets its WM_STATE. The manager names its check window before
    // it has finished starting, and a map request made meanwhile may go
    // unanswered, so the request is repeated until it is answered.
    bool windowManagerManages(const QDeadlineTimer &deadline)
    {
        const xcb_window_t probe = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, probe, m_root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t wmState = atom("WM_STATE");
        bool managed = false;
        while (!managed && !deadline.hasExpired()) {
            xcb_map_window(m_c, probe);
            xcb_flush(m_c);
            managed = waitFor([&] { return !property(probe, wmState).isEmpty() || deadline.hasExpired(); }, 500)
                      && !property(probe, wmState).isEmpty();
        }
        xcb_destroy_window(m_c, probe);
        xcb_flush(m_c);
        return managed;
    }

private:
    xcb_connection_t *m_c = nullptr;
    int m_screen = 0;
    xcb_window_t m_root = 0;
};

struct WindowManagerCase
{
    const char *name;
    const char *program;
    const char *package;
    // Openbox told to put the window at a place of its own choosing,
    // whatever the window asks: the window is asked for its place again.
    bool placesItself = false;
};

void PrintTo(const WindowManagerCase &c, std::ostream *os)
{
    *os << c.name;
}

class GrabboxWindowManager : public ::testing::TestWithParam<WindowManagerCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QStringLiteral("/app");
        m_runtime = m_dir.path() + QStringLiteral("/runtime");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_TRUE(QDir().mkpath(m_runtime));
        QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_program = installProgramInto(m_folder);
        ASSERT_FALSE(m_x.display().isEmpty());
        m_conn = std::make_unique<XConnection>(m_x.display());

        const WindowManagerCase &wm = GetParam();
        QStringList args;
        if (QByteArrayView(wm.program) == "openbox")
            args << QStringLiteral("--sm-disable");
        if (wm.placesItself) {
            const QString config = m_dir.path() + QStringLiteral("/rc.xml");
            writeFileBytes(config, "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                   "<applications><application title=\""
                                       + kTitle
                                       + "*\">"
                                         "<position force=\"yes\"><x>40</x><y>50</y></position>"
                                         "</application></applications>\n</openbox_config>\n");
            args << QStringLiteral("--config-file") << config;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_x.display());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        env.insert(QStringLiteral("HOME"), m_dir.path());
        m_wm.setProcessEnvironment(env);
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.start(QString::fromLatin1(wm.program), args);
        ASSERT_TRUE(m_wm.waitForStarted(10000)) << wm.program << " (package " << wm.package << ") is needed";
        ASSERT_TRUE(m_conn->windowManagerManages(QDeadlineTimer(20000))) << wm.program << " did not manage a window";
        ASSERT_EQ(m_wm.state(), QProcess::Running) << wm.program << " ended: " << m_wm.exitCode();
    }

    void TearDown() override
    {
        if (m_grabbox.state() != QProcess::NotRunning) {
            m_grabbox.kill();
            m_grabbox.waitForFinished(10000);
        }
        m_wm.terminate();
        if (!m_wm.waitForFinished(10000))
            m_wm.kill();
    }

    QString iniPath() const { return m_folder + QStringLiteral("/Pelora.ini"); }
    void writeIni(const QByteArray &main) { writeFileBytes(iniPath(), "[Main]\r\n" + main); }

    // Top and Left as section Main holds them.
    QPoint savedPlace() const
    {
        const QString text = QString::fromLatin1(readFileBytes(iniPath()));
        const auto value = [&](const char *key) {
            const QRegularExpressionMatch m
                = QRegularExpression(QStringLiteral("^%1=(-?\\d+)\\r?$").arg(QLatin1String(key)),
                                     QRegularExpression::MultilineOption)
                      .match(text);
            return m.hasMatch() ? m.captured(1).toInt() : -99999;
        };
        return {value("Left"), value("Top")};
    }

    // Starts the drop window and waits until it is shown: its client window.
    xcb_window_t start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_x.display());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        m_grabbox.setProcessEnvironment(env);
        m_grabbox.setProcessChannelMode(QProcess::ForwardedChannels);
        m_grabbox.start(m_program, {QStringLiteral("-a=Grabbox")});
        EXPECT_TRUE(m_grabbox.waitForStarted(10000));
        std::optional<xcb_window_t> client;
        EXPECT_TRUE(waitFor(
            [&] {
                client = m_conn->findClient(kTitle);
                return client || m_grabbox.state() != QProcess::Running;
            },
            20000))
            << "the drop window did not show; settings:\n"
            << readFileBytes(iniPath()).toStdString()
            << "windows: " << m_x.windowNames().join(QLatin1Char('|')).toStdString() << "\n"
            << runCommand(QStringLiteral("xwininfo"),
                          {QStringLiteral("-display"), m_x.display(), QStringLiteral("-root"), QStringLiteral("-tree")})
                   .toStdString()
            << "\nxprop: "
            << runCommand(
                   QStringLiteral("sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral(
                        "for w in $(xwininfo -display %1 -root -tree | grep 'Drop Content' | awk '{print $1}'); do xwininfo -display %1 -id $w | grep -E 'Map State|Absolute'; xprop -display %1 -id $w WM_STATE WM_NORMAL_HINTS _NET_WM_STATE; done")
                        .arg(m_x.display())})
                   .toStdString();
        return client.value_or(0);
    }

    // Waits until the window's frame lies at `corner`; its last placement.
    Placement waitForFrameAt(xcb_window_t client, QPoint corner)
    {
        Placement p;
        waitFor(
            [&] {
                p = m_conn->placement(client);
                return p.frame().topLeft() == corner;
            },
            5000);
        return p;
    }

    void xdotool(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_x.display());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        ASSERT_TRUE(p.waitForStarted(10000)) << "xdotool (package xdotool) is needed";
        ASSERT_TRUE(p.waitForFinished(10000));
        ASSERT_EQ(p.exitCode(), 0) << "xdotool " << args.join(QLatin1Char(' ')).toStdString();
    }

    // A right click on the logo opens the window's menu; then the keys.
    void useMenu(xcb_window_t client, const QStringList &keys)
    {
        const QRect c = m_conn->placement(client).client;
        xdotool({QStringLiteral("mousemove"), QString::number(c.x() + 40), QString::number(c.y() + c.height() / 2),
                 QStringLiteral("click"), QStringLiteral("3")});
        ASSERT_TRUE(waitFor([&] { return m_conn->popupShown(m_grabbox.processId()); })) << "the menu did not open";
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + keys);
        ASSERT_TRUE(waitFor([&] { return !m_conn->popupShown(m_grabbox.processId()); })) << "the menu did not close";
    }

    // "Exit Pelora", the menu's last entry, through the menu; the program ends.
    void exitThroughMenu(xcb_window_t client)
    {
        useMenu(client, {QStringLiteral("Up"), QStringLiteral("Return")});
        EXPECT_TRUE(m_grabbox.waitForFinished(15000)) << "Exit did not end the program";
        EXPECT_EQ(m_grabbox.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_grabbox.exitCode(), 0);
    }

    QTemporaryDir m_dir;
    QString m_folder, m_runtime, m_program;
    XServer m_x;
    std::unique_ptr<XConnection> m_conn;
    QProcess m_wm;
    QProcess m_grabbox;
};

TEST_P(GrabboxWindowManager, TheSavedPlaceHoldsThroughStartsAndExits)
{
    const QPoint saved(200, 300);
    writeIni("Top=300\r\nLeft=200\r\n");
    std::optional<QRect> firstFrameWindow;
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE(run);
        const xcb_window_t client = start();
        ASSERT_NE(client, 0u);
        const Placement p = waitForFrameAt(client, saved);
        EXPECT_EQ(p.frame().topLeft(), saved) << "client " << p.client.x() << "," << p.client.y() << " extents "
                                              << p.extents.left() << "," << p.extents.top();
        // The window manager's own frame window stays put from start to start.
        if (!firstFrameWindow)
            firstFrameWindow = p.frameWindow;
        EXPECT_EQ(p.frameWindow, *firstFrameWindow);
        exitThroughMenu(client);
        // Still there when the user left it, so Exit wrote what it read.
        EXPECT_EQ(savedPlace(), saved);
        if (HasFailure())
            return;
    }
}

// Move > Right and Move > Bottom through the menu put the frame's right and
// bottom edges on the screen's last pixel; the next start opens there.
TEST_P(GrabboxWindowManager, MoveCommandsPlaceTheFrameAndTheNextStartKeepsIt)
{
    writeIni("Top=300\r\nLeft=200\r\n");
    xcb_window_t client = start();
    ASSERT_NE(client, 0u);
    const Placement first = waitForFrameAt(client, {200, 300});
    ASSERT_EQ(first.frame().topLeft(), QPoint(200, 300));
    const QSize frame = first.frame().size();
    const QStringList toMove = {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                QStringLiteral("Down"),
                                QStringLiteral("Right")}; // onto "Move", into its submenu at "Left"
    useMenu(client, toMove + QStringList{QStringLiteral("Down"), QStringLiteral("Return")}); // "Right"
    const QPoint right(kScreenWidth - 1 - frame.width(), 300);
    EXPECT_EQ(waitForFrameAt(client, right).frame().topLeft(), right);
    useMenu(client, toMove
                        + QStringList{QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                      QStringLiteral("Return")}); // "Bottom"
    const QPoint corner(right.x(), kScreenHeight - 1 - frame.height());
    EXPECT_EQ(waitForFrameAt(client, corner).frame().topLeft(), corner);
    exitThroughMenu(client);
    EXPECT_EQ(savedPlace(), corner);

    client = start();
    ASSERT_NE(client, 0u);
    EXPECT_EQ(waitForFrameAt(client, corner).frame().topLeft(), corner);
    exitThroughMenu(client);
    EXPECT_EQ(savedPlace(), corner);
}

// Dragged by its logo with the mouse, the window follows the pointer; let
// go near an edge of the screen, its frame lies on the edge; let go farther
// away, it stays where it was dropped.
TEST_P(GrabboxWindowManager, DraggedNearAnEdgeTheFrameSnapsOntoIt)
{
    writeIni("Top=300\r\nLeft=200\r\n");
    const xcb_window_t client = start();
    ASSERT_NE(client, 0u);
    const Placement first = waitForFrameAt(client, {200, 300});
    ASSERT_EQ(first.frame().topLeft(), QPoint(200, 300));
    const QSize frame = first.frame().size();
    // The frame's corner where the pointer lets go, and where it ends.
    struct Row
    {
        const char *name;
        QPoint to;
        QPoint expected;
    };
    const int right = kScreenWidth - frame.width(), bottom = kScreenHeight - frame.height();
    const Row rows[] = {
        {"in the middle", {400, 250}, {400, 250}},
        {"7 px from the left edge", {7, 250}, {0, 250}},
        {"8 px from the right edge", {right - 8, 250}, {right, 250}},
        {"20 px from the right edge", {right - 20, 250}, {right - 20, 250}},
        {"into the bottom left corner", {5, bottom - 9}, {0, bottom}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Placement p = m_conn->placement(client);
        // The pointer holds the logo 40 px right of the frame's corner,
        // halfway down the client.
        const QPoint grip(p.client.x() - p.frame().x() + 40, p.client.y() - p.frame().y() + p.client.height() / 2);
        const QPoint from = p.frame().topLeft() + grip;
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                 QStringLiteral("mousedown"), QStringLiteral("1")});
        // There in steps, as a hand moves it.
        for (int step = 1; step <= 5; ++step) {
            const QPoint at = from + (row.to + grip - from) * step / 5;
            xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("sleep"), QStringLiteral("0.05")});
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        EXPECT_EQ(waitForFrameAt(client, row.expected).frame().topLeft(), row.expected);
        EXPECT_EQ(m_conn->placement(client).frame().size(), frame);
    }
    exitThroughMenu(client);
    EXPECT_EQ(savedPlace(), rows[std::size(rows) - 1].expected);
}

// A place beyond the screen (a monitor that is gone) brings the whole frame
// back onto the screen, against the edge it went past; from there start and
// Exit keep it.
TEST_P(GrabboxWindowManager, APlaceBeyondTheScreenComesBackOntoIt)
{
    struct Row
    {
        const char *main;
        std::function<QPoint(QSize frame)> expected;
    };
    const Row rows[] = {
        {"Left=1024\r\nTop=300\r\n", [](QSize f) { return QPoint(kScreenWidth - f.width(), 300); }},
        {"Left=300\r\nTop=768\r\n", [](QSize f) { return QPoint(300, kScreenHeight - f.height()); }},
        // Far beyond: the left edge, and above the bottom as without a saved place.
        {"Left=5000\r\nTop=4000\r\n", [](QSize) { return QPoint(0, kScreenHeight - 64 - 50); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.main);
        writeIni(row.main);
        xcb_window_t client = start();
        ASSERT_NE(client, 0u);
        const QPoint expected = row.expected(m_conn->placement(client).frame().size());
        const Placement p = waitForFrameAt(client, expected);
        EXPECT_EQ(p.frame().topLeft(), expected);
        EXPECT_TRUE(QRect(0, 0, kScreenWidth, kScreenHeight).contains(p.frame()));
        exitThroughMenu(client);
        EXPECT_EQ(savedPlace(), expected);

        client = start();
        ASSERT_NE(client, 0u);
        EXPECT_EQ(waitForFrameAt(client, expected).frame().topLeft(), expected);
        exitThroughMenu(client);
        EXPECT_EQ(savedPlace(), expected);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(, GrabboxWindowManager,
                         ::testing::Values(WindowManagerCase{"openbox", "openbox", "openbox"},
                                           WindowManagerCase{"metacity", "metacity", "metacity"},
                                           WindowManagerCase{"openboxPlacingItself", "openbox", "openbox", true}),
                         [](const ::testing::TestParamInfo<WindowManagerCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
