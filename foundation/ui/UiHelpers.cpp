#include "foundation/ui/UiHelpers.h"

#include "foundation/AppPaths.h"
#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {
int g_waitNesting = 0;

bool hourglassShown()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}
} // namespace

void beginWait()
{
    if (hourglassShown()) {
        ++g_waitNesting;
        return;
    }
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    g_waitNesting = 1;
}

void endWait()
{
    if (--g_waitNesting <= 0)
        resetWait();
}

void resetWait()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    g_waitNesting = 0;
}

int waitNesting()
{
    return g_waitNesting;
}

void delay(uint32_t ms)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

void fillActionHints(const QList<QAction *> &actions)
{
    for (QAction *a : actions) {
        if (!a || !a->statusTip().isEmpty() || a->text().isEmpty())
            continue;
        QString t = a->text();
        t.remove(QLatin1Char('&'));
        a->setToolTip(t);
        a->setStatusTip(t);
    }
}

uint32_t processIdOfExe(const std::string &name)
{
    const std::string wanted = pathFileName(name);
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return 0;
    std::vector<uint32_t> pids;
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const uint pid = entry.toUInt(&ok);
        if (ok)
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    for (uint32_t pid : pids) {
        const QString base = QStringLiteral("/proc/%1/").arg(pid);
        QString exe = QFileInfo(base + QStringLiteral("exe")).symLinkTarget();
        if (exe.isEmpty()) {
            // Without access to the link, the program name of argument 0.
            QFile cmd(base + QStringLiteral("cmdline"));
            if (cmd.open(QIODevice::ReadOnly))
                exe = QString::fromLocal8Bit(cmd.readAll().split('\0').value(0));
        }
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(10);
        if (!exe.isEmpty() && strings::equalsIgnoringCase(pathFileName(fromQtPath(exe)), wanted))
            return pid;
    }
    return 0;
}

bool isProgramRunning(const std::string &name)
{
    return processIdOfExe(name) != 0;
}

bool shellOpen(const std::string &fileName)
{
    const QString f = cp1252::toUnicode(fileName);
    const QUrl url = QFileInfo::exists(f) ? QUrl::fromLocalFile(f) : QUrl::fromUserInput(f);
    return url.isValid() && QDesktopServices::openUrl(url);
}

int64_t startProgram(const std::string &program, const std::vector<std::string> &args)
{
    QStringList list;
    for (const auto &a : args)
        list << cp1252::toUnicode(a);
    qint64 pid = 0;
    if (!QProcess::startDetached(toQtPath(program), list, QString(), &pid))
        return 0;
    return pid;
}
