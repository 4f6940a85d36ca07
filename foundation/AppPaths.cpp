#include "foundation/AppPaths.h"

#include "platform/Cp1252.h"
#include "platform/Rtl.h"

#include <QFile>
#include <QFileInfo>

std::string AppExePath;
std::string AppPath;
std::string AppExeBaseName;
std::string AppIniFileName;
bool DebugMode = false;

std::string ExtractFilePath(const std::string &fileName)
{
    const size_t p = fileName.find_last_of('/');
    return p == std::string::npos ? std::string() : fileName.substr(0, p + 1);
}

std::string ExtractFileName(const std::string &fileName)
{
    const size_t p = fileName.find_last_of('/');
    return p == std::string::npos ? fileName : fileName.substr(p + 1);
}

std::string ChangeFileExt(const std::string &fileName, const std::string &ext)
{
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return fileName + ext;
    return fileName.substr(0, dot) + ext;
}

QString toQtPath(const std::string &path) { return cp1252::toUnicode(path); }
std::string fromQtPath(const QString &path) { return cp1252::fromUnicode(path); }

void InitAppPathsFrom(const std::string &exePath, const std::vector<std::string> &args)
{
    AppExePath = exePath;
    AppPath = ExtractFilePath(AppExePath);
    AppExeBaseName = ChangeFileExt(ExtractFileName(AppExePath), "");
    AppIniFileName = AppPath + AppExeBaseName + ".ini";
    DebugMode = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (!a.empty() && (a[0] == '-' || a[0] == '/') && rtl::sameText(a.substr(1), "tc_debug"))
            DebugMode = true;
    }
}

void InitAppPaths()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    std::vector<std::string> args;
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray raw = cmdline.readAll();
        for (const QByteArray &a : raw.split('\0'))
            args.push_back(cp1252::fromUnicode(QString::fromLocal8Bit(a)));
        if (!args.empty() && args.back().empty())
            args.pop_back();
    }
    InitAppPathsFrom(fromQtPath(exe), args);
}
