// Prints the application values the program computes for itself.
#include "foundation/AppPaths.h"

#include <cstdio>

namespace {
// What the program hands to the system for a path: the file's real name.
QByteArray sys(const std::string &path) { return toQtPath(path).toUtf8(); }
} // namespace

int main()
{
    InitAppPaths();
    std::printf("%s\n%s\n%s\n%s\n%d\n", sys(AppExePath).constData(), sys(AppPath).constData(),
                sys(AppExeBaseName).constData(), sys(AppIniFileName).constData(), DebugMode ? 1 : 0);
    return 0;
}
