// Drags from the real programs of Debian onto the real drop window: Firefox
// ESR, Chromium and LibreOffice Writer on an X server of the test's own under
// openbox, the pointer moved by xdotool as a user's hand moves it. Each drag
// is read back from the package it made: type, title, preview, item address
// and content.
//
// The pages come from a web server on loopback; the browsers start with
// fresh profiles and no network beyond it. Element positions are fixed by
// the page's style sheet; a script of the page selects the text to drag, as
// a user would with the mouse.
#include "foundation/AppPaths.h"
#include "foundation/Constants.h"
#include "foundation/ContentPackager.h"
#include "foundation/DropData.h"
#include "support/ScriptPeer.h"
#include "support/TempDir.h"
#include "support/XServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool waitFor(const std::function<bool()> &condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The page every browser shows: a picture, a link, and a selection of a
// heading, a paragraph with characters outside Windows-1252 and a table,
// each at a place of its own (CSS pixels from the page's top left corner).
const char *const kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Drag Page</title>
<style>
body { margin: 0; font: 24px serif; }
#pic { position: absolute; left: 40px; top: 40px; width: 200px; height: 120px; }
#lnk { position: absolute; left: 40px; top: 200px; font-size: 40px; }
#sel { position: absolute; left: 40px; top: 280px; width: 600px; }
</style></head>
<body>
<img id="pic" src="pics/red%20cat.png" alt="A red cat">
<a id="lnk" href="/news/2024.html">The news of 2024</a>
<div id="sel"><h1 id="head" class="title">&Uuml;berschrift</h1>
<p class="lead">Caf&eacute; &euro; &#321;&oacute;d&#378; &#1046;&#1091;&#1082; &#20013;&#25991; &mdash; <b>fett</b></p>
<table border="1"><tr><td>Name</td><td>Preis &euro;</td></tr><tr><td>Tee</td><td>3,50</td></tr></table></div>
<script>
  // The selection a user makes by dragging over the text.
  window.getSelection().selectAllChildren(document.getElementById('sel'));
</script>
</body></html>
)";

struct PackageCheck
{
    int itemType;
    std::string title;
    std::string previewText;
    std::string itemURL;
    std::vector<std::string> contentParts; // each must be in the content
    std::vector<std::string> contentAbsent;
};

class RealProgramDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QStringLiteral("/app");
        m_runtime = m_dir.path() + QStringLiteral("/runtime");
        m_site = m_dir.path() + QStringLiteral("/site");
        for (const QString &d : {m_folder, m_runtime, m_site + QStringLiteral("/pics")})
            ASSERT_TRUE(QDir().mkpath(d));
        QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_FALSE(m_x.display().isEmpty());

        writeFileBytes(m_site + QStringLiteral("/page.html"), kPage);
        QImage picture(200, 120, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(m_site + QStringLiteral("/pics/red cat.png"), "PNG"));
        m_web = std::make_unique<ScriptPeer>(QStringLiteral("foundation/peers/picture_peer.py"), QStringList{m_site});
        ASSERT_NE(m_web->port(), 0);

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), m_x.display());
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        m_env.insert(QStringLiteral("HOME"), m_dir.path());
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_env.insert(QStringLiteral("MOZ_ENABLE_WAYLAND"), QStringLiteral("0"));
        m_env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"})
            m_env.remove(QString::fromLatin1(proxy));

        m_wm.setProcessEnvironment(m_env);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_wm.waitForStarted(10000)) << "openbox (package openbox) is needed";
        // Windows mapped before the window manager has taken the screen may
        // stay unmanaged: the drop window waits for it.
        ASSERT_TRUE(waitFor(
            [&] {
                int status = 0;
                const QByteArray check = runCommand(QStringLiteral("xprop"),
                                                    {QStringLiteral("-display"), m_x.display(), QStringLiteral("-root"),
                                                     QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                                                    &status, 10000);
                return status == 0 && check.contains("window id");
            },
            20000))
            << "openbox did not take the screen";

        // The drop window at the right of the screen, where no program's
        // window reaches: the programs below keep to its left.
        writeFileBytes(m_folder + QStringLiteral("/Pelora.ini"),
                       "[Main]\r\nLeft=800\r\nTop=450\r\nWidth=200\r\nHeight=120\r\nBeepOnDrop=0\r\nFadeGrabbox=0\r\n");
        const QString program = installProgramInto(m_folder);
        QProcessEnvironment grabboxEnv = m_env;
        grabboxEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The drop window's log names each drag's formats and each refused
        // move.
        grabboxEnv.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pelora.dropwindow.drop.debug=true"));
        m_grabbox.setProcessEnvironment(grabboxEnv);
        m_grabbox.setStandardOutputFile(QProcess::nullDevice());
        m_grabbox.setStandardErrorFile(dropLogPath());
        m_grabbox.start(program, {QStringLiteral("-a=Grabbox")});
        ASSERT_TRUE(m_grabbox.waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return windowPosition(QStringLiteral("Drop Content Here")).x() >= 0; }, 30000))
            << "the drop window did not show; windows: "
            << runCommand(QStringLiteral("sh"),
                          {QStringLiteral("-c"),
                           QStringLiteral("DISPLAY=%1 xwininfo -root -tree | grep -v 'has no name' | head -40")
                               .arg(m_x.display())})
                   .toStdString()
            << "\nthe program "
            << (m_grabbox.state() == QProcess::Running ? std::string("runs")
                                                       : "ended with " + std::to_string(m_grabbox.exitCode()));
    }

    void TearDown() override
    {
        stop(m_program);
        stop(m_grabbox);
        stop(m_wm);
    }

    static void stop(QProcess &p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(10000);
        }
    }

    QString dropLogPath() const { return m_dir.path() + QStringLiteral("/drop.log"); }
    QByteArray dropLog() const { return readFileBytes(dropLogPath()); }

    QString webAddress(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_web->port()).arg(path);
    }

    // The top left corner of the visible window whose name holds `name`, as
    // the X server has it (behind the window manager's frame); (-1, -1)
    // when there is none.
    QPoint windowPosition(const QString &name) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), name, QStringLiteral("getwindowgeometry")});
        if (!p.waitForStarted(10000) || !p.waitForFinished(20000) || p.exitCode() != 0)
            return {-1, -1};
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)"))
                                              .match(QString::fromLatin1(p.readAllStandardOutput()));
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
    }

    // The middle of the drop window, on the screen.
    QPoint dropPoint() const { return windowPosition(QStringLiteral("Drop Content Here")) + QPoint(60, 40); }

    void xdotool(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(QStringLiteral("xdotool"), args);
        ASSERT_TRUE(p.waitForStarted(10000)) << "xdotool (package xdotool) is needed";
        ASSERT_TRUE(p.waitForFinished(20000));
        ASSERT_EQ(p.exitCode(), 0) << "xdotool " << args.join(QLatin1Char(' ')).toStdString();
    }

    // Presses the left button at `from`, moves the pointer in steps to the
    // drop window as a hand does, and lets go there; `key` is held
    // throughout when given.
    void dragToDropWindow(QPoint from, const QString &key = {})
    {
        const QPoint to = dropPoint();
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
        QThread::msleep(400);
        if (!key.isEmpty())
            xdotool({QStringLiteral("keydown"), key});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QThread::msleep(300);
        for (int i = 1; i <= 15; ++i) {
            const QPoint p = from + (to - from) * i / 15;
            xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
            QThread::msleep(80);
        }
        xdotool({QStringLiteral("mousemove"), QString::number(to.x() + 2), QString::number(to.y() + 2)});
        QThread::msleep(500);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        if (!key.isEmpty())
            xdotool({QStringLiteral("keyup"), key});
    }

    std::vector<std::string> packageFiles() const
    {
        return ContentPackager(fromQtPath(m_folder) + "/" + dropDataFolderName).packageFiles();
    }

    // Waits for the one package of the drag and checks it; the package goes
    // afterwards, so the next drag starts from an empty folder.
    void expectPackage(const char *what, const PackageCheck &c)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(waitFor([&] { return !packageFiles().empty(); }, 20000)) << "no package; the drop window's log:\n"
                                                                             << dropLog().right(4000).toStdString();
        QThread::msleep(300);
        const std::vector<std::string> files = packageFiles();
        ASSERT_EQ(files.size(), 1u);
        ContentPackager reader(fromQtPath(m_folder) + "/" + dropDataFolderName);
        ASSERT_TRUE(reader.loadPackage(files.front()));
        const PackageItem &item = reader.item();
        EXPECT_EQ(item.itemType, c.itemType);
        EXPECT_EQ(item.title, c.title);
        EXPECT_EQ(item.previewText, c.previewText);
        EXPECT_EQ(item.itemUrl, c.itemURL);
        for (const std::string &part : c.contentParts)
            EXPECT_NE(item.content.find(part), std::string::npos) << part << "\n" << item.content;
        for (const std::string &part : c.contentAbsent)
            EXPECT_EQ(item.content.find(part), std::string::npos) << part << "\n" << item.content;
        EXPECT_TRUE(QFile::remove(toQtPath(files.front())));
    }

    // Starts a program and waits until a window whose name holds `title`
    // is mapped (with no title, the caller waits for what it shows).
    void startProgram(const QString &program, const QStringList &args, const QString &title)
    {
        m_program.setProcessEnvironment(m_env);
        m_program.setStandardOutputFile(m_dir.path() + QStringLiteral("/program.log"));
        m_program.setStandardErrorFile(m_dir.path() + QStringLiteral("/program.log"), QIODevice::Append);
        m_program.start(program, args);
        ASSERT_TRUE(m_program.waitForStarted(20000)) << program.toStdString() << " could not be started";
        if (title.isEmpty())
            return;
        ASSERT_TRUE(waitFor([&] { return windowPosition(title).x() >= 0; }, 90000))
            << program.toStdString() << " showed no window \"" << title.toStdString()
            << "\"; windows: " << m_x.windowNames().join(QLatin1Char('|')).toStdString() << "\n"
            << readFileBytes(m_dir.path() + QStringLiteral("/program.log")).right(3000).toStdString();
    }

    // Where the page's top left corner is on the screen: found by its
    // picture, a red rectangle 40 pixels from that corner, on a picture of
    // the screen. Toolbars and bars above the page differ by program and
    // version; this holds for all of them.
    QPoint pageOrigin()
    {
        const QPoint red = firstRedRun(150);
        EXPECT_GE(red.x(), 0) << "the page's picture is not on the screen";
        // The page's script has run once its picture shows.
        QThread::msleep(1000);
        return red.x() < 0 ? red : red - QPoint(40, 40);
    }

    // The first point of the screen, row by row, where a run of at least
    // `length` pure red pixels starts; (-1, -1) when none shows within
    // `waitMs`.
    QPoint firstRedRun(int length, int waitMs = 60000)
    {
        QPoint found(-1, -1);
        waitFor(
            [&] {
                int status = 0;
                const QImage screen = QImage::fromData(
                    runCommand(QStringLiteral("import"),
                               {QStringLiteral("-display"), m_x.display(), QStringLiteral("-window"),
                                QStringLiteral("root"), QStringLiteral("png:-")},
                               &status, 20000));
                for (int y = 0; y < screen.height() && found.x() < 0; ++y)
                    for (int x = 0; x + length < screen.width(); ++x) {
                        const auto red = [&](int px) {
                            const QRgb c = screen.pixel(px, y);
                            return qRed(c) > 220 && qGreen(c) < 40 && qBlue(c) < 40;
                        };
                        if (red(x) && red(x + length / 2) && red(x + length)) {
                            found = QPoint(x, y);
                            break;
                        }
                    }
                return found.x() >= 0;
            },
            waitMs);
        return found;
    }

    void dragEveryKindOfItem()
    {
        const QPoint page = pageOrigin();
        ASSERT_GE(page.x(), 0);
        dragToDropWindow(page + QPoint(140, 100));
        expectPackage("a picture", {itImageLink,
                                    "red%20cat.png",
                                    "A red cat",
                                    webAddress("pics/red%20cat.png").toStdString(),
                                    {},
                                    {}});
        dragToDropWindow(page + QPoint(150, 228));
        expectPackage("a link", {itHyperlink,
                                 "The news of 2024",
                                 webAddress("news/2024.html").toStdString(),
                                 webAddress("news/2024.html").toStdString(),
                                 {},
                                 {}});
        // Pressing on the selected heading drags the whole selection.
        dragToDropWindow(page + QPoint(120, 340));
        expectPackage("a selection with a heading, characters outside Windows-1252 and a table",
                      {itHTML,
                       "\xDC"
                       "berschrift   Caf\xE9 \x80 &#321;\xF3"
                       "d&#378; &#1046;&#1091;&#1082; &#20013;&#25991; "
                       "\x97 fett...",
                       "\xDC"
                       "berschrift\r\n \r\nCaf\xE9 \x80 &#321;\xF3"
                       "d&#378; &#1046;&#1091;&#1082; &#20013;&#25991; "
                       "\x97 fett\r\n \r\nName Preis \x80\r\nTee 3,50",
                       "",
                       {"&Uuml;berschrift</h1>", "&#1046;&#1091;&#1082;", "&#20013;&#25991;", "<td>Tee</td>"},
                       {"font-variant-ligatures", "orphans", "<meta", "<script", "<style"}});
    }

    QTemporaryDir m_dir;
    XServer m_x;
    QString m_folder, m_runtime, m_site;
    QProcessEnvironment m_env;
    std::unique_ptr<ScriptPeer> m_web;
    QProcess m_wm;
    QProcess m_grabbox;
    QProcess m_program;
};

