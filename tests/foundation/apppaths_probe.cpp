// Prints the application values the program computes for itself.
#include "foundation/AppPaths.h"

#include <cstdio>

int main()
{
    InitAppPaths();
    std::printf("%s\n%s\n%s\n%s\n%d\n", AppExePath.c_str(), AppPath.c_str(), AppExeBaseName.c_str(),
                AppIniFileName.c_str(), DebugMode ? 1 : 0);
    return 0;
}
