/*
 * Finds a running process by the file name of its executable and starts programs detached. The
 * search reads the numeric entries of /proc in ascending order and, for each, the target of its
 * exe link, else the first argument of its command line, comparing only the part after the last
 * "/" ignoring case.
 */
#include "platform/system/Processes.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace {

// The part after the last "/".
std::string fileNameOf(const std::string &path)
{
    const size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

} // namespace

uint32_t processIdOfExe(const std::string &name)
{
    const std::string wanted = fileNameOf(name);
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
    // Sorted so that "first" means the lowest process id.
    std::sort(pids.begin(), pids.end());
    for (uint32_t pid : pids) {
        const QString base = QStringLiteral("/proc/%1/").arg(pid);
        QString exe = QFileInfo(base + QStringLiteral("exe")).symLinkTarget();
        // The link target is empty when the link cannot be read, as for another user's process.
        if (exe.isEmpty()) {
            // Without access to the link, the program name of argument 0.
            QFile cmd(base + QStringLiteral("cmdline"));
            if (cmd.open(QIODevice::ReadOnly))
                exe = QString::fromLocal8Bit(cmd.readAll().split('\0').value(0));
        }
        // The kernel appends " (deleted)" to the link when the executable was removed or replaced;
        // chop(10) takes off exactly that suffix.
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(10);
        if (!exe.isEmpty() && strings::equalsIgnoringCase(fileNameOf(cp1252::fromUnicode(exe)), wanted))
            return pid;
    }
    return 0;
}

bool isProgramRunning(const std::string &name)
{
    return processIdOfExe(name) != 0;
}

int64_t startProgram(const std::string &program, const std::vector<std::string> &args)
{
    QStringList list;
    for (const auto &a : args)
        list << cp1252::toUnicode(a);
    qint64 pid = 0;
    // The empty working directory leaves the new process in this process's one.
    if (!QProcess::startDetached(cp1252::toUnicode(program), list, QString(), &pid))
        return 0;
    return pid;
}