TEST_F(RealProgramDrag, FirefoxEsr)
{
    const QString profile = m_dir.path() + QStringLiteral("/firefox");
    ASSERT_TRUE(QDir().mkpath(profile));
    // A fresh profile that starts on the page and asks nothing.
    writeFileBytes(profile + QStringLiteral("/user.js"),
                   "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                   "user_pref(\"datareporting.policy.dataSubmissionPolicyBypassNotification\", true);\n"
                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                   "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                   "user_pref(\"app.update.enabled\", false);\n"
                   "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n"
                   "user_pref(\"network.proxy.type\", 0);\n");
    startProgram(QStringLiteral("firefox-esr"),
                 {QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile, QStringLiteral("--width"),
                  QStringLiteral("760"), QStringLiteral("--height"), QStringLiteral("740"), webAddress("page.html")},
                 QStringLiteral("Drag Page"));
    ASSERT_FALSE(HasFatalFailure());
    dragEveryKindOfItem();
}

TEST_F(RealProgramDrag, Chromium)
{
    startProgram(QStringLiteral("chromium"),
                 {QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                  QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                  QStringLiteral("--disable-sync"), QStringLiteral("--password-store=basic"),
                  QStringLiteral("--user-data-dir=") + m_dir.path() + QStringLiteral("/chromium"),
                  QStringLiteral("--window-position=0,0"), QStringLiteral("--window-size=760,760"),
                  webAddress("page.html")},
                 QStringLiteral("Drag Page"));
    ASSERT_FALSE(HasFatalFailure());
    dragEveryKindOfItem();
}

// Writer's document: a red heading (found on the screen by its colour), a
// paragraph with characters outside Windows-1252, and a table.
const char *const kWriterDocument
    = "<html><head><meta charset=\"utf-8\"></head><body>"
      "<h1><font color=\"#ff0000\">\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88 "
      "\xC3\x9C"
      "berschrift</font></h1>"
      "<p>Caf\xC3\xA9 \xE2\x82\xAC \xC5\x81\xC3\xB3"
      "d\xC5\xBA \xD0\x96\xD1\x83\xD0\xBA \xE4\xB8\xAD\xE6\x96\x87 "
      "\xE2\x80\x94 <b>fett</b></p>"
      "<table border=\"1\"><tr><td>Name</td><td>Preis \xE2\x82\xAC</td></tr><tr><td>Tee</td><td>3,50</td></tr></table>"
      "</body></html>";

class RealWriterDrag : public RealProgramDrag
{
protected:
    // Writer on its document through the given window toolkit ("gtk3",
    // or "gen" for plain X11), everything selected: the point on its red
    // heading to drag from.
    QPoint openWriterWithEverythingSelected(const QString &toolkit)
    {
        const QString profile = QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/office")).toString();
        writeFileBytes(m_dir.path() + QStringLiteral("/doc.html"), kWriterDocument);
        int status = -1;
        runCommand(QStringLiteral("soffice"),
                   {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                    QStringLiteral("--convert-to"), QStringLiteral("odt:writer8"), QStringLiteral("--outdir"),
                    m_dir.path(), m_dir.path() + QStringLiteral("/doc.html")},
                   &status, 240000);
        EXPECT_EQ(status, 0) << "soffice could not convert the document";
        EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/doc.odt")));
        m_env.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), toolkit);
        startProgram(QStringLiteral("soffice"),
                     {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--norestore"),
                      QStringLiteral("--nologo"), QStringLiteral("--writer"), m_dir.path() + QStringLiteral("/doc.odt")},
                     QString());
        // Writer's window shows the document's red heading once it is ready.
        const QPoint heading = firstRedRun(40, 120000);
        EXPECT_GE(heading.x(), 0) << "the document's red heading is not on the screen";
        if (heading.x() < 0)
            return heading;
        const QPoint inHeading = heading + QPoint(30, 5);
        // Everything selected, as with the mouse and keys.
        xdotool({QStringLiteral("mousemove"), QString::number(inHeading.x()), QString::number(inHeading.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QThread::msleep(500);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        QThread::msleep(800);
        return inHeading;
    }

    // The package of the whole document: heading, paragraph and table.
    void expectWholeDocument()
    {
        expectPackage("a selection with a heading, characters outside Windows-1252 and a table",
                      {itHTML,
                       "&#9608;&#9608;&#9608;&#9608;&#9608; \xDC"
                       "berschrift   Caf\xE9 \x80 &#321;\xF3"
                       "d&#378; "
                       "&#1046;&#1091;&#1082; &#20013;&#25991; \x97 fet...",
                       "&#9608;&#9608;&#9608;&#9608;&#9608; \xDC"
                       "berschrift\r\n \r\nCaf\xE9 \x80 &#321;\xF3"
                       "d&#378; "
                       "&#1046;&#1091;&#1082; &#20013;&#25991; \x97 fett\r\n \r\nName Preis \x80\r\nTee 3,50",
                       "",
                       {"&Uuml;berschrift", "&#1046;&#1091;&#1082;", "&#20013;&#25991;", "Tee"},
                       {"<meta", "<style", "<title", "@page"}});
    }
};

TEST_F(RealWriterDrag, Gtk3)
{
    const QPoint from = openWriterWithEverythingSelected(QStringLiteral("gtk3"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(from.x(), 0);
    // Ctrl held: a copy, whatever Writer offers without it.
    dragToDropWindow(from, QStringLiteral("ctrl"));
    expectWholeDocument();
}

// Writer on plain X11 offers a drag of its selection only as a move, and
// deletes what a drop took. The drop window refuses it, so the text stays;
// with Ctrl held, the same selection comes whole as a copy.
TEST_F(RealWriterDrag, X11MoveOnlyIsRefusedAndCtrlCopies)
{
    const QPoint from = openWriterWithEverythingSelected(QStringLiteral("gen"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(from.x(), 0);
    dragToDropWindow(from);
    EXPECT_FALSE(waitFor([&] { return !packageFiles().empty(); }, 5000)) << "a move was taken";
    EXPECT_TRUE(dropLog().contains("refused a drag that offers only a move")) << dropLog().toStdString();
    QThread::msleep(1000);
    dragToDropWindow(from, QStringLiteral("ctrl"));
    expectWholeDocument();
}

} // namespace
