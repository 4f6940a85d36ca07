/*
 * Holds the executable's location, the names derived from it and the debug switch in one
 * file-local record. initAppPaths fills that record at start-up, and the accessors read it
 * afterwards. initAppPaths gathers the executable and the command line from /proc and passes them
 * to initAppPathsFrom. initAppPathsFrom derives the folder, base name and INI file name with the
 * path helpers, treating "/" as the only separator. Text crosses to and from Qt through the
 * Windows-1252 codec.
 */
#include "foundation/AppPaths.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringUtils.h"

#include <QFile>
#include <QFileInfo>

namespace {

struct AppPaths
{
    std::string exePath;
    std::string path;
    std::string exeBaseName;
    std::string iniFileName;
    bool debugMode = false;
};

// The accessors return references into this record, valid for the whole program. Before
// initialisation they give empty strings and false.
AppPaths g_paths;

} // namespace

const std::string &appExePath()
{
    return g_paths.exePath;
}
const std::string &appPath()
{
    return g_paths.path;
}
const std::string &appExeBaseName()
{
    return g_paths.exeBaseName;
}
const std::string &appIniFileName()
{
    return g_paths.iniFileName;
}
bool debugMode()
{
    return g_paths.debugMode;
}

std::string pathFolder(const std::string &path)
{
    // "/opt/app/tool" gives "/opt/app/", and "tool" gives "".
    const size_t p = path.find_last_of('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string pathFileName(const std::string &path)
{
    const size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// Only a "." after the last "/" starts an extension. "/a.b/c" has its dot inside a folder name, so
// it becomes "/a.b/c" + extension. "/x/tool.sh" with "" gives "/x/tool", and ".profile" gives just
// `extension`.
std::string withExtension(const std::string &path, const std::string &extension)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

QString toQtPath(const std::string &path)
{
    return cp1252::toUnicode(path);
}
std::string fromQtPath(const QString &path)
{
    return cp1252::fromUnicode(path);
}

void initAppPathsFrom(const std::string &exePath, const std::vector<std::string> &args)
{
    g_paths.exePath = exePath;
    g_paths.path = pathFolder(exePath);
    // "/x/tool.bin" gives the base name "tool", so the INI file name below becomes "/x/tool.ini".
    g_paths.exeBaseName = withExtension(pathFileName(exePath), "");
    g_paths.iniFileName = g_paths.path + g_paths.exeBaseName + ".ini";
    // Reset first, so a repeated call reflects only the new arguments.
    g_paths.debugMode = false;
    // Starts at 1 to skip the program name. The whole rest after the leading "-" or "/" must
    // match, so "-tc_debugx" does not count.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (!a.empty() && (a[0] == '-' || a[0] == '/') && strings::equalsIgnoringCase(a.substr(1), "tc_debug"))
            g_paths.debugMode = true;
    }
}

void initAppPaths()
{
    // canonicalFilePath resolves the /proc link to the real file, and gives an empty string when
    // that fails.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    std::vector<std::string> args;
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray raw = cmdline.readAll();
        // The arguments are separated by NUL bytes, and the final NUL makes split yield a last
        // empty element, which is removed below. An empty argument in the middle of the line is
        // kept.
        for (const QByteArray &a : raw.split('\0'))
            args.push_back(cp1252::fromUnicode(QString::fromLocal8Bit(a)));
        if (!args.empty() && args.back().empty())
            args.pop_back();
    }
    initAppPathsFrom(fromQtPath(exe), args);
}
