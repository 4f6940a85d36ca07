// Prints the application values the program computes for itself.
#include "foundation/AppPaths.h"

#include <cstdio>

namespace {
// What the program hands to the system for a path: the file's real name.
QByteArray sys(const std::string &path)
{
    return toQtPath(path).toUtf8();
}
} // namespace

int main()
{
    initAppPaths();
    std::printf("%s\n%s\n%s\n%s\n%d\n", sys(appExePath()).constData(), sys(appPath()).constData(),
                sys(appExeBaseName()).constData(), sys(appIniFileName()).constData(), debugMode() ? 1 : 0);
    return 0;
}
